// Template files: the built-ins read cleanly; a file that is not a template,
// asks for values out of range or names thousands of items gives a clear
// error, never a crash; keys the reader does not know are warned about and
// ignored.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>

#include <functional>

#include "model/frame_template_spec.h"
#include "model/frame_templates.h"
#include "model/saved_templates.h"
#include "data_home.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Feeds template files, as bytes, to the readers and checks the spec, the error and the warnings
// that come back. The helpers load the bundled band template, change one thing in it and turn it
// into bytes again, so a refused file differs from a good one in a known place. Other tests look
// at the template table: the identity and geometry of the built-ins, and what happens when a spec
// or a folder of files is added. Added templates are found through free functions with no table
// passed in, so each test that adds one uses a key and name of its own.
QJsonObject builtInBand()
{
    QFile file(u":/assets/templates/band.json"_s);
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns void.
    // If the resource does not open, the failure is recorded and the helper goes on to return an
    // empty object.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(file.readAll()).object();
}

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson();
}

// The band template with one change.
QByteArray bandWith(const std::function<void(QJsonObject &)> &change)
{
    // The resource is read afresh on each call, so a change made for one case cannot carry over
    // into the next.
    QJsonObject object = builtInBand();
    change(object);
    return json(object);
}

// The band template with one member of its texts set to value.
QByteArray bandWithTexts(const QString &member, const QJsonValue &value)
{
    // Capturing by reference works because bandWith runs the change before it returns; the lambda
    // is not kept.
    return bandWith([&](QJsonObject &object) {
        // toObject returns a copy. The changed copy has to be put back under the same key below,
        // otherwise the file would keep its old texts.
        QJsonObject texts = object[u"texts"_s].toObject();
        texts[member] = value;
        object[u"texts"_s] = texts;
    });
}

TEST(FrameTemplateFileTest, EveryBuiltInReadsWithoutAWarningAndHasItsOwnKeyNameAndLabel)
{
    ASSERT_GE(frameTemplates().size(), 10);
    QStringList keys, names;
    for (const FrameTemplateInfo &frameTemplate : frameTemplates()) {
        // Checked before the key and name are appended, so a template is compared with those
        // before it and not with itself.
        EXPECT_FALSE(keys.contains(frameTemplate.key()));
        EXPECT_FALSE(names.contains(frameTemplate.spec.name));
        keys.append(frameTemplate.key());
        names.append(frameTemplate.spec.name);
        EXPECT_NE(frameTemplate.localizedLabel(), frameTemplate.key()) << "no label in the catalogue";
    }
    // The order of the first three is fixed here too, not just their presence: the first template
    // is also the one that unknown keys fall back to.
    EXPECT_EQ(keys.mid(0, 3), (QStringList{u"templateBottomNormal"_s, u"templateAroundBoder"_s,
                                           u"templateGaussianBlur"_s}));
    EXPECT_EQ(names.mid(0, 3), (QStringList{u"band"_s, u"border"_s, u"blur"_s}));
    const FrameTemplateReading band = readFrameTemplate(json(builtInBand()));
    // ASSERT stops the test when there is no spec, and prints the reader's own message as the
    // reason.
    ASSERT_TRUE(band.spec) << band.error.toStdString();
    EXPECT_TRUE(band.warnings.isEmpty());
}

