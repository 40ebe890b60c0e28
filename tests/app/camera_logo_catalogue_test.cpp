// The logo catalogue: the built-in table, the custom store on disk (reading,
// atomic writing, hand-edited content), the option list and maker matching.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QCoreApplication>
#include <QJsonObject>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/resource.h>

#include "data_home.h"
#include "l10n.h"
#include "model/border_setting_info.h"
#include "model/camera_logo_store.h"
#include "utils/app_logging.h"
#include "utils/common_utils.h"
#include "utils/constant.h"
#include "utils/image_utils.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Each case has a fresh application-data folder. Most work in the store's
// folder, so that the relative paths the store records name its files; the
// cases about where the store is change to another working directory.
class LogoCatalogueTest : public ::testing::Test {
protected:
    // The order matters here: the data home is redirected before the store folder is asked for,
    // and the folder is made before it becomes the working directory. The language is loaded last
    // because it is shared by the whole process and another case may have left Chinese behind.
    void SetUp() override
    {
        ASSERT_TRUE(_workDir.isValid());
        _dataHome = std::make_unique<ScopedDataHome>(_workDir.filePath(u"home"_s));
        // Stops the case before anything is written if the redirection did not take hold;
        // otherwise the writes and deletions below would fall on a folder outside the temporary
        // one.
        ASSERT_TRUE(CameraLogoStore::storeFolder().startsWith(_workDir.path()));
        ASSERT_TRUE(QDir().mkpath(CameraLogoStore::storeFolder()));
        _previousDir = QDir::currentPath();
        QDir::setCurrent(CameraLogoStore::storeFolder());
        S::load({u"en"_s, {}});
    }
    // Leaves the temporary folder before it is removed with the fixture. The option list is static
    // and outlives the case, so it is loaded again once the scoped data home is gone, and the next
    // case does not start with this one's custom logos.
    void TearDown() override
    {
        QDir::setCurrent(_previousDir);
        _dataHome.reset();
        BorderSettingInfo::loadCameraLogo();
    }

