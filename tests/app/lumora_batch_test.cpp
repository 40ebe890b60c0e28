// lumora-batch end to end: a folder with good and damaged photos, the exit
// status, the per-photo failure lines, --help and bad options.

#include <gtest/gtest.h>

#include <functional>

#include <QDate>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "test_images.h"

using namespace Qt::Literals::StringLiterals;

namespace {

struct BatchRun {
    int exitCode = -1;
    QString standardError;
    QString standardOutput;
};

// The log file goes under XDG_DATA_HOME: a folder of the test's, never the user's.
const QTemporaryDir &dataHome()
{
    static const QTemporaryDir folder;
    return folder;
}

QString logFilePath()
{
    return dataHome().filePath(u"lumora-batch/lumora-batch.log"_s);
}

BatchRun runBatch(const QStringList &arguments, const QString &workingDirectory = {})
{
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_DATA_HOME"_s, dataHome().path());
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(LUMORA_BATCH_PROGRAM), arguments);
    // A run that hangs or crashes is a failure of its own, not a wrong count.
    if (!process.waitForFinished(60'000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "lumora-batch did not end: " << arguments.join(u' ').toStdString();
        return {};
    }
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "lumora-batch crashed";
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError()),
            QString::fromUtf8(process.readAllStandardOutput())};
}

void writeBytes(const QString &path, const testing_support::Bytes &bytes, qsizetype keep = -1)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    const QByteArray data(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
    file.write(keep < 0 ? data : data.left(keep));
}

TEST(LumoraBatchTest, FramesAFolderAndReportsEachFailedPhoto)
{
    QTemporaryDir dir;
    const QDir photos(dir.filePath(u"photos"_s));
    QDir(dir.path()).mkdir(u"photos"_s);
    writeBytes(photos.filePath(u"a.jpg"_s), testing_support::makeJpeg(800, 600, {{"exif-ifd0-Make", "Canon"}}));
    writeBytes(photos.filePath(u"b.JPEG"_s), testing_support::makeJpeg(600, 800));
    writeBytes(photos.filePath(u"broken.jpg"_s), testing_support::makeJpeg(600, 800), 200);
    writeBytes(photos.filePath(u"notes.png"_s), testing_support::makePng(10, 10, false));
    const QString output = dir.filePath(u"out/framed"_s);

    const BatchRun run = runBatch({u"--template"_s, u"templateAroundBoder"_s, u"--naming"_s, u"filename_no"_s,
                                   u"--jobs"_s, u"2"_s, u"--output"_s, output, photos.path()});

    EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
    EXPECT_TRUE(run.standardError.contains(u"broken.jpg: "_s)) << run.standardError.toStdString();
    EXPECT_TRUE(run.standardError.contains(u"2 of 3 photos framed"_s)) << run.standardError.toStdString();
    EXPECT_EQ(QDir(output).entryList(QDir::Files), (QStringList{u"a-1.jpg"_s, u"b-2.JPEG"_s}));
    EXPECT_EQ(QImage(output + u"/a-1.jpg"_s, "JPEG").size(), QSize(832, 688));
}

TEST(LumoraBatchTest, ExitsZeroWhenEveryPhotoIsWritten)
{
    QTemporaryDir dir;
    writeBytes(dir.filePath(u"one.jpg"_s), testing_support::makeJpeg(640, 480));
    const BatchRun run = runBatch({u"--output"_s, dir.filePath(u"out"_s), dir.filePath(u"one.jpg"_s)});
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    EXPECT_EQ(QDir(dir.filePath(u"out"_s)).entryList(QDir::Files).size(), 1);
}