TEST(FrameTemplateFileTest, TheClassicGeometryComesFromTheFiles)
{
    // One photo size with the whole frame size expected from each of the three templates, photo
    // included.
    struct Case {
        int w, h;
        QSize around, bottom, blur;
    };
    // W x H -> the frames of the white border, the band and the blur card.
    const Case cases[] = {{6000, 4000, {6240, 4660}, {6000, 4540}, {6960, 4850}},
                          {4000, 6000, {4160, 6480}, {4000, 6400}, {4640, 6660}},
                          {1000, 1000, {1040, 1120}, {1000, 1100}, {1160, 1160}},
                          {4032, 3024, {4192, 3466}, {4032, 3386}, {4676, 3597}}};
    // Worked through for 4032 x 3024: the border is 80 on each side, so the width is 4032 + 160 =
    // 4192. The band template adds 362 below the photo, giving 3386. The white border has 80 above
    // and the same 362 below, giving 3466. The blur card has 322 on each side, giving 4676. The
    // results are whole pixels with the fraction cut off: 0.02 x 4032 is 80.64 and gives 80. The
    // square photo takes the portrait share for its band, 100 for a width of 1000.
    for (const Case &c : cases) {
        const auto size = [&](const QString &key) {
            // No block size is passed, so these sizes are the ones without rounding to a block
            // grid.
            const FrameGeometry g = frameTemplateFor(key).geometry(c.w, c.h);
            return QSize(g.frameWidth, g.frameHeight);
        };
        EXPECT_EQ(size(FrameTemplateKey::aroundBoder), c.around);
        EXPECT_EQ(size(FrameTemplateKey::bottomNormal), c.bottom);
        EXPECT_EQ(size(FrameTemplateKey::gaussianBlur), c.blur);
    }
    // On the block grid, the border grows to whole blocks: 4032 x 3024 has
    // f = 80, already five blocks of 16; 1000 x 1000 has 20, rounded to 32.
    EXPECT_EQ(frameTemplateFor(FrameTemplateKey::aroundBoder).geometry(4032, 3024, {16, 16}).photoX, 80);
    const FrameGeometry rounded = frameTemplateFor(FrameTemplateKey::aroundBoder).geometry(1000, 1000, {16, 16});
    EXPECT_EQ(QPoint(rounded.photoX, rounded.photoY), QPoint(32, 32));
    // The two side borders give 1000 + 2 x 32 = 1064. In the height just the top border is
    // rounded: 1000 + 32 + 100 = 1132, with the band below still at its unrounded 100.
    EXPECT_EQ(QSize(rounded.frameWidth, rounded.frameHeight), QSize(1064, 1132));
    // The blur card re-encodes: no rounding.
    EXPECT_EQ(frameTemplateFor(FrameTemplateKey::gaussianBlur).geometry(1000, 1000, {16, 16}).photoX, 80);
}

TEST(FrameTemplateFileTest, UnknownKeysAreIgnoredWithAWarning)
{
    // One unknown key sits at the top level and one inside texts, so the reader has to look for
    // strangers in nested objects as well.
    const FrameTemplateReading reading = readFrameTemplate(bandWith([](QJsonObject &object) {
        object[u"sparkle"_s] = true;
        QJsonObject texts = object[u"texts"_s].toObject();
        texts[u"glitter"_s] = 3;
        object[u"texts"_s] = texts;
    }));
    ASSERT_TRUE(reading.spec) << reading.error.toStdString();
    // Exactly two: a known key that drew a warning would show up here as a third.
    EXPECT_EQ(reading.warnings.size(), 2);
    // The warnings are joined before searching, so their order does not matter.
    EXPECT_TRUE(reading.warnings.join(u' ').contains(u"sparkle"_s));
    EXPECT_TRUE(reading.warnings.join(u' ').contains(u"glitter"_s));
}