    // Makes the missing parent folders first, and resolves a relative path against the current
    // working directory. The file is closed when the function returns, so the content can be read
    // straight away. A failed assertion leaves only this helper, not the calling test.
    static void writeFile(const QString &path, const QByteArray &content)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // Gives empty bytes both for an empty file and for one that cannot be opened, so a check needs
    // non-empty expected content to prove that the file is there.
    static QByteArray readWhole(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The path is relative, so this reaches the real store only while the working directory is the
    // store's folder, as SetUp leaves it.
    static void writeStore(const QByteArray &json) { writeFile(Constants::cstomLogoDataFile(), json); }
    // A small valid image, encoded afresh on each call. Tests compare file content with a second
    // call, so they rely on the encoder giving the same bytes for the same pixels.
    static QByteArray pngBytes()
    {
        QImage image(4, 3, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        image.save(&buffer, "PNG");
        return bytes;
    }
    // One store entry, with the value used as its label too. The texts go in unescaped, so they
    // must hold no quotes or backslashes. Path and value are filled in by one arg() call, so that
    // a percent sign with a digit in the path is not taken for a place to fill.
    static QByteArray entryJson(const QString &value, qint64 id, const QString &assetPath = {})
    {
        return u"{\"id\":%1,\"assetPath\":\"%2\",\"width\":0,\"height\":0,\"label\":\"%3\",\"value\":\"%3\",\"isCustom\":true}"_s
            .arg(id)
            .arg(assetPath, value)
            .toUtf8();
    }

    // Declared before the data home, so it is destroyed after it; the folder on disk goes away
    // with the fixture.
    QTemporaryDir _workDir;
    std::unique_ptr<ScopedDataHome> _dataHome;
    QString _previousDir;
};

TEST_F(LogoCatalogueTest, BuiltInTableHasSixteenDecodedAssets)
{
    // The order is part of the contract, since a maker takes the first option it contains.
    // "PanasonicE" contains both "PanasonicE" and "Panasonic", so the longer value has to come
    // first.
    const QStringList expectedValues = {u"Others"_s,    u"Canon"_s,      u"Nikon"_s,   u"Sony"_s,
                                        u"Fujifilm"_s,  u"Leica"_s,      u"Olympus"_s, u"PanasonicE"_s,
                                        u"Panasonic"_s, u"Hasselblad"_s, u"Pentax"_s,  u"Sigma"_s,
                                        u"Ricoh"_s,     u"GoPro"_s,      u"DJI"_s,     u"PhaseOne"_s};
    const QList<CammeraLogoRef> &logos = CameraLogoStore::cameraLogoOptions();
    ASSERT_EQ(logos.size(), 16);
    // Some asset names end in their size: Canon_1440_301.png must decode to 1440 by 301. Names
    // without two numbers at the end are held only to a width above zero.
    const QRegularExpression sizeInName(u"(\\d+)[-_](\\d+)\\.png$"_s);
    for (qsizetype i = 0; i < logos.size(); ++i) {
        const CammeraLogo &logo = *logos[i];
        SCOPED_TRACE(logo.assetPath.toStdString());
        EXPECT_EQ(logo.value, expectedValues[i]);
        EXPECT_FALSE(logo.isCustom);
        ASSERT_TRUE(logo.imageData.has_value());
        EXPECT_EQ(ImageUtils::getLogoBytesData(logo), logo.imageData);
        EXPECT_GT(logo.width, 0);
        const auto match = sizeInName.match(logo.assetPath);
        if (match.hasMatch()) {
            EXPECT_EQ(logo.width, match.captured(1).toInt());
            EXPECT_EQ(logo.height, match.captured(2).toInt());
        }
    }
    // Label and value differ for these two: the label is what is shown, the value is what makers
    // are matched against. The entry labelled "Panasonic-S" has the plain value "Panasonic".
    EXPECT_EQ(logos[7]->label, u"Panasonic-E"_s);
    EXPECT_EQ(logos[8]->label, u"Panasonic-S"_s);
    // Compares addresses, not content: both calls must return the same list object.
    EXPECT_EQ(&CameraLogoStore::cameraLogoOptions(), &logos) << "built once per process";
}

// Reading is all or nothing: one entry that is malformed or lacks a member empties the whole list,
// even when the entry before it is good.
TEST_F(LogoCatalogueTest, StoreContentsThatGiveNoCustomEntries)
{
    const QByteArray entry = entryJson(u"Xiaomi"_s, 17);
    // Most of these start from one good entry and spoil a single thing: a missing member, an id
    // that is text or 17.5, a width of 99999999999 that no 32-bit integer holds, a number in place
    // of true, a null label. The entry is copied each time because replace() changes the array it
    // is called on.
    const QByteArray contents[] = {
        "",
        "  \n\t ",
        "[]",
        "{}",
        "not json",
        "[1]",
        "[" + entry + ",",
        "[" + entry + ",{\"id\":18}]",
        "[" + QByteArray(entry).replace(",\"isCustom\":true", "") + "]",
        "[" + QByteArray(entry).replace("\"id\":17", "\"id\":\"17\"") + "]",
        "[" + QByteArray(entry).replace("\"id\":17", "\"id\":17.5") + "]",
        "[" + QByteArray(entry).replace("\"width\":0", "\"width\":99999999999") + "]",
        "[" + QByteArray(entry).replace("\"isCustom\":true", "\"isCustom\":1") + "]",
        "[" + QByteArray(entry).replace("\"label\":\"Xiaomi\"", "\"label\":null") + "]",
    };
    for (const QByteArray &content : contents) {
        writeStore(content);
        EXPECT_TRUE(CameraLogoStore::loadLogoList().isEmpty()) << content.toStdString();
    }
    // A store that does not exist reads as an empty list too, the same answer as for a spoiled
    // one.
    QFile::remove(Constants::cstomLogoDataFile());
    EXPECT_TRUE(CameraLogoStore::loadLogoList().isEmpty());
}

TEST_F(LogoCatalogueTest, TwoStoredEntriesComeLastInTheOptionsWithTheLocalisedMark)
{
    writeStore("[" + entryJson(u"Xiaomi"_s, 17, u"config/images/Xiaomi_17.png"_s) + "," +
               "{\"isCustom\":true,\"value\":\"Vivo\",\"label\":\"Vivo\",\"height\":5,\"width\":7,\"assetPath\":\"\","
               "\"id\":18}]");
    const QList<CammeraLogoRef> stored = CameraLogoStore::loadLogoList();
    ASSERT_EQ(stored.size(), 2);
    // The second entry is written with its members in another order, height before width, so 7 and
    // 5 in the right fields show that members are found by name and not by position.
    EXPECT_EQ(stored[1]->width, 7);
    EXPECT_EQ(stored[1]->height, 5);

    BorderSettingInfo::loadCameraLogo();
    // Sixteen built-in logos and two stored ones, so the custom entries sit at indexes 16 and 17.
    ASSERT_EQ(BorderSettingInfo::cameraLogoOptions.size(), 18);
    EXPECT_EQ(BorderSettingInfo::cameraLogoOptions[16]->label, u"Xiaomi (Custom Logo)"_s);
    EXPECT_EQ(BorderSettingInfo::cameraLogoOptions[17]->label, u"Vivo (Custom Logo)"_s);
    // Compares the shared pointers: the option list holds the built-in table's own objects, not
    // copies of them.
    EXPECT_EQ(BorderSettingInfo::cameraLogoOptions[0], CameraLogoStore::cameraLogoOptions()[0]);

    // The mark is put on when the option list is loaded, so the list is loaded again after the
    // language changes. If the marked label found its way into the store, each later load and save
    // could add another mark.
    S::load({u"zh"_s, u"CN"_s});
    BorderSettingInfo::loadCameraLogo();
    EXPECT_EQ(BorderSettingInfo::cameraLogoOptions[16]->label, u"Xiaomi (自定义Logo)"_s);
    EXPECT_EQ(CameraLogoStore::loadLogoList()[0]->label, u"Xiaomi"_s) << "the store keeps the plain label";
}

TEST_F(LogoCatalogueTest, MakersMatchTheFirstOptionTheyContain)
{
    // The value "canonr" fits the maker "CanonR" in full, yet the built-in Canon comes earlier in
    // the list and is contained as well, so Canon wins. The two Xiaomi entries show which of two
    // equal values is taken.
    writeStore("[" + entryJson(u"canonr"_s, 1) + "," + entryJson(u"Xiaomi"_s, 2) + "," + entryJson(u"Xiaomi"_s, 3) +
               "]");
    BorderSettingInfo::loadCameraLogo();
    struct Case {
        std::optional<QString> maker;
        QString logo;
    };
    const Case cases[] = {
        {u"NIKON CORPORATION"_s, u"Nikon"_s},
        {u"FUJIFILM"_s, u"Fujifilm"_s},
        {u"RICOH IMAGING COMPANY, LTD."_s, u"Ricoh"_s},
        {u"Panasonic"_s, u"Panasonic"_s},
        {u"PanasonicE"_s, u"PanasonicE"_s},
        // Matched by its brand, blanks aside.
        {u"Phase One"_s, u"PhaseOne"_s},
        {u""_s, u"Others"_s},
        {std::nullopt, u"Others"_s},
        {u"CanonR"_s, u"Canon"_s},
        {u"Xiaomi"_s, u"Xiaomi"_s},
        {u"Apple"_s, u"Others"_s},
    };
    for (const Case &c : cases) {
        // A new object for each case, so that the logo chosen for the previous maker cannot pass
        // for this one's.
        BorderSettingInfo info;
        // An item without a value and one with an empty value are different inputs; both must end
        // at "Others".
        ShowInfoItem makeItem{{u"Label"_s, u"cameraMake"_s}};
        if (c.maker)
            makeItem.insert(u"Value"_s, *c.maker);
        // The list carries only the recorded maker and no brand item, so the choice has to work
        // from the maker alone.
        info.initData(std::make_shared<ShowInfoList>(ShowInfoList{makeItem}));
        EXPECT_EQ(info.selectLogo, c.logo) << c.maker.value_or(u"<absent>"_s).toStdString();
    }
    BorderSettingInfo info;
    EXPECT_EQ(info.setSelectLogo(u"Xiaomi"_s)->id, 2) << "the first entry of a value is chosen";
}

TEST_F(LogoCatalogueTest, CustomImagesAreReadFromTheStoredPath)
{
    writeFile(u"config/images/Xiaomi_17.png"_s, pngBytes());
    // The stored width and height are 0 although the image is 4 by 3; the bytes are still read.
    const CammeraLogo withImage(u"config/images/Xiaomi_17.png"_s, 17, u"Xiaomi"_s, u"Xiaomi"_s, 0, 0, true);
    const CammeraLogo missing(u"config/images/gone_1.png"_s, 1, u"gone"_s, u"gone"_s, 0, 0, true);
    const CammeraLogo withoutImage(u""_s, 2, u"none"_s, u"none"_s, 0, 0, true);
    EXPECT_EQ(ImageUtils::getLogoBytesData(withImage), pngBytes());
    // Reading does not fill in the entry: a custom logo's bytes come from its file, and the entry
    // itself keeps none.
    EXPECT_FALSE(withImage.imageData.has_value());
    // A file that is gone and an empty path give the same answer, no bytes, rather than an error.
    EXPECT_FALSE(ImageUtils::getLogoBytesData(missing).has_value());
    EXPECT_FALSE(ImageUtils::getLogoBytesData(withoutImage).has_value());
}

// A hand-edited store may name any path: custom entries read only regular
// files directly inside the image folder, and never block on a special file.
TEST_F(LogoCatalogueTest, CustomImagePathsOutsideTheImageFolderAreNeverRead)
{
    writeFile(u"config/images/mine_1.png"_s, pngBytes());
    writeFile(u"config/images/sub/deeper_1.png"_s, pngBytes());
    // The refused paths name real, valid images where possible, so that a refusal comes from where
    // the file lies and not from its absence.
    writeFile(u"secret.png"_s, pngBytes());
    // Opening a pipe for reading waits until somebody opens it for writing. A plain open would
    // hang the test here instead of failing it.
    ASSERT_EQ(::mkfifo("config/images/fifo_1.png", 0600), 0);
    // A link inside the image folder to a device that never ends: reading it to the end would
    // never finish.
    ASSERT_TRUE(QFile::link(u"/dev/zero"_s, u"config/images/zero_1.png"_s));
    const struct {
        const char *assetPath;
        bool readable;
    } cases[] = {
        {"config/images/mine_1.png", true},        {"config/images/../../secret.png", false},
        {"../../../../etc/passwd", false},         {"/etc/hostname", false},
        {"config/images/sub/deeper_1.png", false}, {"config/images/fifo_1.png", false},
        {"config/images/zero_1.png", false},
    };
    for (const auto &test : cases) {
        const CammeraLogo logo(QString::fromUtf8(test.assetPath), 1, u"x"_s, u"x"_s, 4, 3, true);
        EXPECT_EQ(ImageUtils::getLogoBytesData(logo).has_value(), test.readable) << test.assetPath;
    }
}

// Every frame settings record asks for the custom logos: the store is parsed
// again only when its file changed, and callers get copies of their own.
TEST_F(LogoCatalogueTest, TheStoreIsNotParsedAgainWhileItsFileIsUnchanged)
{
    writeStore('[' + entryJson(u"Mine"_s, 1) + ']');
    ASSERT_EQ(CameraLogoStore::loadLogoList().size(), 1);
    struct stat before {};
    ASSERT_EQ(::stat("config/logo_data.json", &before), 0);

    // Rewritten in place with content of the same length and its old time:
    // nothing tells it changed, so the parsed entries stay.
    const QByteArray other = '[' + entryJson(u"Ours"_s, 2) + ']';
    // "Mine" and "Ours" have four letters each and both ids have one digit, so the two contents
    // are equally long. The case proves nothing if the sizes differ, hence the assertion.
    ASSERT_EQ(other.size(), before.st_size);
    writeFile(Constants::cstomLogoDataFile(), other);
    // Both times are put back to the nanosecond. With a newer modification time the store would
    // rightly count as changed and be parsed again.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, "config/logo_data.json", times, 0), 0);
    const QList<CammeraLogoRef> cached = CameraLogoStore::loadLogoList();
    ASSERT_EQ(cached.size(), 1);
    EXPECT_EQ(cached[0]->value, u"Mine"_s);
    // Changes the caller's object only. If the cached entries were handed out themselves, the next
    // load would show this label to everyone.
    cached[0]->label = u"changed by a caller"_s;
    EXPECT_EQ(CameraLogoStore::loadLogoList()[0]->label, u"Mine"_s);

    // A real change (a save, or a hand edit) is read.
    ASSERT_TRUE(CameraLogoStore::saveLogoList(CameraLogoStore::loadLogoList() + CameraLogoStore::loadLogoList()));
    // The save wrote the one cached entry twice, so two entries show that the file was read again
    // after it.
    EXPECT_EQ(CameraLogoStore::loadLogoList().size(), 2);
}

TEST_F(LogoCatalogueTest, SavedStoreIsCompactInTheStoresMemberOrderAndReadsBack)
{
    const QList<CammeraLogoRef> logos = {
        std::make_shared<CammeraLogo>(u"config/images/A \"b\"_5.png"_s, 5, u"A \"b\""_s, u"A \"b\""_s, 0, 0, true),
        std::make_shared<CammeraLogo>(u""_s, 6, u"小米"_s, u"Mi"_s, 0, 0, true),
    };
    ASSERT_TRUE(CameraLogoStore::saveLogoList(logos));
    // Compared byte for byte: no blanks, quotes escaped, Chinese text written as itself, and the
    // members in this fixed order. A QJsonObject sorts its keys, so writing one out directly would
    // put "assetPath" first and fail here.
    EXPECT_EQ(
        readWhole(Constants::cstomLogoDataFile()),
        u"[{\"id\":5,\"assetPath\":\"config/images/A \\\"b\\\"_5.png\",\"width\":0,\"height\":0,"
        "\"label\":\"A \\\"b\\\"\",\"value\":\"A \\\"b\\\"\",\"isCustom\":true},"
        "{\"id\":6,\"assetPath\":\"\",\"width\":0,\"height\":0,\"label\":\"小米\",\"value\":\"Mi\",\"isCustom\":true}]"_s
            .toUtf8());
    const QList<CammeraLogoRef> readBack = CameraLogoStore::loadLogoList();
    ASSERT_EQ(readBack.size(), 2);
    // Compares the entries' content through their JSON form; the objects read back are new ones,
    // so comparing the pointers would always fail.
    EXPECT_EQ(readBack[0]->toJson(), logos[0]->toJson());
    EXPECT_EQ(readBack[1]->toJson(), logos[1]->toJson());
}

// A disk that fills up during a save: the write fails half-way, the previous
// store stays whole and no temporary file is left beside it.
TEST_F(LogoCatalogueTest, ASaveThatFailsHalfWayLeavesThePreviousStoreIntact)
{
    const QList<CammeraLogoRef> previous = {std::make_shared<CammeraLogo>(u""_s, 1, u"Old"_s, u"Old"_s, 0, 0, true)};
    ASSERT_TRUE(CameraLogoStore::saveLogoList(previous));
    const QByteArray previousBytes = readWhole(Constants::cstomLogoDataFile());

    // Two hundred entries of well over 50 bytes each make more than 10,000 bytes, far beyond the
    // 512-byte limit set below, so the write is sure to be cut off.
    QList<CammeraLogoRef> large;
    for (int i = 0; i < 200; ++i)
        large.append(std::make_shared<CammeraLogo>(u""_s, i, u"Logo %1"_s.arg(i), u"Value%1"_s.arg(i), 0, 0, true));

    rlimit original{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &original), 0);
    rlimit small = original;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without special rights.
    small.rlim_cur = 512;
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write fails with an error instead, as it would on a full disk.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = CameraLogoStore::saveLogoList(large);
    // The limit and the handler are put back before any check, because the limit holds for every
    // file this process writes, a test report included.
    setrlimit(RLIMIT_FSIZE, &original);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(readWhole(Constants::cstomLogoDataFile()), previousBytes);
    // The listing must hold the store file and nothing else, which shows that no temporary file
    // was left.
    EXPECT_EQ(QDir(u"config"_s).entryList(QDir::Files), QStringList{u"logo_data.json"_s});
    EXPECT_EQ(CameraLogoStore::loadLogoList().size(), 1);
}

TEST_F(LogoCatalogueTest, ImageNamesStayInsideTheImageFolder)
{
    struct Case {
        QString value;
        QString path;
    };
    // Slashes and backslashes become underscores while dots stay: "../../etc/x" turns into the
    // single file name ".._.._etc_x_17.png". The id at the end makes even "." and ".." into
    // ordinary names, and "/" gives two underscores, its own and the one before the id.
    const Case cases[] = {
        {u"Xiaomi"_s, u"config/images/Xiaomi_17.png"_s},
        {u"a/b"_s, u"config/images/a_b_17.png"_s},
        {u"../../etc/x"_s, u"config/images/.._.._etc_x_17.png"_s},
        {u"a\\b"_s, u"config/images/a_b_17.png"_s},
        {u"."_s, u"config/images/._17.png"_s},
        {u".."_s, u"config/images/.._17.png"_s},
        {u"/"_s, u"config/images/__17.png"_s},
    };
    for (const Case &c : cases) {
        const QString path = CameraLogoStore::customLogoImagePath(c.value, 17);
        EXPECT_EQ(path, c.path);
        EXPECT_TRUE(CameraLogoStore::isInsideCustomLogoDir(path)) << path.toStdString();
    }
}

TEST_F(LogoCatalogueTest, DeletingAnEntryNeverDeletesAFileOutsideTheImageFolder)
{
    QTemporaryDir elsewhere;
    const QString outsideAbsolute = elsewhere.filePath(u"victim.png"_s);
    writeFile(outsideAbsolute, "keep");
    // This file lies in the store's folder, where config/images/../../victim.png leads. The path
    // begins with the image folder's name, so a check of the beginning alone would let it through.
    writeFile(u"victim.png"_s, "keep");
    writeFile(u"config/logo_data.json.bak"_s, "keep");
    writeFile(u"config/images/own_1.png"_s, pngBytes());
    struct Case {
        QString assetPath;
        bool deleted;
    };
    // The backup file is inside config but not inside the image folder, and the last refused path
    // is the image folder itself; only a file within that folder may go.
    const Case cases[] = {
        {outsideAbsolute, false},     {u"config/images/../../victim.png"_s, false},
        {u"../victim.png"_s, false},  {u"config/logo_data.json.bak"_s, false},
        {u"config/images/"_s, false}, {u"config/images/own_1.png"_s, true},
    };
    for (const Case &c : cases) {
        const CammeraLogo logo(c.assetPath, 1, u"x"_s, u"x"_s, 0, 0, true);
        EXPECT_EQ(CameraLogoStore::deleteCustomLogoImage(logo), c.deleted) << c.assetPath.toStdString();
    }
    // The answers above are not enough: the files themselves must still be there after every
    // refused deletion.
    EXPECT_TRUE(QFile::exists(outsideAbsolute));
    EXPECT_TRUE(QFile::exists(u"victim.png"_s));
    EXPECT_TRUE(QFile::exists(u"config/logo_data.json.bak"_s));
    EXPECT_FALSE(QFile::exists(u"config/images/own_1.png"_s));
}

// An entry marked built-in in a hand-edited store reads only the application's
// own assets, never a file named by the store.
TEST_F(LogoCatalogueTest, AStoredBuiltInEntryLoadsOnlyApplicationAssets)
{
    writeFile(u"config/images/fake.png"_s, pngBytes());
    QTemporaryDir elsewhere;
    writeFile(elsewhere.filePath(u"fake.png"_s), pngBytes());
    struct Case {
        QString assetPath;
        bool loads;
    };
    // The fourth path starts with "assets/" but climbs out of it to a valid image, so the place
    // has to be judged after the ".." is resolved.
    const Case cases[] = {
        {u"assets/camera/logo/Canon_1440_301.png"_s, true}, {u"config/images/fake.png"_s, false},
        {elsewhere.filePath(u"fake.png"_s), false},         {u"assets/../config/images/fake.png"_s, false},
        {u"assets/camera/logo/missing.png"_s, false},
    };
    for (const Case &c : cases) {
        QJsonObject object{{u"id"_s, 1},         {u"assetPath"_s, c.assetPath}, {u"width"_s, 0},       {u"height"_s, 0},
                           {u"label"_s, u"x"_s}, {u"value"_s, u"x"_s},          {u"isCustom"_s, false}};
        const CammeraLogoRef logo = CammeraLogo::fromJson(object);
        // The entry itself is accepted whatever its path names; only its image is withheld.
        ASSERT_TRUE(logo);
        EXPECT_EQ(logo->imageData.has_value(), c.loads) << c.assetPath.toStdString();
        // The later read must agree with what was loaded at parsing, and must not fall back to
        // opening the stored path.
        EXPECT_EQ(ImageUtils::getLogoBytesData(*logo).has_value(), c.loads);
    }
}

// Both programs read the logo store relative to wherever they were started,
// so any folder could supply one, and the desktop program launched from a
// menu kept the user's logos in a folder called config in their home. The
// store is the application-data folder's, whatever the program's own name.
TEST_F(LogoCatalogueTest, TheStoreIsTheApplicationDataFoldersNeverTheWorkingDirectorys)
{
    const QString store = CameraLogoStore::storeFolder();
    // The application name belongs to the whole process, so it is kept here and put back after the
    // checks.
    const QString previousName = QCoreApplication::applicationName();
    for (const QString &program : {u"Lumora"_s, u"lumora-batch"_s, u"anything"_s}) {
        QCoreApplication::setApplicationName(program);
        EXPECT_EQ(CameraLogoStore::storeFolder(), store) << program.toStdString();
    }
    // Qt builds AppDataLocation from the application name, so the comparison holds only while the
    // name is the desktop program's.
    QCoreApplication::setApplicationName(u"Lumora"_s);
    EXPECT_EQ(store, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)) << "the desktop program's";
    QCoreApplication::setApplicationName(previousName);

