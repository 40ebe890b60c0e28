// The gear file: its format read back as written, and hostile files refused
// with a reason and no entries, never a crash or a wait.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>

#include "model/my_gear_file.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const MyGear kGear({{u"NIKON CORPORATION"_s, u"NIKON D40"_s, u"3001234"_s, u"Nikon"_s, u"D40"_s}},
                   {{{}, u"NIKON CORPORATION"_s, u"NIKON D40"_s, u"Helios 44-2"_s, u"58"_s, u"2"_s},
                    {u"RF24-70mm"_s, {}, {}, u"RF 24-70 F2.8 L"_s, {}, {}}});

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// count camera entries, each as small as an entry can be (a file under the size cap).
QByteArray manyCameras(int count)
{
    QByteArray json = R"({"version":1,"cameras":[{})";
    for (int i = 1; i < count; ++i)
        json += ",{}";
    return json + "]}";
}

} // namespace

TEST(MyGearFileTest, SavedGearReadsBackAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Lumora/my_gear.json"_s);
    EXPECT_EQ(MyGearFile::save(path, kGear), QString());
    const MyGearFile::Loaded loaded = MyGearFile::load(path);
    EXPECT_EQ(loaded.error, QString());
    EXPECT_EQ(*loaded.gear, kGear);
    EXPECT_EQ(QDir(dir.filePath(u"Lumora"_s)).entryList(QDir::Files), QStringList{u"my_gear.json"_s})
        << "no temporary file left";
}

TEST(MyGearFileTest, NoFileIsNoGearAndNoError)
{
    QTemporaryDir dir;
    const MyGearFile::Loaded loaded = MyGearFile::load(dir.filePath(u"my_gear.json"_s));
    EXPECT_EQ(loaded.error, QString());
    EXPECT_TRUE(loaded.gear->isEmpty());
}

// Numbers as people type them are kept as the frame wants them.
TEST(MyGearFileTest, FocalLengthAndApertureAreKeptAsNumbers)
{
    const MyGearFile::Loaded loaded = MyGearFile::parse(
        R"({"version":1,"lenses":[{"cameraModel":"X","name":"L","focalLength":"35 mm","fNumber":"f/1.4"}]})");
    ASSERT_EQ(loaded.error, QString());
    ASSERT_EQ(loaded.gear->lenses().size(), 1);
    EXPECT_EQ(loaded.gear->lenses()[0].focalLength, u"35"_s);
    EXPECT_EQ(loaded.gear->lenses()[0].fNumber, u"1.4"_s);
}

// A camera that records no model is kept as its maker with an empty model,
// and so is the camera of a manual lens used on it.
TEST(MyGearFileTest, CameraThatRecordsNoModelIsKeptByItsMaker)
{
    const MyGear gear({{u"FLIR Systems AB"_s, {}, {}, {}, u"FLIR ONE"_s}},
                      {{{}, u"FLIR Systems AB"_s, {}, u"thermal lens"_s, {}, {}}});
    const MyGearFile::Loaded loaded = MyGearFile::parse(MyGearFile::serialize(gear));
    EXPECT_EQ(loaded.error, QString());
    EXPECT_EQ(*loaded.gear, gear);
}