TEST(FrameTemplateFileTest, AFileThatIsNoUsableTemplateGivesAClearError)
{
    QJsonArray manyLines;
    for (int i = 0; i < 10000; ++i)
        manyLines.append(QJsonObject{{u"text"_s, u"{cameraModel}"_s}, {u"style"_s, u"small"_s}});
    // The names run from s0 to s9999, all different, as equal keys would fall together into one
    // entry. Size 1 lies within the allowed 0.1 to 10, which leaves the number of styles as the
    // thing to refuse.
    QJsonObject manyStyles;
    for (int i = 0; i < 10000; ++i)
        manyStyles[u"s%1"_s.arg(i)] = QJsonObject{{u"size"_s, 1}};
    // name labels the case in a failure, file is what the reader gets, and says is a fragment its
    // error must contain. A fragment leaves the rest of the message free to change.
    struct Case {
        const char *name;
        QByteArray file;
        const char *says;
    };
    // The cases go from the outside in: text that does not parse, JSON that is no object, the
    // version, the key, single values, then the texts and styles. Where a case sets several
    // values, the others are in range: the band of 2 for landscape comes with a valid 0.1 for
    // portrait. The last file is 1048576 spaces; the message expected is the size limit and not a
    // complaint about JSON, so the length has to be tested before the content is parsed.
    const Case cases[] = {
        {"not JSON", "{\"lumoraFrameTemplate\": 1,", "not valid JSON"},
        {"a list", "[1, 2]", "no JSON object"},
        {"no version", bandWith([](QJsonObject &o) { o.remove(u"lumoraFrameTemplate"_s); }), "format version"},
        {"a newer version", bandWith([](QJsonObject &o) { o[u"lumoraFrameTemplate"_s] = 2; }), "not one this"},
        {"no key", bandWith([](QJsonObject &o) { o.remove(u"key"_s); }), "key must be a text"},
        {"a key with a path", bandWith([](QJsonObject &o) { o[u"key"_s] = u"../x"_s; }), "key must be"},
        {"a band of twice the width",
         bandWith([](QJsonObject &o) { o[u"bandHeight"_s] = QJsonObject{{u"landscape"_s, 2}, {u"portrait"_s, 0.1}}; }),
         "from 0 to 1"},
        {"a margin of a million photos",
         bandWith([](QJsonObject &o) { o[u"margins"_s] = QJsonObject{{u"left"_s, QJsonObject{{u"photoWidth"_s, 1e6}}}}; }),
         "from 0 to 4"},
        {"a fraction over nothing",
         bandWith([](QJsonObject &o) { o[u"margins"_s] = QJsonObject{{u"top"_s, QJsonObject{{u"band"_s, u"1/0"_s}}}}; }),
         "denominator"},
        {"a band nowhere", bandWith([](QJsonObject &o) { o[u"band"_s] = u"sideways"_s; }), "band must be"},
        {"a colour that is none", bandWith([](QJsonObject &o) { o[u"background"_s] = u"#12"_s; }), "#RRGGBB"},
        {"an odd canvas", bandWith([](QJsonObject &o) { o[u"canvas"_s] = u"7:3"_s; }), "canvas must be"},
        {"a text the frame has not",
         bandWithTexts(u"left"_s, QJsonArray{QJsonObject{{u"text"_s, u"{password}"_s}, {u"style"_s, u"small"_s}}}),
         "names {password}"},
        {"a style the file lacks",
         bandWithTexts(u"left"_s, QJsonArray{QJsonObject{{u"text"_s, u"{cameraModel}"_s}, {u"style"_s, u"huge"_s}}}),
         "does not define"},
        {"ten thousand lines", bandWithTexts(u"left"_s, manyLines), "at most 2"},
        {"ten thousand styles", bandWithTexts(u"styles"_s, manyStyles), "at most"},
        {"a text size of a thousand units",
         bandWithTexts(u"styles"_s, QJsonObject{{u"small"_s, QJsonObject{{u"size"_s, 1000}}}}), "from 0.1 to 10"},
        {"a file of a megabyte", QByteArray(1 << 20, ' '), "at most"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FrameTemplateReading reading = readFrameTemplate(c.file);
        // EXPECT keeps the loop going, so one run reports all the cases that fail.
        EXPECT_FALSE(reading.spec);
        EXPECT_TRUE(reading.error.contains(QString::fromUtf8(c.says))) << reading.error.toStdString();
    }
}

TEST(FrameTemplateFileTest, AFileCannotTakeTheNameOfABuiltIn)
{
    const FrameTemplateReading band = readFrameTemplate(json(builtInBand()));
    ASSERT_TRUE(band.spec);
    QString error;
    // The spec is valid in itself; it is refused because the key and name it carries belong to a
    // built-in. A null result marks the refusal, and the reason goes into error.
    EXPECT_EQ(addFrameTemplate(*band.spec, &error), nullptr);
    EXPECT_TRUE(error.contains(u"built-in"_s));

    // A copy of the same design under a new key and a new name. Both are changed because a
    // template can be looked up by either.
    FrameTemplateSpec own = *band.spec;
    own.key = u"myBand"_s;
    own.name = u"my-band"_s;
    // error still holds the text of the refusal above at this point, so success is judged by the
    // returned pointer alone.
    const FrameTemplateInfo *added = addFrameTemplate(own, &error);
    ASSERT_NE(added, nullptr);
    // Both lookups must give the very same object that was added, not an equal copy.
    EXPECT_EQ(findFrameTemplate(u"my-band"_s), added);
    EXPECT_EQ(findFrameTemplate(u"myBand"_s), added);
    EXPECT_FALSE(frameTemplateKeys().contains(u"myBand"_s)) << "the built-ins stay as they are";
}

} // namespace