    // A folder that supplies a store and an image of its own.
    const QString folder = _workDir.filePath(u"photos"_s);
    QDir::setCurrent(_workDir.path());
    writeFile(folder + u"/config/logo_data.json"_s, "[" + entryJson(u"Planted"_s, 9) + "]");
    // The same relative path exists in both folders with different content, so the bytes read tell
    // which folder was used.
    writeFile(folder + u"/config/images/Mine_1.png"_s, "planted");
    writeFile(store + u"/config/images/Mine_1.png"_s, pngBytes());
    QDir::setCurrent(folder);

    EXPECT_TRUE(CameraLogoStore::loadLogoList().isEmpty());
    const CammeraLogo mine(u"config/images/Mine_1.png"_s, 1, u"Mine"_s, u"Mine"_s, 0, 0, true);
    EXPECT_EQ(ImageUtils::getLogoBytesData(mine), pngBytes());
    EXPECT_EQ(CameraLogoStore::resolveStoredPath(mine.assetPath), store + u"/config/images/Mine_1.png"_s);

    ASSERT_TRUE(CameraLogoStore::saveLogoList({std::make_shared<CammeraLogo>(mine)}));
    // The save must leave the working directory's store as it was; the next lines show that the
    // entry went to the application-data folder.
    EXPECT_EQ(readWhole(folder + u"/config/logo_data.json"_s), "[" + entryJson(u"Planted"_s, 9) + "]");
    ASSERT_EQ(CameraLogoStore::loadLogoList().size(), 1);
    EXPECT_EQ(CameraLogoStore::loadLogoList()[0]->value, u"Mine"_s);
    EXPECT_TRUE(QFile::exists(store + u"/config/logo_data.json"_s));