TEST(LumoraBatchTest, HelpAndBadOptions)
{
    QProcess help;
    help.start(QStringLiteral(LUMORA_BATCH_PROGRAM), {u"--help"_s});
    help.waitForFinished(30'000);
    const QString text = QString::fromUtf8(help.readAllStandardOutput());
    EXPECT_EQ(help.exitCode(), 0);
    for (const QString &option : {u"--template"_s, u"--naming"_s, u"--no-text-and-logo"_s, u"--shooting-date"_s,
                                  u"--no-lens-parameters"_s, u"--jobs"_s, u"--output"_s})
        EXPECT_TRUE(text.contains(option)) << option.toStdString();

    QTemporaryDir dir;
    EXPECT_EQ(runBatch({u"--template"_s, u"fancy"_s, u"--output"_s, dir.path(), dir.path()}).exitCode, 2);
    EXPECT_EQ(runBatch({dir.path()}).exitCode, 2) << "no output folder";
    EXPECT_EQ(runBatch({u"--output"_s, dir.path(), dir.filePath(u"missing.jpg"_s)}).exitCode, 2);
}

TEST(LumoraBatchTest, UsageErrorsShareOneStatusThatHelpNames)
{
    QTemporaryDir dir;
    writeBytes(dir.filePath(u"one.jpg"_s), testing_support::makeJpeg(64, 48));
    const QString photo = dir.filePath(u"one.jpg"_s);
    const QString out = dir.filePath(u"out"_s);
    const QList<QStringList> usageErrors = {
        {u"--bogus"_s, u"--output"_s, out, photo},
        {u"--jobs"_s, u"two"_s, u"--output"_s, out, photo},
        {u"--jobs"_s, u"0"_s, u"--output"_s, out, photo},
        {u"--naming"_s, u"random"_s, u"--output"_s, out, photo},
        {u"--output"_s, out},
        {u"--output"_s},
    };
    for (const QStringList &arguments : usageErrors)
        EXPECT_EQ(runBatch(arguments).exitCode, 2) << arguments.join(u' ').toStdString();

    QProcess help;
    help.start(QStringLiteral(LUMORA_BATCH_PROGRAM), {u"--help"_s});
    help.waitForFinished(30'000);
    EXPECT_TRUE(QString::fromUtf8(help.readAllStandardOutput()).contains(u"2 for a usage error"_s));
}

TEST(LumoraBatchTest, NoPhotoAtAllIsAnError)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(u"empty"_s);
    writeBytes(dir.filePath(u"empty/notes.png"_s), testing_support::makePng(8, 8, false));
    const BatchRun run = runBatch({u"--output"_s, dir.filePath(u"out"_s), dir.filePath(u"empty"_s)});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.standardError.contains(u"no photos to frame"_s)) << run.standardError.toStdString();
}

// Entries that look like photos but are no readable file: each is named with
// its reason and counted, none blocks or grows without end, and the real
// photo beside them is framed.
TEST(LumoraBatchTest, SpecialFilesAndUnreadableNamesAreReportedNotSkipped)
{
    QTemporaryDir dir;
    const QDir photos(dir.filePath(u"photos"_s));
    QDir(dir.path()).mkdir(u"photos"_s);
    writeBytes(photos.filePath(u"good.jpg"_s), testing_support::makeJpeg(320, 240));
    ASSERT_EQ(::mkfifo(QFile::encodeName(photos.filePath(u"fifo.jpg"_s)).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(u"/dev/zero"_s, photos.filePath(u"zero.jpg"_s)));
    ASSERT_TRUE(QFile::link(photos.filePath(u"gone.jpg"_s), photos.filePath(u"dangling.jpg"_s)));
    const QByteArray latin1Name = QFile::encodeName(photos.path()) + "/caf\xE9.jpg";
    const int fd = ::open(latin1Name.constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);

    const BatchRun run = runBatch({u"--output"_s, dir.filePath(u"out"_s), photos.path(), u"/dev/null"_s});

    EXPECT_EQ(run.exitCode, 1);
    for (const QString &expected :
         {u"fifo.jpg: a FIFO"_s, u"zero.jpg: a device"_s, u"dangling.jpg: a dangling symbolic link"_s,
          u"not valid UTF-8"_s, u"/dev/null: a device"_s, u"1 of 6 photos framed"_s})
        EXPECT_TRUE(run.standardError.contains(expected)) << expected.toStdString() << "\n"
                                                          << run.standardError.toStdString();
    EXPECT_EQ(QDir(dir.filePath(u"out"_s)).entryList(QDir::Files).size(), 1);
}

TEST(LumoraBatchTest, SameNamedPhotosFromTwoCardsAreBothWritten)
{
    QTemporaryDir dir;
    for (const QString &card : {u"card1"_s, u"card2"_s})
        QDir(dir.path()).mkdir(card);
    writeBytes(dir.filePath(u"card1/DSC_0001.JPG"_s), testing_support::makeJpeg(320, 240));
    writeBytes(dir.filePath(u"card2/DSC_0001.JPG"_s), testing_support::makeJpeg(240, 320));
    const QString out = dir.filePath(u"out"_s);

    const BatchRun run = runBatch({u"--naming"_s, u"datetime_filename"_s, u"--output"_s, out, dir.filePath(u"card1"_s),
                                   dir.filePath(u"card2"_s)});

    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    const QString date = QDate::currentDate().toString(u"yyyy-MM-dd"_s);
    EXPECT_EQ(QDir(out).entryList(QDir::Files), (QStringList{date + u"-DSC_0001-2.JPG"_s, date + u"-DSC_0001.JPG"_s}));
    EXPECT_EQ(QImage(out + u'/' + date + u"-DSC_0001.JPG"_s, "JPEG").width(), 320);
    EXPECT_EQ(QImage(out + u'/' + date + u"-DSC_0001-2.JPG"_s, "JPEG").width(), 240);
    EXPECT_TRUE(run.standardError.contains(u"written as "_s + date + u"-DSC_0001-2.JPG"_s))
        << run.standardError.toStdString();
}

TEST(LumoraBatchTest, ContentThatIsNotJpegFailsAloneAndIsNeverWritten)
{
    QTemporaryDir dir;
    const QDir photos(dir.filePath(u"photos"_s));
    QDir(dir.path()).mkdir(u"photos"_s);
    writeBytes(photos.filePath(u"good.jpg"_s), testing_support::makeJpeg(320, 240));
    writeBytes(photos.filePath(u"png.jpg"_s), testing_support::makePng(64, 48, true));
    writeBytes(photos.filePath(u"tiff.jpg"_s), testing_support::makeTiff(64, 48));
    writeBytes(photos.filePath(u"gif.jpg"_s), testing_support::makeGif(64, 48));
    QFile svg(photos.filePath(u"svg.jpg"_s));
    ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
    svg.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"48\"/>");
    svg.close();

    const BatchRun run = runBatch({u"--output"_s, dir.filePath(u"out"_s), photos.path()});

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.standardError.contains(u"png.jpg: not a JPEG or HEIF photo (its content is PNG"_s))
        << run.standardError.toStdString();
    EXPECT_TRUE(run.standardError.contains(u"1 of 5 photos framed"_s)) << run.standardError.toStdString();
    const QStringList written = QDir(dir.filePath(u"out"_s)).entryList(QDir::Files);
    ASSERT_EQ(written.size(), 1);
    QFile framed(dir.filePath(u"out/"_s) + written[0]);
    ASSERT_TRUE(framed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(framed.read(3) == QByteArray("\xFF\xD8\xFF"));
}