namespace {

// A template based on a built-in takes what it does not set from it.
TEST(FrameTemplateFileTest, ATemplateBasedOnABuiltInChangesOnlyWhatItSets)
{
    // SavedTemplates::read is the entry that resolves basedOn. The file sets a background and a
    // canvas and leaves out the band, the texts and the bottom, which have to come from the
    // built-in.
    const FrameTemplateReading reading = SavedTemplates::read(QJsonDocument(QJsonObject{
        {u"lumoraFrameTemplate"_s, 1},
        {u"key"_s, u"squareBlackBand"_s},
        {u"name"_s, u"square-black"_s},
        {u"label"_s, u"Square on black"_s},
        {u"basedOn"_s, u"band"_s},
        {u"background"_s, u"#000000"_s},
        {u"canvas"_s, u"1:1"_s},
    }).toJson());
    ASSERT_TRUE(reading.spec) << reading.error.toStdString();
    // The inherited values are compared with the built-in itself, so the test holds when the band
    // template's own numbers change.
    const FrameTemplateSpec &band = frameTemplateFor(FrameTemplateKey::bottomNormal).spec;
    EXPECT_EQ(reading.spec->label, u"Square on black"_s);
    EXPECT_EQ(reading.spec->background, QColor(Qt::black));
    EXPECT_EQ(reading.spec->canvas.width, 1);
    EXPECT_EQ(reading.spec->bandLandscape, band.bandLandscape);
    EXPECT_EQ(reading.spec->texts.left.lines.size(), band.texts.left.lines.size());
    EXPECT_EQ(reading.spec->bottom.shares.size(), band.bottom.shares.size());

    // One name that no template has and one shaped like a path. Both must fail with an error that
    // mentions basedOn.
    for (const QString &basedOn : {u"nothing"_s, u"../band"_s}) {
        const FrameTemplateReading refused = SavedTemplates::read(QJsonDocument(QJsonObject{
            {u"lumoraFrameTemplate"_s, 1}, {u"key"_s, u"x"_s}, {u"basedOn"_s, basedOn}}).toJson());
        EXPECT_FALSE(refused.spec) << basedOn.toStdString();
        EXPECT_TRUE(refused.error.contains(u"basedOn"_s)) << refused.error.toStdString();
    }
    EXPECT_FALSE(readFrameTemplate(QJsonDocument(QJsonObject{
        {u"lumoraFrameTemplate"_s, 1}, {u"key"_s, u"x"_s}, {u"basedOn"_s, u"band"_s}}).toJson()).spec)
        << "a built-in is never based on another";
}

// The saved templates' folder: every good file joins the templates, the
// others are reported and skipped.
TEST(FrameTemplateFileTest, SavedTemplatesAreReadFromTheirFolderAndBadOnesReported)
{
    // Declared before the data home, so it is destroyed after it: the directory outlives the
    // setting that points to it.
    QTemporaryDir home;
    // Must be in place before the folder is asked for, as the folder's path depends on it.
    const ScopedDataHome dataHome(home.path());
    const QString folder = SavedTemplates::folder();
    // Stops the test before anything is written if the folder lies outside the temporary
    // directory.
    ASSERT_TRUE(folder.startsWith(home.path()));
    ASSERT_TRUE(QDir().mkpath(folder));
    // An ASSERT in here leaves the lambda and not the test. The file is closed when the lambda
    // ends, so its bytes are on disk before loadAll reads them.
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(u"mine.json"_s, QJsonDocument(QJsonObject{{u"lumoraFrameTemplate"_s, 1},
                                                    {u"key"_s, u"savedDarkBorder"_s},
                                                    {u"name"_s, u"dark-border"_s},
                                                    {u"basedOn"_s, u"border"_s},
                                                    {u"background"_s, u"#202020"_s}})
                              .toJson());
    write(u"broken.json"_s, "{\"lumoraFrameTemplate\": 1, \"key\": ");
    // Well-formed and based on an existing template, but it claims a built-in's key, so it fails
    // when it is added and not when it is parsed.
    write(u"builtin.json"_s, QJsonDocument(QJsonObject{{u"lumoraFrameTemplate"_s, 1},
                                                       {u"key"_s, u"templateBottomNormal"_s},
                                                       {u"basedOn"_s, u"band"_s}})
                                 .toJson());

    const SavedTemplates::LoadReport report = SavedTemplates::loadAll();
    // Three files were written: one loads, and the broken one and the one with the built-in's key
    // give one problem each.
    EXPECT_EQ(report.loaded, 1);
    EXPECT_EQ(report.problems.size(), 2) << report.problems.join(u'\n').toStdString();
    const FrameTemplateInfo *mine = findFrameTemplate(u"dark-border"_s);
    ASSERT_NE(mine, nullptr);
    // The file sets no label, so its name is shown instead.
    EXPECT_EQ(mine->localizedLabel(), u"dark-border"_s);
    // The geometry carries the background from the file: #202020 is 0x20 in each channel.
    EXPECT_EQ(mine->geometry(1000, 800).background, QColor(0x20, 0x20, 0x20));
    EXPECT_TRUE(allFrameTemplates().contains(mine));
    EXPECT_EQ(frameTemplateFor(FrameTemplateKey::bottomNormal).builtIn, true) << "the built-in stays";
}

} // namespace