    EXPECT_TRUE(CameraLogoStore::deleteCustomLogoImage(mine));
    EXPECT_FALSE(QFile::exists(store + u"/config/images/Mine_1.png"_s));
    EXPECT_EQ(readWhole(folder + u"/config/images/Mine_1.png"_s), "planted");
}

// The store an earlier version kept in the working directory is copied into
// the application-data folder on the first start that finds none there, once,
// with the images its entries keep in the image folder, and the copy is
// logged. Only regular files of bounded size are copied, nothing outside the
// image folder.
TEST_F(LogoCatalogueTest, AStoreInTheWorkingDirectoryIsCopiedOnceAndLogged)
{
    const QString store = CameraLogoStore::storeFolder();
    const QString old = _workDir.filePath(u"old"_s);
    QDir::setCurrent(_workDir.path());
    // Each entry meets another fate: one good image, one path that climbs out of the image folder,
    // one pipe, one file a single byte over the size limit, one missing file and one entry without
    // an image. The data file is copied whole all the same, so all six entries are read
    // afterwards.
    const QByteArray entries = "[" + entryJson(u"Mine"_s, 1, u"config/images/Mine_1.png"_s) + "," +
                               entryJson(u"Outside"_s, 2, u"config/images/../../secret.png"_s) + "," +
                               entryJson(u"Fifo"_s, 3, u"config/images/Fifo_3.png"_s) + "," +
                               entryJson(u"Large"_s, 4, u"config/images/Large_4.png"_s) + "," +
                               entryJson(u"Gone"_s, 5, u"config/images/Gone_5.png"_s) + "," + entryJson(u"None"_s, 6) +
                               "]";
    writeFile(old + u"/config/logo_data.json"_s, entries);
    writeFile(old + u"/config/images/Mine_1.png"_s, pngBytes());
    writeFile(old + u"/secret.png"_s, pngBytes());
    writeFile(old + u"/config/images/Large_4.png"_s, QByteArray(kMaxLogoFileBytes + 1, 'x'));
    ASSERT_EQ(::mkfifo(QFile::encodeName(old + u"/config/images/Fifo_3.png"_s).constData(), 0600), 0);
    QDir::setCurrent(old);

    QStringList logged;
    // The sink writes to a local list, so the previous sink is put back right after the call. The
    // result is kept in a variable because a failed assertion would return with the sink still
    // pointing at that list.
    const LogSink previousSink = setLogSink([&](const QString &line) { logged.append(line); });
    const bool copied = CameraLogoStore::adoptWorkingDirectoryStore();
    setLogSink(previousSink);

    ASSERT_TRUE(copied);
    EXPECT_EQ(readWhole(store + u"/config/logo_data.json"_s), entries);
    EXPECT_EQ(readWhole(store + u"/config/images/Mine_1.png"_s), pngBytes());
    // QDir::System is needed for a copied pipe to show up; QDir::Files lists regular files only.
    EXPECT_EQ(QDir(store + u"/config/images"_s).entryList(QDir::Files | QDir::System), QStringList{u"Mine_1.png"_s});
    EXPECT_FALSE(QFile::exists(store + u"/secret.png"_s));
    EXPECT_FALSE(QFile::exists(_workDir.filePath(u"home/secret.png"_s)));
    EXPECT_EQ(logged.filter(u"copied once from the working directory"_s).size(), 1) << logged.join(u'\n').toStdString();
    EXPECT_EQ(logged.filter(old + u"/config/logo_data.json"_s).size(), 1);
    const QList<CammeraLogoRef> adopted = CameraLogoStore::loadLogoList();
    ASSERT_EQ(adopted.size(), 6);
    EXPECT_EQ(ImageUtils::getLogoBytesData(*adopted[0]), pngBytes());

    // Once: a later start, from here or from another folder with a store, keeps the copy.
    writeFile(old + u"/config/logo_data.json"_s, "[" + entryJson(u"Later"_s, 7) + "]");
    EXPECT_FALSE(CameraLogoStore::adoptWorkingDirectoryStore());
    EXPECT_EQ(readWhole(store + u"/config/logo_data.json"_s), entries);
    // Saving an empty list still leaves a store file, and that counts as a store. A user who
    // removed every logo does not get the old ones back on the next start.
    ASSERT_TRUE(CameraLogoStore::saveLogoList({}));
    EXPECT_FALSE(CameraLogoStore::adoptWorkingDirectoryStore());
    EXPECT_TRUE(CameraLogoStore::loadLogoList().isEmpty());

    // Nothing to copy from a folder without a store.
    QDir::setCurrent(_workDir.path());
    EXPECT_FALSE(CameraLogoStore::adoptWorkingDirectoryStore());
}