// A custom logo the frame cannot use: the batch still ends, the photo is
// framed with its brand as text, and no file outside the logo folder is read.
TEST(LumoraBatchTest, UnusableCustomLogoNeitherHangsNorFailsTheBatch)
{
    struct Case {
        const char *name;
        const char *assetPath;
        std::function<void(const QString &)> make; // creates assetPath, given its full path
    };
    const Case cases[] = {
        {"gif named png", "config/images/zeiss_1.png",
         [](const QString &path) { writeBytes(path, testing_support::makeGif(40, 20)); }},
        {"random bytes", "config/images/zeiss_1.png",
         [](const QString &path) { writeBytes(path, testing_support::Bytes(300'000, 0x5A)); }},
        {"FIFO", "config/images/zeiss_1.png",
         [](const QString &path) { ::mkfifo(QFile::encodeName(path).constData(), 0600); }},
        {"link to /dev/zero", "config/images/zeiss_1.png",
         [](const QString &path) { QFile::link(u"/dev/zero"_s, path); }},
        {"outside the folder", "../../../etc/passwd", [](const QString &) {}},
        {"absolute path", "/etc/shadow", [](const QString &) {}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(u"config/images"_s);
        test.make(dir.filePath(QString::fromUtf8(test.assetPath)));
        QFile store(dir.filePath(u"config/logo_data.json"_s));
        ASSERT_TRUE(store.open(QIODevice::WriteOnly));
        store.write(QByteArray(R"([{"id":1,"assetPath":")") + test.assetPath +
                    R"(","width":40,"height":20,"label":"Zeiss","value":"Zeiss","isCustom":true}])");
        store.close();
        writeBytes(dir.filePath(u"zeiss.jpg"_s), testing_support::makeJpeg(640, 480, {{"exif-ifd0-Make", "Zeiss"}}));

        const BatchRun run = runBatch({u"--output"_s, u"out"_s, u"zeiss.jpg"_s}, dir.path());

        EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        EXPECT_EQ(
            QImage(dir.filePath(u"out/"_s) + QDate::currentDate().toString(u"yyyy-MM-dd"_s) + u"-zeiss.jpg"_s, "JPEG")
                .size(),
            QSize(640, 537));
    }
}

// Photos with a side shorter than the decoder's smallest shrink: framed, or
// failed alone, never an abort of the whole run.
TEST(LumoraBatchTest, PhotoWithATinySideNeverEndsTheRun)
{
    QTemporaryDir dir;
    const QDir photos(dir.filePath(u"photos"_s));
    QDir(dir.path()).mkdir(u"photos"_s);
    writeBytes(photos.filePath(u"a_good.jpg"_s), testing_support::makeJpeg(320, 240));
    writeBytes(photos.filePath(u"b_wide.jpg"_s), testing_support::makeJpeg(2400, 3));
    writeBytes(photos.filePath(u"c_tall.jpg"_s), testing_support::makeJpeg(4, 3000));
    writeBytes(photos.filePath(u"d_dot.jpg"_s), testing_support::makeJpeg(1, 1));

    const BatchRun run = runBatch({u"--output"_s, dir.filePath(u"out"_s), photos.path()});

    EXPECT_TRUE(run.standardError.contains(u" of 4 photos framed"_s)) << run.standardError.toStdString();
    EXPECT_TRUE(QDir(dir.filePath(u"out"_s))
                    .entryList(QDir::Files)
                    .contains(QDate::currentDate().toString(u"yyyy-MM-dd"_s) + u"-a_good.jpg"_s));
}

// The terminal shows the program's own lines; the engine's and libvips's
// diagnostics go to the log file, or to the terminal when asked for.
TEST(LumoraBatchTest, EngineDiagnosticsGoToTheLogUnlessVerbose)
{
    QTemporaryDir dir;
    writeBytes(dir.filePath(u"one.jpg"_s), testing_support::makeJpeg(320, 240));
    writeBytes(dir.filePath(u"cut.jpg"_s), testing_support::makeJpeg(320, 240), 600);
    QFile::remove(logFilePath());

    const BatchRun quiet = runBatch({u"--output"_s, dir.filePath(u"out"_s), dir.path()});
    EXPECT_EQ(quiet.exitCode, 1);
    EXPECT_FALSE(quiet.standardError.contains(u"pixwork"_s)) << quiet.standardError.toStdString();
    EXPECT_FALSE(quiet.standardOutput.contains(u"pixwork"_s)) << quiet.standardOutput.toStdString();
    EXPECT_FALSE(quiet.standardError.contains(u"VIPS"_s)) << quiet.standardError.toStdString();
    EXPECT_TRUE(quiet.standardError.contains(u"cut.jpg: "_s));
    EXPECT_TRUE(quiet.standardError.contains(u"1 of 2 photos framed"_s));
    QFile log(logFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("pixwork"));

    const BatchRun verbose = runBatch({u"--verbose"_s, u"--output"_s, dir.filePath(u"out"_s), dir.path()});
    EXPECT_TRUE((verbose.standardError + verbose.standardOutput).contains(u"pixwork"_s));
}

TEST(LumoraBatchTest, DryRunPrintsEachPhotosPlanAndWritesNothing)
{
    QTemporaryDir dir;
    for (const QString &card : {u"card1"_s, u"card2"_s})
        QDir(dir.path()).mkdir(card);
    writeBytes(dir.filePath(u"card1/DSC_0001.JPG"_s),
               testing_support::makeJpeg(800, 600, {{"exif-ifd0-Make", "Canon"}, {"exif-ifd0-Model", "Canon EOS R5"}}));
    writeBytes(dir.filePath(u"card2/DSC_0001.JPG"_s), testing_support::makeJpeg(600, 800));
    writeBytes(dir.filePath(u"card2/cut.jpg"_s), testing_support::makeJpeg(600, 800), 200);
    const QString out = dir.filePath(u"out"_s);

    const BatchRun run = runBatch({u"--dry-run"_s, u"--template"_s, u"templateAroundBoder"_s, u"--output"_s, out,
                                   dir.filePath(u"card1"_s), dir.filePath(u"card2"_s)});

    EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out));
    const QStringList lines = run.standardOutput.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << run.standardOutput.toStdString();
    QList<QJsonObject> plans;
    for (const QString &line : lines)
        plans.append(QJsonDocument::fromJson(line.toUtf8()).object());
    const QString today = QDate::currentDate().toString(u"yyyy-MM-dd"_s);
    EXPECT_EQ(plans[0][u"output"_s].toString(), out + u'/' + today + u"-DSC_0001.JPG"_s);
    EXPECT_EQ(plans[0][u"template"_s].toString(), u"templateAroundBoder"_s);
    EXPECT_EQ(plans[0][u"width"_s].toInt(), 832);
    EXPECT_EQ(plans[0][u"height"_s].toInt(), 688);
    EXPECT_EQ(plans[0][u"texts"_s][u"cameraModel"_s].toString(), u"Canon EOS R5"_s);
    EXPECT_EQ(plans[0][u"texts"_s][u"logo"_s].toString(), u"Canon"_s);
    EXPECT_EQ(plans[1][u"output"_s].toString(), out + u'/' + today + u"-DSC_0001-2.JPG"_s);
    EXPECT_TRUE(plans[2].contains(u"error"_s));
    EXPECT_FALSE(plans[2].contains(u"width"_s));
}

TEST(LumoraBatchTest, DryRunNamesEachFramesPathAndReencodeChoosesQuality100)
{
    QTemporaryDir dir;
    writeBytes(dir.filePath(u"photo.jpg"_s), testing_support::makeJpeg(800, 640));
    const QString out = dir.filePath(u"out"_s);
    for (const auto &[reencode, path] : {std::pair{false, u"lossless"_s}, {true, u"reencode: re-encoding chosen"_s}}) {
        QStringList arguments{u"--dry-run"_s, u"--output"_s, out, dir.filePath(u"photo.jpg"_s)};
        if (reencode)
            arguments.prepend(u"--reencode"_s);
        const BatchRun run = runBatch(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        const QJsonObject plan = QJsonDocument::fromJson(run.standardOutput.trimmed().toUtf8()).object();
        EXPECT_EQ(plan[u"path"_s].toString(), path) << run.standardOutput.toStdString();
    }

    // The lossless frame keeps the photo's own coding; the re-encoded one is
    // a quality-100 file, several times larger.
    qint64 sizes[2] = {};
    for (bool reencode : {false, true}) {
        const QString folder = dir.filePath(reencode ? u"reencoded"_s : u"lossless"_s);
        QStringList arguments{u"--naming"_s, u"filename_no"_s, u"--output"_s, folder, dir.filePath(u"photo.jpg"_s)};
        if (reencode)
            arguments.prepend(u"--reencode"_s);
        const BatchRun run = runBatch(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        const QFileInfoList written = QDir(folder).entryInfoList(QDir::Files);
        ASSERT_EQ(written.size(), 1);
        sizes[reencode ? 1 : 0] = written.first().size();
    }
    EXPECT_LT(sizes[0] * 3 / 2, sizes[1]);
}

TEST(LumoraBatchTest, HeifPhotosAreFramedAsUprightJpegFiles)
{
    QTemporaryDir dir;
    const QDir photos(dir.filePath(u"photos"_s));
    QDir(dir.path()).mkdir(u"photos"_s);
    const testing_support::Bytes turned = testing_support::makeJpeg(800, 600, {{"exif-ifd0-Make", "Canon"}});
    writeBytes(photos.filePath(u"IMG_1.HEIC"_s), testing_support::heifFromJpeg(turned, 6));
    writeBytes(photos.filePath(u"IMG_2.heif"_s), testing_support::heifFromJpeg(testing_support::makeJpeg(640, 480)));
    writeBytes(photos.filePath(u"IMG_2.jpg"_s), testing_support::makeJpeg(640, 480));
    const QString out = dir.filePath(u"out"_s);

    const BatchRun run = runBatch({u"--naming"_s, u"filename_no"_s, u"--output"_s, out, photos.path()});

    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    EXPECT_EQ(QDir(out).entryList(QDir::Files), (QStringList{u"IMG_1-1.jpg"_s, u"IMG_2-2.jpg"_s, u"IMG_2-3.jpg"_s}));
    // Turned once by its orientation: 600 x 800 with the band below.
    EXPECT_EQ(QImage(out + u"/IMG_1-1.jpg"_s, "JPEG").size(), QSize(600, 860));
    EXPECT_EQ(QImage(out + u"/IMG_2-2.jpg"_s, "JPEG").size(), QSize(640, 537));
}

TEST(LumoraBatchTest, PlaceAddsTheOfflinePlaceNameOfPhotosWithAPosition)
{
    QTemporaryDir dir;
    const QString withPosition =
        QString::fromStdString(testing_support::fixturesDir()) + u"/photos/Apple iPhone 4.jpg"_s;
    writeBytes(dir.filePath(u"no_position.jpg"_s), testing_support::makeJpeg(320, 240));

    const BatchRun run = runBatch({u"--dry-run"_s, u"--place"_s, u"--output"_s, dir.filePath(u"out"_s), withPosition,
                                   dir.filePath(u"no_position.jpg"_s)});

    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    const QStringList lines = run.standardOutput.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    const QVariantMap placed = QJsonDocument::fromJson(lines[0].toUtf8())[u"texts"_s].toObject().toVariantMap();
    EXPECT_TRUE(placed.values().contains(u"Rome, Lazio, Italy"_s)) << lines[0].toStdString();
    const QVariantMap unplaced = QJsonDocument::fromJson(lines[1].toUtf8())[u"texts"_s].toObject().toVariantMap();
    EXPECT_EQ(unplaced.size(), 5) << lines[1].toStdString();
}

} // namespace