// A damaged or hostile gear file: a reason that names the file, and no
// entries at all (the photos keep their own data).
TEST(MyGearFileTest, HostileGearFileGivesAReasonAndNoEntries)
{
    const QString huge(300, u'x');
    const struct {
        const char *name;
        std::function<void(const QString &)> make;
        const char *reason;
    } cases[] = {
        {"not JSON", [](const QString &p) { writeFile(p, "{\"version\":1,"); }, "not JSON"},
        {"a list", [](const QString &p) { writeFile(p, "[1,2]"); }, "not a JSON object"},
        {"no version", [](const QString &p) { writeFile(p, R"({"cameras":[]})"); }, "\"version\""},
        {"version as text", [](const QString &p) { writeFile(p, R"({"version":"1"})"); }, "\"version\""},
        {"a later version", [](const QString &p) { writeFile(p, R"({"version":2})"); }, "\"version\""},
        {"cameras not a list", [](const QString &p) { writeFile(p, R"({"version":1,"cameras":{}})"); },
         "\"cameras\" is not a list"},
        {"entry not an object", [](const QString &p) { writeFile(p, R"({"version":1,"lenses":[7]})"); },
         "lenses, entry 1: it is not an object"},
        {"model a number",
         [](const QString &p) { writeFile(p, R"({"version":1,"cameras":[{"model":"A"},{"model":5}]})"); },
         "cameras, entry 2: \"model\" is not a text"},
        {"name a list",
         [](const QString &p) { writeFile(p, R"({"version":1,"cameras":[{"model":"A","name":["B"]}]})"); },
         "\"name\" is not a text"},
        {"camera without maker or model",
         [](const QString &p) { writeFile(p, R"({"version":1,"cameras":[{"brand":"A","name":"B"}]})"); },
         "needs its maker and model"},
        {"manual lens on no camera",
         [](const QString &p) { writeFile(p, R"({"version":1,"lenses":[{"cameraMaker":" ","name":"A"}]})"); },
         "a lens needs"},
        {"lens without key", [](const QString &p) { writeFile(p, R"({"version":1,"lenses":[{"name":"A"}]})"); },
         "a lens needs"},
        {"focal length a word",
         [](const QString &p) {
             writeFile(p, R"({"version":1,"lenses":[{"cameraModel":"A","focalLength":"fifty"}]})");
         },
         "not a number"},
        {"huge string",
         [&](const QString &p) { writeFile(p, R"({"version":1,"cameras":[{"model":")" + huge.toUtf8() + R"("}]})"); },
         "longer than 200 characters"},
        {"100,000 entries", [](const QString &p) { writeFile(p, manyCameras(100'000)); }, "more than the 1000"},
        {"2 MB", [](const QString &p) { writeFile(p, R"({"version":1,"x":")" + QByteArray(2 << 20, 'a') + "\"}"); },
         "too large"},
        {"deep nesting", [](const QString &p) { writeFile(p, QByteArray(500'000, '[')); }, "not JSON"},
        {"a FIFO", [](const QString &p) { ::mkfifo(QFile::encodeName(p).constData(), 0600); }, "FIFO"},
        {"a folder", [](const QString &p) { QDir().mkpath(p); }, "folder"},
        {"a link to /dev/zero", [](const QString &p) { QFile::link(u"/dev/zero"_s, p); }, "device"},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"my_gear.json"_s);
        test.make(path);
        const MyGearFile::Loaded loaded = MyGearFile::load(path);
        EXPECT_TRUE(loaded.error.startsWith(path + u": "_s)) << loaded.error.toStdString();
        EXPECT_TRUE(loaded.error.contains(QString::fromUtf8(test.reason))) << loaded.error.toStdString();
        ASSERT_TRUE(loaded.gear);
        EXPECT_TRUE(loaded.gear->isEmpty());
    }
}

// Saving over a file that could not be read keeps that file beside it:
// what the user wrote there is not lost.
TEST(MyGearFileTest, SavingOverAnUnreadableFileKeepsIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"my_gear.json"_s);
    writeFile(path, "{\"version\":1, \"cameras\": [ oops");
    EXPECT_EQ(MyGearFile::save(path, kGear), QString());
    EXPECT_EQ(*MyGearFile::load(path).gear, kGear);
    QFile kept(path + u".unreadable"_s);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "{\"version\":1, \"cameras\": [ oops");
}

// A gear file that cannot be written says why, and leaves what was there.
TEST(MyGearFileTest, SaveThatCannotWriteSaysWhy)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(u"Lumora"_s), "a file where the folder belongs");
    EXPECT_FALSE(MyGearFile::save(dir.filePath(u"Lumora/my_gear.json"_s), kGear).isEmpty());
    QDir().mkpath(dir.filePath(u"taken/my_gear.json"_s));
    EXPECT_FALSE(MyGearFile::save(dir.filePath(u"taken/my_gear.json"_s), kGear).isEmpty());
    EXPECT_TRUE(QFileInfo(dir.filePath(u"taken/my_gear.json"_s)).isDir());
}