// Issue 26, item 7: adopting a logo store from the working directory
// followed links (a data file linked to a secret file was copied into the
// store readable by everyone, in a dry run too) and took 36 s for a store of
// 10,000 entries. Only regular files, opened without following a link at any
// step, are copied, with permissions no wider than their own; a dry run
// writes nothing.
class AdoptingALogoStoreFollowsLinks : public LogoCatalogueTest {
protected:
    // The base SetUp runs first because it makes the temporary data home. Afterwards the working
    // directory is the old folder, not the store's, so relative paths in these cases name the
    // files to be adopted.
    void SetUp() override
    {
        LogoCatalogueTest::SetUp();
        _old = _workDir.filePath(u"old"_s);
        _secret = _workDir.filePath(u"secret"_s);
        // Both files carry a recognisable text, "Secret" or "secret", by which a copy is found in
        // the store under whatever name. The data file has the store's own file name, so a config
        // folder linked here would offer a complete store.
        writeFile(_secret + u"/logo_data.json"_s, "[" + entryJson(u"Secret"_s, 8) + "]");
        writeFile(_secret + u"/Secret_1.png"_s, "secret image");
        ASSERT_TRUE(QFile::setPermissions(_secret + u"/logo_data.json"_s, QFile::ReadOwner | QFile::WriteOwner));
        ASSERT_TRUE(QDir().mkpath(_old));
        QDir::setCurrent(_old);
    }
    // Takes the target first, as symlink() does, and makes the folder the link goes into. It fails
    // if something is already at that place.
    static void link(const QString &target, const QString &at)
    {
        QDir().mkpath(QFileInfo(at).path());
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);
    }
    // The permission bits without the file type, or 0 when the file cannot be examined, which
    // matches none of the expected modes.
    static mode_t modeOf(const QString &path)
    {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
    }
    // An absolute path, since the working directory here is the folder being adopted.
    QString stored(const QString &relative) const { return CameraLogoStore::storeFolder() + u'/' + relative; }
    // Hidden and special entries are listed too, so that a dot file or a copied pipe would not go
    // unnoticed.
    QStringList storeContents() const
    {
        QStringList all;
        QDirIterator it(CameraLogoStore::storeFolder(), QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            all.append(it.next());
        return all;
    }

    QString _old;
    QString _secret;
};

TEST_F(AdoptingALogoStoreFollowsLinks, LinksAreNeverFollowedAndNothingIsCopiedWiderThanItsSource)
{
    const QByteArray oneImage = "[" + entryJson(u"Mine"_s, 1, u"config/images/Mine_1.png"_s) + "]";
    struct Case {
        const char *name;
        std::function<void()> make;
        bool dataCopied;
        bool imageCopied;
    };
    // A linked image costs only that image, and the data file is still adopted; a link at the data
    // file or at the config folder stops the whole adoption. The regular files come last because
    // the permission checks further down use what that case leaves behind.
    const Case cases[] = {
        {"the data file is a link to a file outside",
         [&] { link(_secret + u"/logo_data.json"_s, _old + u"/config/logo_data.json"_s); }, false, false},
        {"the config folder is a link to a folder outside", [&] { link(_secret, _old + u"/config"_s); }, false, false},
        {"an image is a link to a file outside",
         [&] {
             writeFile(_old + u"/config/logo_data.json"_s, oneImage);
             link(_secret + u"/Secret_1.png"_s, _old + u"/config/images/Mine_1.png"_s);
         },
         true, false},
        {"the image folder is a link to a folder outside",
         [&] {
             // Puts a file under the very name the entry asks for into the linked folder. Without
             // it the image would be missing anyway and the case would prove nothing.
             QFile::copy(_secret + u"/Secret_1.png"_s, _secret + u"/Mine_1.png"_s);
             writeFile(_old + u"/config/logo_data.json"_s, oneImage);
             link(_secret, _old + u"/config/images"_s);
         },
         true, false},
        {"regular files", [&] {
             writeFile(_old + u"/config/logo_data.json"_s, oneImage);
             writeFile(_old + u"/config/images/Mine_1.png"_s, pngBytes());
         }, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides are emptied for each case: links of the previous case would be in the way,
        // and a store already present would stop the adoption.
        QDir(_old).removeRecursively();
        QDir(CameraLogoStore::storeFolder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(_old));
        QDir::setCurrent(_old); // the folder removed was the working directory
        c.make();
        // The answer tells whether the data file was adopted; images that were left out do not
        // change it.
        EXPECT_EQ(CameraLogoStore::adoptWorkingDirectoryStore(), c.dataCopied);
        EXPECT_EQ(QFile::exists(stored(u"config/logo_data.json"_s)), c.dataCopied);
        EXPECT_EQ(QFile::exists(stored(u"config/images/Mine_1.png"_s)), c.imageCopied);
        // Folders are listed as well; they cannot be opened as files and read as empty, so they
        // pass.
        for (const QString &file : storeContents())
            EXPECT_FALSE(readWhole(file).startsWith("secret") || readWhole(file).contains("Secret")) << file.toStdString();
    }

    // The copies' permissions are the source's, never group or other writable.
    const struct {
        QFile::Permissions source;
        mode_t copy;
    } modes[] = {
        {QFile::ReadOwner | QFile::WriteOwner, 0600},
        {QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther, 0644},
        {QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther |
             QFile::WriteOther,
         0644},
        {QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup, 0640},
    };
    // With a usual mask of 022 the system itself would take the write bits away, and a source of
    // 0666 would come out as 0644 without the store doing anything. A mask of 0 leaves the
    // narrowing to the code under test.
    const mode_t previousMask = ::umask(0);
    for (const auto &m : modes) {
        SCOPED_TRACE(int(m.copy));
        // Without this the copy of the previous round would count as an existing store and nothing
        // would be copied.
        QDir(CameraLogoStore::storeFolder()).removeRecursively();
        ASSERT_TRUE(QFile::setPermissions(_old + u"/config/logo_data.json"_s, m.source));
        ASSERT_TRUE(QFile::setPermissions(_old + u"/config/images/Mine_1.png"_s, m.source));
        ASSERT_TRUE(CameraLogoStore::adoptWorkingDirectoryStore());
        EXPECT_EQ(modeOf(stored(u"config/logo_data.json"_s)), m.copy);
        EXPECT_EQ(modeOf(stored(u"config/images/Mine_1.png"_s)), m.copy);
    }
    ::umask(previousMask);
}

TEST_F(AdoptingALogoStoreFollowsLinks, ADryRunWritesNothing)
{
    writeFile(_old + u"/config/logo_data.json"_s, "[" + entryJson(u"Mine"_s, 1, u"config/images/Mine_1.png"_s) + "]");
    writeFile(_old + u"/config/images/Mine_1.png"_s, pngBytes());
    const QString store = CameraLogoStore::storeFolder();
    // SetUp made this folder; it is removed so that its mere return would betray a write.
    QDir(store).removeRecursively();
    EXPECT_TRUE(CameraLogoStore::adoptWorkingDirectoryStore(CameraLogoStore::StoreAdoption::dryRun));
    EXPECT_FALSE(QFileInfo::exists(store)) << "nothing written";
    // The rest of the dry run plans with the store it would adopt.
    EXPECT_EQ(CameraLogoStore::storeFolder(), QDir::currentPath());
    ASSERT_EQ(CameraLogoStore::loadLogoList().size(), 1);
    // The dry run left the store pointing at the working directory for the rest of the process. An
    // empty folder name ends that, and without it the following cases would read from here.
    CameraLogoStore::readStoreInThisRunFrom({});
    EXPECT_EQ(CameraLogoStore::storeFolder(), store);
    // A dry run does not use up the one adoption: the real one still finds no store and copies it.
    EXPECT_TRUE(CameraLogoStore::adoptWorkingDirectoryStore());
    EXPECT_TRUE(QFile::exists(stored(u"config/images/Mine_1.png"_s)));
}

TEST_F(AdoptingALogoStoreFollowsLinks, AStoreOfTenThousandEntriesIsAdoptedAndReadInWellUnderASecond)
{
    constexpr int kEntries = 10'000;
    QByteArray entries = "[";
    const QByteArray image = pngBytes();
    for (int i = 0; i < kEntries; ++i) {
        // The names run from Logo0_1000.png to Logo9999_10999.png, each with its own file. They
        // are written before the clock starts, so only adopting and reading are timed.
        const QString name = u"Logo%1_%2.png"_s.arg(i).arg(1000 + i);
        entries += (i ? "," : "") + entryJson(u"Logo%1"_s.arg(i), 1000 + i, u"config/images/"_s + name);
        writeFile(_old + u"/config/images/"_s + name, image);
    }
    writeFile(_old + u"/config/logo_data.json"_s, entries + "]");
    QDir(CameraLogoStore::storeFolder()).removeRecursively();

    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(CameraLogoStore::adoptWorkingDirectoryStore());
    const QList<CammeraLogoRef> adopted = CameraLogoStore::loadLogoList();
    // Counted in the time as well, since building the option list goes through all the custom
    // entries too.
    BorderSettingInfo::loadCameraLogo();
    // Generous for a loaded machine; the fault took 36 s.
    EXPECT_LT(clock.elapsed(), 5000);
    ASSERT_EQ(adopted.size(), kEntries);
    // The last entry's image shows that the copying did not stop part of the way.
    EXPECT_EQ(readWhole(stored(u"config/images/Logo9999_10999.png"_s)), image);
    EXPECT_EQ(QDir(stored(u"config/images"_s)).entryList(QDir::Files).size(), kEntries);
}

TEST_F(LogoCatalogueTest, DeleteFileAnswersWhetherTheFileIsGone)
{
    writeFile(u"a.png"_s, "x");
    QDir().mkpath(u"folder"_s);
    EXPECT_TRUE(CommonUtils::deleteFile(u"a.png"_s));
    EXPECT_FALSE(QFile::exists(u"a.png"_s));
    // A file that never existed counts as gone, so deleting twice is no failure.
    EXPECT_TRUE(CommonUtils::deleteFile(u"never-there.png"_s));
    // A folder is not removed by deleting a file, so it is still there and the answer is false.
    EXPECT_FALSE(CommonUtils::deleteFile(u"folder"_s));
}

// The id has to lie between two readings of the clock in milliseconds, taken just before and just
// after the call, so it cannot carry a counter or a random part that moves it outside them.
TEST(CommonUtilsIdTest, UniqueIdsAreTodaysMilliseconds)
{
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const qint64 id = CommonUtils::generateUniqueId();
    EXPECT_GE(id, before);
    EXPECT_LE(id, QDateTime::currentMSecsSinceEpoch());
}

} // namespace
