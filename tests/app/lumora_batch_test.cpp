// lumora-batch end to end: a folder with good and damaged photos, the exit
// status, the per-photo failure lines, --help and bad options.

#include <gtest/gtest.h>

#include <functional>

#include <QCryptographicHash>
#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "test_images.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// AddressSanitizer's shadow memory and quarantine make a process's peak say
// nothing of the program's own: peaks are checked in builds without it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPeaksAreTheProgramsOwn = false;
#else
constexpr bool kPeaksAreTheProgramsOwn = true;
#endif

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

BatchRun runBatch(const QStringList &arguments, const QString &workingDirectory = {},
                  const QHash<QString, QString> &variables = {})
{
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_DATA_HOME"_s, dataHome().path());
    for (auto variable = variables.begin(); variable != variables.end(); ++variable)
        environment.insert(variable.key(), variable.value());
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

// A photo named on the command line with a name that is not UTF-8 stopped
// the whole run as a usage error; it is one photo that fails, the rest are
// framed.
TEST(LumoraBatchTest, NameNotUtf8OnTheCommandLineAbortsTheRun)
{
    QTemporaryDir dir;
    writeBytes(dir.filePath(u"good.jpg"_s), testing_support::makeJpeg(320, 240));
    const int fd = ::open((QFile::encodeName(dir.path()) + "/caf\xE9.jpg").constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);

    // The name's bytes as they are: a QProcess argument is always UTF-8.
    QProcess process;
    process.setWorkingDirectory(dir.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_DATA_HOME"_s, dataHome().path());
    environment.insert(u"LUMORA_BATCH"_s, QStringLiteral(LUMORA_BATCH_PROGRAM));
    process.setProcessEnvironment(environment);
    process.start(u"/bin/sh"_s, {u"-c"_s, uR"sh(exec "$LUMORA_BATCH" --output out "$(printf 'caf\351.jpg')" good.jpg)sh"_s});
    ASSERT_TRUE(process.waitForFinished(60'000));
    const QString errors = QString::fromUtf8(process.readAllStandardError());

    EXPECT_EQ(process.exitCode(), 1) << errors.toStdString();
    EXPECT_TRUE(errors.contains(u".jpg: the file name is not valid UTF-8"_s)) << errors.toStdString();
    EXPECT_TRUE(errors.contains(u"1 of 2 photos framed"_s)) << errors.toStdString();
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

// Where the custom logo store is kept: in the application-data folder
// (under the test's XDG_DATA_HOME), whatever folder the program starts in.
QString logoStoreFolder()
{
    return dataHome().filePath(u"Lumora"_s);
}

void writeLogoStore(const QString &folder, const QByteArray &json)
{
    QDir(folder).mkpath(u"config/images"_s);
    QFile store(folder + u"/config/logo_data.json"_s);
    ASSERT_TRUE(store.open(QIODevice::WriteOnly));
    store.write(json);
}

QByteArray logoEntry(const char *value, const char *assetPath)
{
    return QByteArray(R"({"id":1,"assetPath":")") + assetPath + R"(","width":40,"height":20,"label":")" + value +
           R"(","value":")" + value + R"(","isCustom":true})";
}

// The logo a dry run plans for the photo; empty when it has none.
QString plannedLogo(const BatchRun &run)
{
    const QStringList lines = run.standardOutput.split(u'\n', Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : QJsonDocument::fromJson(lines[0].toUtf8())[u"texts"_s][u"logo"_s].toString();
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
        QDir(logoStoreFolder()).removeRecursively();
        writeLogoStore(logoStoreFolder(), '[' + logoEntry("Zeiss", test.assetPath) + ']');
        test.make(logoStoreFolder() + u'/' + QString::fromUtf8(test.assetPath));
        writeBytes(dir.filePath(u"zeiss.jpg"_s), testing_support::makeJpeg(640, 480, {{"exif-ifd0-Make", "Zeiss"}}));

        const BatchRun run = runBatch({u"--output"_s, u"out"_s, u"zeiss.jpg"_s}, dir.path());

        EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        EXPECT_EQ(
            QImage(dir.filePath(u"out/"_s) + QDate::currentDate().toString(u"yyyy-MM-dd"_s) + u"-zeiss.jpg"_s, "JPEG")
                .size(),
            QSize(640, 537));
    }
    QDir(logoStoreFolder()).removeRecursively();
}

// lumora-batch read the logo store relative to the folder it was started
// in, so any folder could supply one. The store is the application-data
// folder's; the first start that finds none there copies the one of its
// working directory, once, and later starts never read a working
// directory's store.
TEST(LumoraBatchTest, ALogoStoreInTheWorkingDirectoryIsCopiedOnceAndNeverReadThere)
{
    QDir(logoStoreFolder()).removeRecursively();
    const testing_support::Bytes png = testing_support::makePng(40, 20, true);
    QTemporaryDir first;
    writeLogoStore(first.path(), '[' + logoEntry("Zeiss", "config/images/Zeiss_1.png") + ']');
    writeBytes(first.filePath(u"config/images/Zeiss_1.png"_s), png);
    writeBytes(first.filePath(u"zeiss.jpg"_s), testing_support::makeJpeg(640, 480, {{"exif-ifd0-Make", "Zeiss"}}));

    // A dry run plans with the store it would adopt and copies nothing
    // (issue 26, item 7); the real run copies it.
    const BatchRun planned = runBatch({u"--dry-run"_s, u"--output"_s, u"out"_s, u"zeiss.jpg"_s}, first.path());
    EXPECT_EQ(planned.exitCode, 0) << planned.standardError.toStdString();
    EXPECT_EQ(plannedLogo(planned), u"Zeiss"_s) << planned.standardOutput.toStdString();
    EXPECT_FALSE(QFileInfo::exists(logoStoreFolder())) << "nothing written by a dry run";
    const BatchRun adopted = runBatch({u"--output"_s, u"out"_s, u"zeiss.jpg"_s}, first.path());

    EXPECT_EQ(adopted.exitCode, 0) << adopted.standardError.toStdString();
    QFile copied(logoStoreFolder() + u"/config/logo_data.json"_s);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), '[' + logoEntry("Zeiss", "config/images/Zeiss_1.png") + ']');
    EXPECT_TRUE(QFile::exists(logoStoreFolder() + u"/config/images/Zeiss_1.png"_s));

    // Another folder with a store of its own: not copied, not read.
    QTemporaryDir planted;
    writeLogoStore(planted.path(), '[' + logoEntry("Leitz", "config/images/Leitz_1.png") + ']');
    writeBytes(planted.filePath(u"config/images/Leitz_1.png"_s), png);
    writeBytes(planted.filePath(u"leitz.jpg"_s), testing_support::makeJpeg(640, 480, {{"exif-ifd0-Make", "Leitz"}}));
    writeBytes(planted.filePath(u"zeiss.jpg"_s), testing_support::makeJpeg(640, 480, {{"exif-ifd0-Make", "Zeiss"}}));

    const BatchRun leitz = runBatch({u"--dry-run"_s, u"--output"_s, u"out"_s, u"leitz.jpg"_s}, planted.path());
    const BatchRun zeiss = runBatch({u"--dry-run"_s, u"--output"_s, u"out"_s, u"zeiss.jpg"_s}, planted.path());

    EXPECT_EQ(plannedLogo(leitz), QString()) << leitz.standardOutput.toStdString();
    EXPECT_EQ(plannedLogo(zeiss), u"Zeiss"_s) << zeiss.standardOutput.toStdString();
    EXPECT_FALSE(QFile::exists(logoStoreFolder() + u"/config/images/Leitz_1.png"_s));
    QDir(logoStoreFolder()).removeRecursively();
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

TEST(LumoraBatchTest, LongEdgeAndQualityOutOfRangeAreRefusedWithTheirReason)
{
    QTemporaryDir dir;
    writeBytes(dir.filePath(u"one.jpg"_s), testing_support::makeJpeg(64, 48));
    const QString photo = dir.filePath(u"one.jpg"_s);
    const QString out = dir.filePath(u"out"_s);
    const struct {
        QString option, value, message;
    } cases[] = {
        {u"--long-edge"_s, u"0"_s, u"--long-edge needs a number of pixels from 64 to 32768, not '0'"_s},
        {u"--long-edge"_s, u"-1"_s, u"--long-edge needs a number of pixels from 64 to 32768, not '-1'"_s},
        {u"--long-edge"_s, u"abc"_s, u"--long-edge needs a number of pixels from 64 to 32768, not 'abc'"_s},
        {u"--long-edge"_s, u"40000"_s, u"--long-edge needs a number of pixels from 64 to 32768, not '40000'"_s},
        {u"--quality"_s, u"0"_s, u"--quality needs a number from 1 to 100, not '0'"_s},
        {u"--quality"_s, u"101"_s, u"--quality needs a number from 1 to 100, not '101'"_s},
        {u"--quality"_s, u"high"_s, u"--quality needs a number from 1 to 100, not 'high'"_s},
    };
    for (const auto &c : cases) {
        const BatchRun run = runBatch({c.option, c.value, u"--output"_s, out, photo});
        EXPECT_EQ(run.exitCode, 2) << c.option.toStdString() << " " << c.value.toStdString();
        EXPECT_TRUE(run.standardError.contains(c.message)) << run.standardError.toStdString();
    }
    EXPECT_FALSE(QDir(out).exists()) << "nothing written";

    QProcess help;
    help.start(QStringLiteral(LUMORA_BATCH_PROGRAM), {u"--help"_s});
    help.waitForFinished(30'000);
    const QString text = QString::fromUtf8(help.readAllStandardOutput());
    EXPECT_TRUE(text.contains(u"--long-edge <N>"_s));
    EXPECT_TRUE(text.contains(u"--quality <Q>"_s));
}

// A resized photo cannot keep its JPEG data: the dry run says so, and the
// real run writes a file of that long edge at the quality asked.
TEST(LumoraBatchTest, LongEdgeResizesAndReencodesAndTheDryRunSaysWhy)
{
    QTemporaryDir dir;
    writeBytes(dir.filePath(u"photo.jpg"_s), testing_support::makeJpeg(1600, 1200));
    const QString photo = dir.filePath(u"photo.jpg"_s);
    const QString out = dir.filePath(u"out"_s);
    const struct {
        QStringList options;
        QString path;
        int width, height;
    } cases[] = {
        {{u"--long-edge"_s, u"800"_s}, u"reencode: resized"_s, 800, 672},
        {{u"--long-edge"_s, u"800"_s, u"--quality"_s, u"70"_s}, u"reencode: resized"_s, 800, 672},
        {{u"--quality"_s, u"70"_s}, u"reencode: quality 70"_s, 1600, 1344},
        {{u"--long-edge"_s, u"5000"_s}, u"lossless"_s, 1600, 1344}, // never enlarged
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options.join(u' ').toStdString());
        const BatchRun plan = runBatch(c.options + QStringList{u"--dry-run"_s, u"--output"_s, out, photo});
        EXPECT_EQ(plan.exitCode, 0) << plan.standardError.toStdString();
        const QJsonObject line = QJsonDocument::fromJson(plan.standardOutput.trimmed().toUtf8()).object();
        EXPECT_EQ(line[u"path"_s].toString(), c.path) << plan.standardOutput.toStdString();
        EXPECT_EQ(line[u"width"_s].toInt(), c.width);
        EXPECT_EQ(line[u"height"_s].toInt(), c.height);

        QDir(out).removeRecursively();
        const BatchRun run = runBatch(c.options + QStringList{u"--output"_s, out, photo});
        ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        const QFileInfoList written = QDir(out).entryInfoList(QDir::Files);
        ASSERT_EQ(written.size(), 1);
        QImageReader reader(written.first().filePath(), "jpeg");
        EXPECT_EQ(reader.size(), QSize(c.width, c.height));
    }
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

// A photo file near the size cap cost three to four times its size: copies
// while reading, in the engine bridge and in the engine. A photo in flight
// now holds its bytes once, plus its decoded pixels; a run's peak stays near
// the file's size (the padding after the picture is never even touched).
TEST(LumoraBatchTest, APhotoFileNearTheSizeCapIsHeldOnce)
{
    constexpr qint64 kFileBytes = qint64(400) << 20;
    constexpr qint64 kProgramBytes = qint64(160) << 20; // the program and a 640 x 480 photo's pixels, generously
    QTemporaryDir dir;
    const QString photo = dir.filePath(u"padded.jpg"_s);
    writeBytes(photo, testing_support::makeJpeg(640, 480));
    {
        QFile padded(photo);
        ASSERT_TRUE(padded.open(QIODevice::ReadWrite));
        ASSERT_TRUE(padded.resize(kFileBytes)); // zeros after the end-of-image marker
    }
    const QStringList runs[] = {
        {u"--dry-run"_s, u"--output"_s, dir.filePath(u"out"_s), photo},
        {u"--output"_s, dir.filePath(u"out"_s), photo},
        {u"--template"_s, u"templateGaussianBlur"_s, u"--output"_s, dir.filePath(u"out"_s), photo},
    };
    for (const QStringList &arguments : runs) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const BatchRun run = runBatch(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        // The largest peak of the programs this test has started and waited for.
        rusage children{};
        ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &children), 0);
        const qint64 peakBytes = qint64(children.ru_maxrss) * 1024;
        if (kPeaksAreTheProgramsOwn) {
            EXPECT_LT(peakBytes, kFileBytes + kProgramBytes) << "peak of " << (peakBytes >> 20) << " MB";
        }
    }
}

// A latitude beyond 90 or a longitude beyond 180 degrees is no position: the
// photo gets no place text at all (not "Unknown", which means open sea).
TEST(LumoraBatchTest, PlaceIsLeftOutForAPositionBeyondThePoles)
{
    QTemporaryDir dir;
    writeBytes(dir.filePath(u"beyond.jpg"_s), testing_support::makeJpeg(320, 240,
                                                                        {{"exif-ifd3-GPSLatitudeRef", "N"},
                                                                         {"exif-ifd3-GPSLatitude", "95/1 0/1 0/1"},
                                                                         {"exif-ifd3-GPSLongitudeRef", "E"},
                                                                         {"exif-ifd3-GPSLongitude", "121/1 0/1 0/1"}}));

    const BatchRun run =
        runBatch({u"--dry-run"_s, u"--place"_s, u"--output"_s, dir.filePath(u"out"_s), dir.filePath(u"beyond.jpg"_s)});

    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    const QStringList lines = run.standardOutput.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1);
    const QVariantMap texts = QJsonDocument::fromJson(lines[0].toUtf8())[u"texts"_s].toObject().toVariantMap();
    EXPECT_FALSE(texts.values().contains(u"Unknown"_s)) << lines[0].toStdString();
    EXPECT_EQ(texts.size(), 5) << lines[0].toStdString();
}

// The dry run reads a HEIF photo's size and metadata from its container and
// decodes nothing: a photo whose coded image is wiped still gets its plan
// (only the real run, which decodes it, finds the damage), and a turned photo
// gets the upright frame the real run makes.
TEST(LumoraBatchTest, HeifPhotosDecodedTwiceTheDryRunDecodesNone)
{
    QTemporaryDir dir;
    const QDir photos(dir.filePath(u"photos"_s));
    QDir(dir.path()).mkdir(u"photos"_s);
    const testing_support::Bytes turned = testing_support::makeJpeg(800, 600, {{"exif-ifd0-Make", "Canon"}});
    writeBytes(photos.filePath(u"IMG_1.HEIC"_s), testing_support::heifFromJpeg(turned, 6));
    testing_support::Bytes wiped = testing_support::heifFromJpeg(testing_support::makeJpeg(640, 480));
    const std::string text(wiped.begin(), wiped.end());
    std::fill(wiped.begin() + std::ptrdiff_t(text.rfind("mdat") + 4), wiped.end(), std::uint8_t(0));
    writeBytes(photos.filePath(u"IMG_2.heic"_s), wiped);
    const QString out = dir.filePath(u"out"_s);

    const BatchRun dryRun = runBatch({u"--dry-run"_s, u"--output"_s, out, photos.path()});

    EXPECT_EQ(dryRun.exitCode, 0) << dryRun.standardError.toStdString();
    const QStringList lines = dryRun.standardOutput.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << dryRun.standardOutput.toStdString();
    const QJsonObject turnedPlan = QJsonDocument::fromJson(lines[0].toUtf8()).object();
    EXPECT_EQ(turnedPlan[u"width"_s].toInt(), 600) << lines[0].toStdString();
    EXPECT_EQ(turnedPlan[u"height"_s].toInt(), 860) << lines[0].toStdString();
    EXPECT_EQ(turnedPlan[u"texts"_s][u"logo"_s].toString(), u"Canon"_s) << lines[0].toStdString();
    const QJsonObject wipedPlan = QJsonDocument::fromJson(lines[1].toUtf8()).object();
    EXPECT_EQ(wipedPlan[u"width"_s].toInt(), 640) << lines[1].toStdString();

    const BatchRun realRun = runBatch({u"--output"_s, out, photos.path()});
    EXPECT_EQ(realRun.exitCode, 1);
    EXPECT_TRUE(realRun.standardError.contains(u"IMG_2"_s)) << realRun.standardError.toStdString();
    EXPECT_EQ(QImage(out + u'/' + turnedPlan[u"output"_s].toString().section(u'/', -1), "JPEG").size(),
              QSize(600, 860));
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

// A place name drawn into the frame says where the photo was taken, whatever
// the file's metadata keeps: no-location with --place is warned of.
TEST(LumoraBatchTest, APlaceNameDrawnWithoutLocationIsWarnedOf)
{
    QTemporaryDir dir;
    const QString withPosition =
        QString::fromStdString(testing_support::fixturesDir()) + u"/photos/Apple iPhone 4.jpg"_s;
    const QString warning = u"--metadata no-location removes the position from the file's metadata, not from the picture"_s;
    for (const QString &metadata : {u"no-location"_s, u"all"_s}) {
        const BatchRun run = runBatch({u"--dry-run"_s, u"--place"_s, u"--metadata"_s, metadata, u"--output"_s,
                                       dir.filePath(u"out"_s), withPosition});
        EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        EXPECT_EQ(run.standardError.contains(warning), metadata == u"no-location"_s) << run.standardError.toStdString();
    }
}

// Place texts made within one millisecond shared one id, and the lookup
// refused all but the first: ten copies of one GPS photo, and four photos of
// different places, each get their own place.
TEST(LumoraBatchTest, PlaceNamesDroppedSilentlyWhenIdsRepeat)
{
    QTemporaryDir dir;
    const QString fixture = QString::fromStdString(testing_support::fixturesDir()) + u"/photos/Apple iPhone 4.jpg"_s;
    QStringList copies;
    for (int copy = 1; copy <= 10; ++copy) {
        copies.append(dir.filePath(u"copy%1.jpg"_s.arg(copy, 2, 10, QChar(u'0'))));
        ASSERT_TRUE(QFile::copy(fixture, copies.back()));
    }

    const BatchRun run =
        runBatch(QStringList{u"--dry-run"_s, u"--place"_s, u"--output"_s, dir.filePath(u"out"_s)} + copies);

    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    EXPECT_FALSE(run.standardError.contains(u"no place name"_s)) << run.standardError.toStdString();
    const QStringList lines = run.standardOutput.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), copies.size());
    for (const QString &line : lines) {
        const QVariantMap texts = QJsonDocument::fromJson(line.toUtf8())[u"texts"_s].toObject().toVariantMap();
        EXPECT_TRUE(texts.values().contains(u"Rome, Lazio, Italy"_s)) << line.toStdString();
    }
}

// A right-to-left override, DEL and a C1 control in a name reached the
// terminal raw, in the dry run's JSON and in the lines on standard error.
TEST(LumoraBatchTest, ControlsAndBackslashesPrintedRawOrAlike)
{
    QTemporaryDir dir;
    const QString name = u"x\u202Egpj\x7f\u009b\\x1b.jpg"_s;
    writeBytes(dir.filePath(name), testing_support::makeJpeg(64, 48), 100); // damaged: a failure line too

    const BatchRun run = runBatch({u"--dry-run"_s, u"--output"_s, dir.filePath(u"out"_s), dir.filePath(name)});

    EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
    for (const QString &printed : {run.standardOutput, run.standardError}) {
        for (const QChar character : printed)
            EXPECT_FALSE(character == u'\u202E' || character == u'\x7f' || character == u'\u009b')
                << printed.toStdString();
    }
    EXPECT_EQ(QJsonDocument::fromJson(run.standardOutput.toUtf8())[u"input"_s].toString(), dir.filePath(name));
}

// SIGINT during a --reencode run left hidden .lumora-* temporary files of
// several megabytes in the output folder. On SIGINT and SIGTERM the files
// being written are removed, every file left is whole, the run says what it
// wrote and ends with 128 + the signal's number.
TEST(LumoraBatchTest, InterruptedRunsLeaveHalfFiles)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(u"photos"_s);
    for (int index = 0; index < 24; ++index)
        writeBytes(dir.filePath(u"photos/p%1.jpg"_s.arg(index, 2, 10, QChar(u'0'))),
                   testing_support::makeJpeg(2400 + index, 1600, {{"exif-ifd0-Make", "Canon"}}));
    struct Case {
        int signal;
        int status;
    };
    for (const Case test : {Case{SIGINT, 130}, Case{SIGTERM, 143}}) {
        SCOPED_TRACE(test.signal);
        const QString out = dir.filePath(u"out%1"_s.arg(test.signal));
        QDir().mkpath(out);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_DATA_HOME"_s, dataHome().path());
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(LUMORA_BATCH_PROGRAM),
                      {u"--reencode"_s, u"--jobs"_s, u"2"_s, u"--output"_s, out, dir.filePath(u"photos"_s)});
        ASSERT_TRUE(process.waitForStarted());
        // Signalled once the first temporary file stands in the folder (or,
        // should one never be seen, once a file is written).
        const auto started = [&out] {
            return !QDir(out).entryList({u".lumora-*"_s}, QDir::Files | QDir::Hidden).isEmpty() ||
                   !QDir(out).entryList({u"*.jpg"_s}, QDir::Files).isEmpty();
        };
        QElapsedTimer clock;
        clock.start();
        while (!started() && clock.elapsed() < 30'000 && process.state() == QProcess::Running)
            QThread::msleep(1);
        ASSERT_EQ(process.state(), QProcess::Running) << "the run ended before it could be interrupted";
        ::kill(pid_t(process.processId()), test.signal);
        ASSERT_TRUE(process.waitForFinished(30'000));
        const QString errors = QString::fromUtf8(process.readAllStandardError());

        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << errors.toStdString();
        EXPECT_EQ(process.exitCode(), test.status) << errors.toStdString();
        EXPECT_EQ(QDir(out).entryList({u".lumora-*"_s}, QDir::Files | QDir::Hidden), QStringList());
        const QStringList written = QDir(out).entryList(QDir::Files | QDir::Hidden);
        EXPECT_LT(written.size(), 24);
        for (const QString &file : written)
            EXPECT_FALSE(QImage(out + u'/' + file, "JPEG").isNull()) << file.toStdString() << " is not whole";
        const QString signalName = test.signal == SIGINT ? u"SIGINT"_s : u"SIGTERM"_s;
        EXPECT_TRUE(errors.contains(u"interrupted by %1: %2 of 24 photos framed into "_s.arg(signalName)
                                        .arg(written.size())))
            << errors.toStdString();
    }
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString today()
{
    return QDate::currentDate().toString(u"yyyy-MM-dd"_s);
}

// "-o deep/x/link/../real" with the link pointing to another folder: the
// dry run said "would be framed", the real run failed every photo. Both read
// the folder as the system opens it, and write where the dry run says.
TEST(LumoraBatchTest, DryRunAndRealRunDisagreeOnLinkDotDot)
{
    QTemporaryDir dir;
    const QString base = QFileInfo(dir.path()).canonicalFilePath();
    ASSERT_TRUE(QDir(base).mkpath(u"abs/real"_s));
    ASSERT_TRUE(QDir(base).mkpath(u"deep/x"_s));
    ASSERT_TRUE(QFile::link(base + u"/abs/real"_s, base + u"/deep/x/link"_s));
    writeBytes(dir.filePath(u"a.jpg"_s), testing_support::makeJpeg(320, 240));
    const QStringList arguments = {u"--output"_s, u"deep/x/link/../real"_s, u"a.jpg"_s};

    const BatchRun plan = runBatch(QStringList{u"--dry-run"_s} + arguments, base);
    const BatchRun run = runBatch(arguments, base);

    EXPECT_EQ(plan.exitCode, 0) << plan.standardError.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    const QString planned = QJsonDocument::fromJson(plan.standardOutput.toUtf8())[u"output"_s].toString();
    EXPECT_EQ(planned, base + u"/abs/real/"_s + today() + u"-a.jpg"_s);
    EXPECT_TRUE(QFileInfo(planned).isFile()) << run.standardError.toStdString();
    EXPECT_FALSE(QFileInfo::exists(base + u"/deep/x/real"_s));
}

// The output folder is the photos' own: a name the export would give (its
// naming, a number, the date) may be a photo of the same run. Every photo is
// framed and none is replaced, by name or as the same file reached another way.
TEST(LumoraBatchTest, AnExportNeverReplacesAPhotoOfItsOwnRun)
{
    struct Case {
        const char *name;
        QStringList photos;    // made in the folder "photos"
        QStringList arguments; // before the paths; the output folder is added
        QStringList paths;     // relative to the test's folder
        QString output;        // relative to the test's folder
    };
    const QString dated = today() + u"-a.jpg"_s;
    const Case cases[] = {
        {"numbered names, files given",
         {u"a.jpg"_s, u"a-1.jpg"_s},
         {u"--naming"_s, u"filename_no"_s},
         {u"photos/a.jpg"_s, u"photos/a-1.jpg"_s},
         u"photos"_s},
        {"numbered names, folder given",
         {u"a.jpg"_s, u"a-2.jpg"_s},
         {u"--naming"_s, u"filename_no"_s},
         {u"photos"_s},
         u"photos"_s},
        {"dated names", {u"a.jpg"_s, dated}, {}, {u"photos"_s}, u"photos"_s},
        {"dated names, other letter case", {u"A.JPG"_s, today() + u"-a.jpg"_s}, {}, {u"photos"_s}, u"photos"_s},
        {"output through a link to the folder",
         {u"a.jpg"_s, u"a-2.jpg"_s},
         {u"--naming"_s, u"filename_no"_s},
         {u"photos"_s},
         u"link"_s},
        {"photo given through a link",
         {u"a.jpg"_s, u"a-1.jpg"_s},
         {u"--naming"_s, u"filename_no"_s},
         {u"link/a.jpg"_s, u"link/a-1.jpg"_s},
         u"photos"_s},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        QTemporaryDir dir;
        QDir(dir.path()).mkdir(u"photos"_s);
        ASSERT_TRUE(QFile::link(u"photos"_s, dir.filePath(u"link"_s)));
        QHash<QString, QByteArray> originals;
        int width = 320;
        for (const QString &photo : test.photos) {
            writeBytes(dir.filePath(u"photos/"_s + photo), testing_support::makeJpeg(width, 240));
            originals.insert(photo, contentOf(dir.filePath(u"photos/"_s + photo)));
            width += 16;
        }

        const BatchRun run =
            runBatch(test.arguments + QStringList{u"--output"_s, test.output} + test.paths, dir.path());

        EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        for (auto original = originals.begin(); original != originals.end(); ++original)
            EXPECT_EQ(contentOf(dir.filePath(u"photos/"_s + original.key())), original.value())
                << original.key().toStdString() << " was replaced";
        EXPECT_EQ(QDir(dir.filePath(u"photos"_s)).entryList(QDir::Files).size(), 2 * test.photos.size())
            << QDir(dir.filePath(u"photos"_s)).entryList(QDir::Files).join(u' ').toStdString();
        EXPECT_TRUE(run.standardError.contains(u"written as "_s)) << run.standardError.toStdString();
    }
}

// A name in the output folder that is a symbolic link (to a file outside,
// or to nothing) is not a framed file of this program's: it is kept as it
// is, its target never written, and the photo takes the next free name.
TEST(LumoraBatchTest, ALinkInTheOutputFolderIsKeptNotWrittenThrough)
{
    for (const bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "dangling link" : "link to a file");
        QTemporaryDir dir;
        QDir(dir.path()).mkdir(u"out"_s);
        writeBytes(dir.filePath(u"a.jpg"_s), testing_support::makeJpeg(320, 240));
        QFile victim(dir.filePath(u"victim.txt"_s));
        if (!dangling) {
            ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
            victim.write("the user's notes");
            victim.close();
        }
        const QString link = dir.filePath(u"out/"_s + today() + u"-a.jpg"_s);
        ASSERT_TRUE(QFile::link(u"../victim.txt"_s, link));

        const BatchRun run = runBatch({u"--output"_s, dir.filePath(u"out"_s), dir.filePath(u"a.jpg"_s)});

        EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(QImage(dir.filePath(u"out/"_s + today() + u"-a-2.jpg"_s), "JPEG").width(), 320);
        if (dangling)
            EXPECT_FALSE(QFileInfo::exists(victim.fileName()));
        else
            EXPECT_EQ(contentOf(victim.fileName()), "the user's notes");
        EXPECT_EQ(QDir(dir.filePath(u"out"_s)).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
    }
}

// The camera's a.jpg and a-1.jpg in one folder: "--naming filename_no -o ."
// replaced a-1.jpg without a word. A file at an output name that this
// program did not frame (a photo, a link, a FIFO, a folder) is kept; the
// photo takes the next free name, and the run and the dry run say which.
TEST(LumoraBatchTest, AFileThatIsNotTheProgramsOwnIsReplaced)
{
    struct Case {
        const char *what;
        std::function<void(const QString &path)> make; // what stands at the output name a-1.jpg
    };
    const Case cases[] = {
        {"the camera's photo", [](const QString &path) { writeBytes(path, testing_support::makeJpeg(200, 100)); }},
        {"a FIFO", [](const QString &path) { ::mkfifo(QFile::encodeName(path).constData(), 0600); }},
        {"a folder", [](const QString &path) { QDir().mkdir(path); }},
        {"a text file", [](const QString &path) { writeBytes(path, testing_support::Bytes(5, 't')); }},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        QTemporaryDir dir;
        writeBytes(dir.filePath(u"a.jpg"_s), testing_support::makeJpeg(320, 240));
        const QString taken = dir.filePath(u"a-1.jpg"_s);
        test.make(taken);
        // Read only a regular file: opening the FIFO would wait for a writer.
        const auto kept = [&taken] { return QFileInfo(taken).isFile() ? contentOf(taken) : QByteArray("not a file"); };
        const QByteArray before = kept();
        const QStringList arguments = {u"--naming"_s, u"filename_no"_s, u"-o"_s, u"."_s, u"a.jpg"_s};

        const BatchRun plan = runBatch(QStringList{u"--dry-run"_s} + arguments, dir.path());
        const BatchRun run = runBatch(arguments, dir.path());

        EXPECT_EQ(plan.exitCode, 0) << plan.standardError.toStdString();
        EXPECT_TRUE(plan.standardOutput.contains(u"/a-1-2.jpg\""_s)) << plan.standardOutput.toStdString();
        EXPECT_TRUE(plan.standardError.contains(u"a.jpg: would be written as a-1-2.jpg (a-1.jpg is not a file"_s))
            << plan.standardError.toStdString();
        EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        EXPECT_TRUE(run.standardError.contains(u"a.jpg: written as a-1-2.jpg (a-1.jpg is not a file"_s))
            << run.standardError.toStdString();
        EXPECT_EQ(kept(), before);
        EXPECT_TRUE(QFileInfo::exists(taken));
        EXPECT_EQ(QImage(dir.filePath(u"a-1-2.jpg"_s), "JPEG").width(), 320);
    }
}

// A framed file this program wrote carries its mark (in XMP, or in a comment
// under --metadata none) and is replaced by the next run under the same
// name, whatever the metadata choice: no a-2.jpg piles up. Needs the engine
// to mark what it frames.
TEST(LumoraBatchTest, AFramedFileOfTheProgramsOwnIsReplacedByTheNextRun)
{
    for (const QString &metadata : {u"all"_s, u"no-location"_s, u"none"_s}) {
        SCOPED_TRACE(metadata.toStdString());
        for (const QStringList &extra : {QStringList{}, QStringList{u"--reencode"_s}}) {
            QTemporaryDir dir;
            writeBytes(dir.filePath(u"a.jpg"_s), testing_support::makeJpeg(320, 240, {{"exif-ifd0-Make", "Canon"}}));
            const QStringList arguments =
                extra + QStringList{u"--metadata"_s, metadata, u"--naming"_s, u"filename_no"_s, u"-o"_s, u"out"_s,
                                    u"a.jpg"_s};

            const BatchRun first = runBatch(arguments, dir.path());
            const BatchRun second = runBatch(arguments, dir.path());

            EXPECT_EQ(first.exitCode, 0) << first.standardError.toStdString();
            EXPECT_EQ(second.exitCode, 0) << second.standardError.toStdString();
            EXPECT_FALSE(second.standardError.contains(u"written as"_s)) << second.standardError.toStdString();
            EXPECT_EQ(QDir(dir.filePath(u"out"_s)).entryList(QDir::Files), QStringList{u"a-1.jpg"_s});
        }
    }
}

// What stops the real run before it writes (a name too long for the file
// system once the date is put before it, an output folder that cannot be
// made), the dry run finds too, with the same exit status.
TEST(LumoraBatchTest, TheDryRunPromisesOnlyWhatTheRealRunCanDo)
{
    struct Case {
        const char *name;
        QString photo;  // in the folder "photos"
        QString output; // relative to the test's folder
        int status;     // of both runs
    };
    const Case cases[] = {
        {"writable", u"a.jpg"_s, u"out"_s, 0},
        {"name too long with the date", QString(246, u'b') + u".jpg"_s, u"out"_s, 1},
        {"name fits with the date", QString(240, u'c') + u".jpg"_s, u"out"_s, 0},
        {"output below a file", u"a.jpg"_s, u"file.txt/out"_s, 1},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        QTemporaryDir dir;
        QDir(dir.path()).mkdir(u"photos"_s);
        writeBytes(dir.filePath(u"file.txt"_s), testing_support::Bytes(4, 'x'));
        writeBytes(dir.filePath(u"photos/"_s + test.photo), testing_support::makeJpeg(320, 240));
        const QStringList arguments = {u"--output"_s, test.output, u"photos"_s};

        const BatchRun dry = runBatch(QStringList{u"--dry-run"_s} + arguments, dir.path());
        const BatchRun real = runBatch(arguments, dir.path());

        EXPECT_EQ(dry.exitCode, test.status) << dry.standardOutput.toStdString() << dry.standardError.toStdString();
        EXPECT_EQ(real.exitCode, test.status) << real.standardError.toStdString();
        const QJsonObject plan = QJsonDocument::fromJson(dry.standardOutput.toUtf8()).object();
        EXPECT_EQ(plan.contains(u"error"_s), test.status != 0) << dry.standardOutput.toStdString();
    }
}

// The log is appended to only when it is a regular file: a FIFO there never
// blocks a start, a link there is never followed; the lines then go to the
// terminal's error stream, and the program's warnings only once.
TEST(LumoraBatchTest, TheLogIsOpenedOnlyAsARegularFile)
{
    struct Case {
        const char *name;
        std::function<void(const QString &logPath, const QString &victim)> make;
    };
    const Case cases[] = {
        {"FIFO", [](const QString &log, const QString &) { ::mkfifo(QFile::encodeName(log).constData(), 0600); }},
        {"link to a file", [](const QString &log, const QString &victim) { QFile::link(victim, log); }},
        {"link to a FIFO",
         [](const QString &log, const QString &victim) {
             QFile::remove(victim);
             ::mkfifo(QFile::encodeName(victim).constData(), 0600);
             QFile::link(victim, log);
         }},
    };
    const QString withPosition =
        QString::fromStdString(testing_support::fixturesDir()) + u"/photos/Apple iPhone 4.jpg"_s;
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        QTemporaryDir dir;
        const QString home = dir.filePath(u"data"_s);
        QDir().mkpath(home + u"/lumora-batch"_s);
        const QString victim = dir.filePath(u"victim.txt"_s);
        writeBytes(victim, testing_support::Bytes(3, 'v'));
        test.make(home + u"/lumora-batch/lumora-batch.log"_s, victim);
        writeBytes(dir.filePath(u"a.jpg"_s), testing_support::makeJpeg(320, 240));
        const QHash<QString, QString> environment = {{u"XDG_DATA_HOME"_s, home}};

        const BatchRun help = runBatch({u"--help"_s}, dir.path(), environment);
        const BatchRun run = runBatch({u"--output"_s, u"out"_s, u"a.jpg"_s}, dir.path(), environment);

        EXPECT_EQ(help.exitCode, 0);
        EXPECT_TRUE(help.standardOutput.contains(u"--output"_s));
        EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        if (QFileInfo(victim).isFile()) {
            EXPECT_EQ(contentOf(victim), "vvv");
        }

        // Without a log a warning reaches the terminal once, escaped.
        const BatchRun warned =
            runBatch({u"--dry-run"_s, u"--place"_s, u"--output"_s, u"out"_s, withPosition}, dir.path(),
                     {{u"XDG_DATA_HOME"_s, home}, {u"LUMORA_PLACE_SERVICE"_s, u"ftp://x\x1b[2Jy"_s}});
        EXPECT_EQ(warned.standardError.count(u"LUMORA_PLACE_SERVICE"_s), 1) << warned.standardError.toStdString();
        EXPECT_FALSE(warned.standardError.contains(QChar(u'\x1b'))) << warned.standardError.toStdString();
        EXPECT_TRUE(warned.standardError.contains(u"ftp://x\\x1b[2Jy"_s)) << warned.standardError.toStdString();
    }
}

// A photo's failure line names the file as the user gave it (two folders'
// photos of one name are told apart) and says why in English, without the
// engine's untranslated fragments.
TEST(LumoraBatchTest, FailureLinesNameThePhotoGivenInTheUsersLanguage)
{
    QTemporaryDir dir;
    const testing_support::Bytes heif = testing_support::heifFromJpeg(testing_support::makeJpeg(640, 480));
    for (const QString &card : {u"card1"_s, u"card2"_s}) {
        QDir(dir.path()).mkdir(card);
        writeBytes(dir.filePath(card + u"/t.heic"_s), heif, qsizetype(heif.size()) - 200);
        writeBytes(dir.filePath(card + u"/cut.jpg"_s), testing_support::makeJpeg(320, 240), 600);
    }

    const BatchRun run = runBatch({u"--output"_s, u"out"_s, u"card1"_s, u"card2/"_s}, dir.path());

    EXPECT_EQ(run.exitCode, 1);
    for (const QString &given :
         {u"card1/t.heic: "_s, u"card2//t.heic: "_s, u"card1/cut.jpg: "_s, u"card2//cut.jpg: "_s})
        EXPECT_TRUE(run.standardError.contains(given)) << given.toStdString() << "\n"
                                                       << run.standardError.toStdString();
    EXPECT_FALSE(run.standardError.contains(u"\nt.jpg"_s) || run.standardError.startsWith(u"t.jpg"_s))
        << run.standardError.toStdString();
    for (const QChar character : run.standardError)
        EXPECT_FALSE(character.script() == QChar::Script_Han) << run.standardError.toStdString();
}

// Control characters of a file name (ESC ] 0 ; title BEL sets the terminal's
// title, ESC [ 2 J clears it) are printed escaped on failure and renaming lines.
TEST(LumoraBatchTest, ControlCharactersOfNamesAreEscapedOnTheTerminal)
{
    QTemporaryDir dir;
    const QString name = u"x\x1b]0;pwned\x07\x1b[2J\r.jpg"_s;
    for (const QString &card : {u"card1"_s, u"card2"_s, u"card3"_s})
        QDir(dir.path()).mkdir(card);
    writeBytes(dir.filePath(u"card1/"_s + name), testing_support::makeJpeg(320, 240));
    writeBytes(dir.filePath(u"card2/"_s + name), testing_support::makeJpeg(320, 240));
    writeBytes(dir.filePath(u"card3/"_s + name), testing_support::makeJpeg(320, 240), 300);

    const BatchRun run = runBatch({u"--output"_s, u"out"_s, u"card1"_s, u"card2"_s, u"card3"_s}, dir.path());

    EXPECT_EQ(run.exitCode, 1);
    for (const char16_t control : {u'\x1b', u'\x07', u'\r'})
        EXPECT_FALSE(run.standardError.contains(QChar(control))) << int(control);
    EXPECT_TRUE(run.standardError.contains(u"x\\x1b]0;pwned\\x07\\x1b[2J\\x0d-2.jpg"_s))
        << run.standardError.toStdString();
    EXPECT_TRUE(run.standardError.contains(u"card3/x\\x1b]0;pwned\\x07\\x1b[2J\\x0d.jpg: "_s))
        << run.standardError.toStdString();
}

// A place service that never answers (bounded by LUMORA_PLACE_TIMEOUT) or a
// setting that names no service: the program's warning reaches the terminal,
// the photo whose place could not be looked up is named, and its frame gets
// no place text ("Unknown" would claim the open sea).
TEST(LumoraBatchTest, PlaceLookupFailuresAreShownAndAddNoText)
{
    QTcpServer silent; // accepts (the system does) and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const QString withPosition =
        QString::fromStdString(testing_support::fixturesDir()) + u"/photos/Apple iPhone 4.jpg"_s;
    QTemporaryDir dir;

    const BatchRun run =
        runBatch({u"--dry-run"_s, u"--place"_s, u"--output"_s, dir.filePath(u"out"_s), withPosition}, {},
                 {{u"LUMORA_PLACE_SERVICE"_s, u"http://127.0.0.1:%1"_s.arg(silent.serverPort())},
                  {u"LUMORA_PLACE_TIMEOUT"_s, u"1"_s}});

    // Said once, on the photo's line, as the time limit.
    EXPECT_TRUE(run.standardError.contains(withPosition + u": no place name: no answer within 1 s"_s))
        << run.standardError.toStdString();
    EXPECT_EQ(run.standardError.count(u"no answer within"_s), 1) << run.standardError.toStdString();
    EXPECT_FALSE(run.standardError.contains(u"Operation canceled"_s)) << run.standardError.toStdString();
    const QJsonObject texts = QJsonDocument::fromJson(run.standardOutput.toUtf8())[u"texts"_s].toObject();
    EXPECT_FALSE(texts.toVariantMap().values().contains(u"Unknown"_s)) << run.standardOutput.toStdString();
    EXPECT_EQ(texts.size(), 5) << run.standardOutput.toStdString();

    const BatchRun misnamed =
        runBatch({u"--dry-run"_s, u"--place"_s, u"--output"_s, dir.filePath(u"out"_s), withPosition}, {},
                 {{u"LUMORA_PLACE_SERVICE"_s, u"ftp://places.example"_s}});
    EXPECT_EQ(misnamed.exitCode, 0);
    EXPECT_TRUE(misnamed.standardError.contains(u"warning: LUMORA_PLACE_SERVICE=\"ftp://places.example\""_s))
        << misnamed.standardError.toStdString();
}

// --jobs beyond four per core only holds more photos in memory: it is capped,
// the run says so, and --help names the cap.
TEST(LumoraBatchTest, JobsAreCappedAtFourPerCore)
{
    QTemporaryDir dir;
    for (int index = 0; index < 6; ++index)
        writeBytes(dir.filePath(u"p%1.jpg"_s.arg(index)), testing_support::makeJpeg(64, 48));

    const BatchRun run = runBatch({u"--jobs"_s, u"100000"_s, u"--output"_s, dir.filePath(u"out"_s), dir.path()});

    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    const int cap = 4 * QThread::idealThreadCount();
    EXPECT_TRUE(run.standardError.contains(u"--jobs 100000 is more than 4 per core: %1 used"_s.arg(cap)))
        << run.standardError.toStdString();
    EXPECT_TRUE(runBatch({u"--help"_s}).standardOutput.simplified().contains(u"at most 4 per core"_s));
}

TEST(LumoraBatchTest, MetadataChoiceAndVersionOptions)
{
    QTemporaryDir dir;
    writeBytes(dir.filePath(u"a.jpg"_s), testing_support::makeJpeg(64, 48));
    const QString photo = dir.filePath(u"a.jpg"_s);
    for (const QString &choice : {u"all"_s, u"no-location"_s, u"none"_s})
        EXPECT_EQ(runBatch({u"--metadata"_s, choice, u"--output"_s, dir.filePath(u"out"_s), photo}).exitCode, 0)
            << choice.toStdString();
    const BatchRun wrong = runBatch({u"--metadata"_s, u"some"_s, u"--output"_s, dir.filePath(u"out"_s), photo});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_TRUE(wrong.standardError.contains(u"--metadata needs all, no-location or none"_s));
    const QString help = runBatch({u"--help"_s}).standardOutput.simplified();
    for (const QString &expected : {u"--metadata"_s, u"no-location"_s, u"colour profile"_s})
        EXPECT_TRUE(help.contains(expected)) << expected.toStdString();

    const BatchRun version = runBatch({u"--version"_s});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.standardOutput, u"lumora-batch " LUMORA_VERSION "\n"_s);
}

TEST(LumoraBatchTest, ShortFormsOfOutputAndJobs)
{
    QTemporaryDir dir;
    writeBytes(dir.filePath(u"a.jpg"_s), testing_support::makeJpeg(64, 48));
    const BatchRun run = runBatch({u"-j"_s, u"1"_s, u"-o"_s, dir.filePath(u"out"_s), dir.filePath(u"a.jpg"_s)});
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    EXPECT_EQ(QDir(dir.filePath(u"out"_s)).entryList(QDir::Files).size(), 1);
    const QString help = runBatch({u"--help"_s}).standardOutput;
    EXPECT_TRUE(help.contains(u"-o, --output <DIR>"_s)) << help.toStdString();
    EXPECT_TRUE(help.contains(u"-j, --jobs <N>"_s)) << help.toStdString();
}

} // namespace

namespace {

// An Exif APP1 payload, little- or big-endian, whose IFD0 holds one
// Orientation entry of the given type, count and value bytes (none when
// type is 0), and whose IFD1 (the thumbnail's) holds orientation
// thumbnailOrientation when it is not 0.
QByteArray exifWithOrientationEntry(bool littleEndian, int type, int count, const QByteArray &value,
                                    int thumbnailOrientation = 0)
{
    QByteArray tiff;
    auto put16 = [&](int v) {
        littleEndian ? tiff.append(char(v & 0xFF)).append(char(v >> 8 & 0xFF))
                     : tiff.append(char(v >> 8 & 0xFF)).append(char(v & 0xFF));
    };
    auto put32 = [&](quint32 v) {
        littleEndian ? (put16(int(v & 0xFFFF)), put16(int(v >> 16))) : (put16(int(v >> 16)), put16(int(v & 0xFFFF)));
    };
    tiff.append(littleEndian ? "II" : "MM");
    put16(42);
    put32(8);
    const int entries = type == 0 ? 0 : 1;
    const quint32 ifd1 = thumbnailOrientation ? quint32(8 + 2 + 12 * entries + 4) : 0;
    const quint32 outside = 8 + 2 + 12 * entries + 4 + (thumbnailOrientation ? 2 + 12 + 4 : 0);
    put16(entries);
    if (type != 0) {
        put16(0x0112), put16(type), put32(quint32(count));
        if (value.size() <= 4) {
            tiff.append(value.leftJustified(4, '\0', true));
        } else {
            put32(outside);
        }
    }
    put32(ifd1);
    if (thumbnailOrientation) {
        put16(1);
        put16(0x0112), put16(3), put32(1), put16(thumbnailOrientation), put16(0);
        put32(0);
    }
    if (value.size() > 4)
        tiff.append(value);
    return QByteArray("Exif\0\0", 6) + tiff;
}

QByteArray withApp1(const testing_support::Bytes &jpeg, const QByteArray &payload)
{
    QByteArray out("\xFF\xD8", 2);
    out.append(char(0xFF)).append(char(0xE1));
    out.append(char((payload.size() + 2) >> 8)).append(char((payload.size() + 2) & 0xFF));
    out.append(payload);
    out.append(reinterpret_cast<const char *>(jpeg.data()) + 2, qsizetype(jpeg.size()) - 2);
    return out;
}

QByteArray bigEndian16(int v) { return QByteArray(1, char(v >> 8)) + QByteArray(1, char(v & 0xFF)); }
QByteArray littleEndian16(int v) { return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char(v >> 8)); }

} // namespace

// However the photo's EXIF states its orientation, the layout and the engine
// read it alike: the frame the dry run announces is the frame written, the
// whole photo inside it, on the lossless path and when re-encoding.
TEST(LumoraBatchTest, TheLayoutAndTheEngineReadOneOrientation)
{
    const testing_support::Bytes stored = testing_support::makeJpeg(64, 48);
    struct Case {
        const char *name;
        QByteArray exif;
        bool turned; // sides swapped upright
    };
    const QByteArray long6le = littleEndian16(6) + littleEndian16(0), long6be = bigEndian16(0) + bigEndian16(6);
    const Case cases[] = {
        {"SHORT", exifWithOrientationEntry(true, 3, 1, littleEndian16(6)), true},
        {"LONG, little-endian", exifWithOrientationEntry(true, 4, 1, long6le), true},
        {"LONG, big-endian", exifWithOrientationEntry(false, 4, 1, long6be), true},
        {"ASCII", exifWithOrientationEntry(true, 2, 2, QByteArray("6\0", 2)), true},
        {"RATIONAL", exifWithOrientationEntry(false, 5, 1, bigEndian16(0) + bigEndian16(6) + bigEndian16(0) +
                                                               bigEndian16(1)), true},
        {"SHORT with a count of 2", exifWithOrientationEntry(true, 3, 2, littleEndian16(8) + littleEndian16(1)), true},
        {"only in IFD1", exifWithOrientationEntry(true, 0, 0, {}, 6), false},
        {"1 in IFD0, 6 in IFD1", exifWithOrientationEntry(true, 3, 1, littleEndian16(1), 6), false},
        {"out of range", exifWithOrientationEntry(true, 3, 1, littleEndian16(9)), false},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString photo = dir.filePath(u"photo.jpg"_s);
        {
            QFile file(photo);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(withApp1(stored, c.exif));
        }
        for (const bool reencode : {false, true}) {
            SCOPED_TRACE(reencode ? "re-encoded" : "lossless");
            const QString out = dir.filePath(reencode ? u"reencoded"_s : u"lossless"_s);
            QStringList arguments{u"--naming"_s, u"filename_no"_s, u"--output"_s, out, photo};
            if (reencode)
                arguments.prepend(u"--reencode"_s);
            const BatchRun plan = runBatch(QStringList{u"--dry-run"_s} + arguments);
            ASSERT_EQ(plan.exitCode, 0) << plan.standardError.toStdString() << plan.standardOutput.toStdString();
            const QJsonObject planned = QJsonDocument::fromJson(plan.standardOutput.trimmed().toUtf8()).object();
            EXPECT_EQ(planned[u"width"_s].toInt(), c.turned ? 48 : 64);
            if (!reencode) {
                EXPECT_EQ(planned[u"path"_s].toString(), c.turned ? u"lossless-turned"_s : u"lossless"_s);
            }

            const BatchRun run = runBatch(arguments);
            ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
            const QFileInfoList written = QDir(out).entryInfoList(QDir::Files);
            ASSERT_EQ(written.size(), 1);
            const QImage framed(written.first().filePath());
            EXPECT_EQ(framed.width(), planned[u"width"_s].toInt());
            EXPECT_EQ(framed.height(), planned[u"height"_s].toInt());
            // The photo's last row lies above the band, not cut off by it.
            const int photoHeight = c.turned ? 64 : 48;
            EXPECT_LT(qGray(framed.pixel(framed.width() / 2, photoHeight - 2)), 240);
            QDir(out).removeRecursively();
        }
    }
}

// A long strip of a photo asks for a frame beyond the engine's limit: it is
// refused with that reason before anything is drawn, in the dry run and the
// run, without the gigabytes its band's layer would take.
TEST(LumoraBatchTest, AFrameBeyondTheEnginesLimitIsRefusedBeforeItsBandIsDrawn)
{
    QTemporaryDir dir;
    const QString photo = dir.filePath(u"strip.jpg"_s);
    writeBytes(photo, testing_support::makeJpeg(65500, 16, {{"exif-ifd0-Make", "Canon"}, {"exif-ifd0-Model", "EOS"}}));
    const QString out = dir.filePath(u"out"_s);
    const BatchRun plan = runBatch({u"--dry-run"_s, u"--output"_s, out, photo});
    EXPECT_EQ(plan.exitCode, 1);
    EXPECT_TRUE(plan.standardOutput.contains(u"exceeds the limit"_s)) << plan.standardOutput.toStdString();
    const BatchRun run = runBatch({u"--output"_s, out, photo});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.standardError.contains(u"exceeds the limit"_s)) << run.standardError.toStdString();
    rusage children{};
    ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &children), 0);
    if (kPeaksAreTheProgramsOwn) {
        EXPECT_LT(qint64(children.ru_maxrss) * 1024, qint64(400) << 20)
            << "peak of " << children.ru_maxrss / 1024 << " MB";
    }
}

namespace {

// The texts a dry run plans for one photo with options.
QJsonObject plannedTexts(const QStringList &options, const QString &photo, const QString &out)
{
    const BatchRun plan = runBatch(options + QStringList{u"--dry-run"_s, u"--output"_s, out, photo});
    EXPECT_EQ(plan.exitCode, 0) << plan.standardError.toStdString();
    const QStringList lines = plan.standardOutput.split(u'\n', Qt::SkipEmptyParts);
    return lines.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(lines[0].toUtf8())[u"texts"_s].toObject();
}

} // namespace

TEST(LumoraBatchTest, FocalLengthAndDateFormatOptions)
{
    QTemporaryDir dir;
    const QString photo = dir.filePath(u"phone.jpg"_s);
    // An iPhone 6's exposure values, its 35 mm equivalent and its date.
    writeBytes(photo, testing_support::makeJpeg(640, 480,
                                                {{"exif-ifd0-Make", "Apple"},
                                                 {"exif-ifd0-Model", "iPhone 6"},
                                                 {"exif-ifd2-FocalLength", "83/20"},
                                                 {"exif-ifd2-FocalLengthIn35mmFilm", "29"},
                                                 {"exif-ifd2-FNumber", "11/5"},
                                                 {"exif-ifd2-ExposureTime", "1/40"},
                                                 {"exif-ifd2-DateTimeOriginal", "2014:09:16 14:05:12"}}));
    const QString out = dir.filePath(u"out"_s);
    struct Case {
        QStringList options;
        QString rightInfo, date;
    };
    const Case cases[] = {
        {{}, u"4.15mm f/2.2 1/40s"_s, u"2014-09-16 14:05:12"_s},
        {{u"--focal-length"_s, u"recorded"_s, u"--date-format"_s, u"standard"_s}, u"4.15mm f/2.2 1/40s"_s,
         u"2014-09-16 14:05:12"_s},
        {{u"--focal-length"_s, u"equivalent"_s, u"--date-format"_s, u"iso"_s}, u"29mm f/2.2 1/40s"_s,
         u"2014-09-16 14:05"_s},
        {{u"--focal-length"_s, u"both"_s, u"--date-format"_s, u"day-first"_s}, u"4.15mm (29mm) f/2.2 1/40s"_s,
         u"16.09.2014 14:05"_s},
        {{u"--date-format"_s, u"written-month"_s}, u"4.15mm f/2.2 1/40s"_s, u"16 Sep 2014 14:05"_s},
        {{u"--date-format"_s, u"date-only"_s}, u"4.15mm f/2.2 1/40s"_s, u"2014-09-16"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options.join(u' ').toStdString());
        const QJsonObject texts = plannedTexts(c.options, photo, out);
        EXPECT_EQ(texts[u"rightInfo"_s].toString(), c.rightInfo);
        EXPECT_EQ(texts[u"shootDateTime"_s].toString(), c.date);
    }
    for (const QStringList &wrong : {QStringList{u"--focal-length"_s, u"35mm"_s}, {u"--focal-length"_s, u""_s},
                                     QStringList{u"--date-format"_s, u"us"_s}, {u"--date-format"_s}}) {
        const BatchRun run = runBatch(wrong + QStringList{u"--output"_s, out, photo});
        EXPECT_EQ(run.exitCode, 2) << wrong.join(u' ').toStdString();
        EXPECT_TRUE(run.standardError.contains(wrong[0])) << run.standardError.toStdString();
    }
    QProcess help;
    help.start(QStringLiteral(LUMORA_BATCH_PROGRAM), {u"--help"_s});
    help.waitForFinished(30'000);
    const QString text = QString::fromUtf8(help.readAllStandardOutput());
    for (const QString &mention : {u"EASTMAN KODAK COMPANY"_s, u"--focal-length"_s, u"FocalLengthIn35mmFilm"_s,
                                   u"--date-format"_s, u"written-month"_s, u"time zone"_s})
        EXPECT_TRUE(text.contains(mention)) << mention.toStdString();
}

namespace {

// Where the photographer's gear is kept: the desktop program's
// application-data folder (under the test's XDG_DATA_HOME).
QString gearFilePath()
{
    return dataHome().filePath(u"Lumora/my_gear.json"_s);
}

void writeGearFile(const QByteArray &json)
{
    QDir().mkpath(QFileInfo(gearFilePath()).path());
    QFile file(gearFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(json);
}

// A D40 photo that records no lens.
QString writeD40(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(u"d40.jpg"_s);
    writeBytes(path, testing_support::makeJpeg(640, 480,
                                               {{"exif-ifd0-Make", "NIKON CORPORATION"},
                                                {"exif-ifd0-Model", "NIKON D40"},
                                                {"exif-ifd2-FocalLength", "18/1"},
                                                {"exif-ifd2-FNumber", "35/10"}}));
    return path;
}

// The frame's texts a dry run plans for photo, and the run's standard error.
std::pair<QJsonObject, QString> gearRun(const QTemporaryDir &dir, const QString &photo)
{
    const BatchRun run = runBatch({u"--dry-run"_s, u"--output"_s, dir.filePath(u"out"_s), photo});
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    const QStringList lines = run.standardOutput.split(u'\n', Qt::SkipEmptyParts);
    return {lines.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(lines[0].toUtf8())[u"texts"_s].toObject(),
            run.standardError};
}

} // namespace

// The gear the desktop program keeps renames the camera and names the
// manual lens in lumora-batch's frames too, at every start.
TEST(LumoraBatchTest, GearFileRenamesTheCameraAndNamesAManualLens)
{
    QTemporaryDir dir;
    const QString photo = writeD40(dir);
    writeGearFile(R"({"version": 1,
        "cameras": [{"maker": "NIKON CORPORATION", "model": "NIKON D40", "name": "D40 Ti"}],
        "lenses": [{"cameraMaker": "NIKON CORPORATION", "cameraModel": "NIKON D40", "name": "Helios 44-2",
                    "focalLength": "58", "fNumber": "2"}]})");

    const auto [texts, errors] = gearRun(dir, photo);
    QFile::remove(gearFilePath());

    EXPECT_EQ(texts[u"cameraModel"_s].toString(), u"D40 Ti"_s);
    EXPECT_EQ(texts[u"lensModel"_s].toString(), u"Helios 44-2"_s);
    EXPECT_TRUE(texts[u"rightInfo"_s].toString().startsWith(u"58mm f/2"_s)) << texts[u"rightInfo"_s].toString().toStdString();
    EXPECT_FALSE(errors.contains(u"gear"_s)) << errors.toStdString();
    // Without the file, the recorded names again.
    EXPECT_EQ(gearRun(dir, photo).first[u"cameraModel"_s].toString(), u"NIKON D40"_s);
}

// A gear file that cannot be read: one line on standard error, and the run
// frames with the photos' own data.
TEST(LumoraBatchTest, UnreadableGearFileIsOneWarningAndTheRunGoesOn)
{
    QByteArray manyEntries = R"({"version":1,"lenses":[{})";
    for (int i = 1; i < 100'000; ++i)
        manyEntries += ",{}";
    manyEntries += "]}";
    const struct {
        const char *name;
        std::function<void()> make;
        const char *reason;
    } cases[] = {
        {"not JSON", [] { writeGearFile("my cameras: a D40"); }, "not JSON"},
        {"wrong types", [] { writeGearFile(R"({"version":1,"cameras":[{"model":["NIKON D40"]}]})"); },
         "\"model\" is not a text"},
        {"100,000 entries", [&] { writeGearFile(manyEntries); }, "more than the 1000"},
        {"huge string",
         [] { writeGearFile(R"({"version":1,"cameras":[{"model":")" + QByteArray(100'000, 'D') + R"("}]})"); },
         "longer than 200"},
        {"a FIFO",
         [] {
             QDir().mkpath(QFileInfo(gearFilePath()).path());
             ::mkfifo(QFile::encodeName(gearFilePath()).constData(), 0600);
         },
         "FIFO"},
        {"a folder", [] { QDir().mkpath(gearFilePath()); }, "folder"},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        QTemporaryDir dir;
        const QString photo = writeD40(dir);
        test.make();

        const auto [texts, errors] = gearRun(dir, photo);
        QFile::remove(gearFilePath());
        QDir().rmdir(gearFilePath());

        EXPECT_EQ(texts[u"cameraModel"_s].toString(), u"NIKON D40"_s);
        const QStringList lines = errors.split(u'\n').filter(u"gear file"_s);
        ASSERT_EQ(lines.size(), 1) << errors.toStdString();
        EXPECT_TRUE(lines[0].contains(gearFilePath())) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(QString::fromUtf8(test.reason))) << lines[0].toStdString();
    }
}

TEST(LumoraBatchTest, ADateWithItsTimeZoneIsShownInThePhotosOwnTimeWhateverTheComputersZone)
{
    // The thermal camera recorded 2021-05-16 12:27:36.107 at -07:00.
    const QString photo = QString::fromStdString(testing_support::fixturesDir()) + u"/photos/FLIR iPhone device.jpg"_s;
    QTemporaryDir dir;
    for (const QString &zone : {u"Asia/Tokyo"_s, u"UTC"_s, u"Europe/Berlin"_s}) {
        SCOPED_TRACE(zone.toStdString());
        const BatchRun plan = runBatch({u"--dry-run"_s, u"--date-format"_s, u"iso"_s, u"--output"_s,
                                        dir.filePath(u"out"_s), photo},
                                       {}, {{u"TZ"_s, zone}});
        const QStringList lines = plan.standardOutput.split(u'\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty()) << plan.standardError.toStdString();
        EXPECT_EQ(QJsonDocument::fromJson(lines[0].toUtf8())[u"texts"_s][u"shootDateTime"_s].toString(),
                  u"2021-05-16 12:27"_s);
    }
}

// The help says where the gear file is.
TEST(LumoraBatchTest, HelpSaysWhereTheGearFileIs)
{
    QProcess help;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_DATA_HOME"_s, dataHome().path());
    help.setProcessEnvironment(environment);
    help.start(QStringLiteral(LUMORA_BATCH_PROGRAM), {u"--help"_s});
    ASSERT_TRUE(help.waitForFinished(30'000));
    const QString text = QString::fromUtf8(help.readAllStandardOutput()).simplified();
    EXPECT_TRUE(text.contains(gearFilePath())) << text.toStdString();
    EXPECT_TRUE(text.contains(u"My Gear"_s)) << text.toStdString();
}

// ---------------------------------------------------------------- templates as files

namespace {

// The three classic templates write the same files as before they became
// template files (the white border's rounding to whole blocks apart): camera
// photos, each classic case run once, compared with the recorded digests.
TEST(LumoraBatchTemplatesTest, TheClassicTemplatesWriteTheFilesTheyWroteBefore)
{
    QFile table(QStringLiteral(LUMORA_TEST_DATA_DIR "/classic_frame_digests.tsv"));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly | QIODevice::Text));
    // case -> its options and, per photo, the digest.
    QMap<QString, QPair<QString, QMap<QString, QString>>> cases;
    for (const QByteArray &line : table.readAll().split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QStringList fields = QString::fromUtf8(line).split(u'\t');
        ASSERT_EQ(fields.size(), 4) << line.toStdString();
        cases[fields[0]].first = fields[1];
        cases[fields[0]].second[fields[2]] = fields[3];
    }
    ASSERT_GE(cases.size(), 10);
    const QString photos = QStringLiteral(LUMORA_FIXTURES_DIR "/photos/");
    for (auto it = cases.cbegin(); it != cases.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        QTemporaryDir out;
        QStringList arguments = it->first.split(u' ', Qt::SkipEmptyParts);
        arguments << u"--naming"_s << u"filename_no"_s << u"-o"_s << out.path();
        for (const QString &photo : it->second.keys()) {
            if (!QFile::exists(photos + photo))
                GTEST_SKIP() << "fixture missing: " << photo.toStdString();
            arguments << photos + photo;
        }
        const BatchRun run = runBatch(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        for (auto photo = it->second.cbegin(); photo != it->second.cend(); ++photo) {
            const QString stem = QFileInfo(photo.key()).completeBaseName();
            const QStringList written = QDir(out.path()).entryList({stem + u"-*.jpg"_s}, QDir::Files);
            ASSERT_EQ(written.size(), 1) << stem.toStdString();
            QFile file(QDir(out.path()).filePath(written.first()));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex()),
                      photo.value())
                << photo.key().toStdString();
        }
    }
}

QJsonObject bandTemplateFile()
{
    QFile file(QStringLiteral(LUMORA_SOURCE_TEMPLATES "/band.json"));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

// --list-templates and --help are written from the templates themselves, and
// --template takes a built-in's name, its key or a template file.
TEST(LumoraBatchTemplatesTest, TemplatesAreNamedListedAndReadFromFiles)
{
    const BatchRun list = runBatch({u"--list-templates"_s});
    ASSERT_EQ(list.exitCode, 0);
    const QStringList lines = list.standardOutput.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 10);
    EXPECT_TRUE(lines[0].startsWith(u"band\ttemplateBottomNormal\t"_s)) << lines[0].toStdString();
    const BatchRun help = runBatch({u"--help"_s});
    for (const QString &line : lines)
        EXPECT_TRUE(help.standardOutput.contains(line.section(u'\t', 0, 0))) << line.toStdString();

    const QString photo = QStringLiteral(LUMORA_FIXTURES_DIR "/photos/Nikon D5000.jpg");
    if (!QFile::exists(photo))
        GTEST_SKIP() << "fixture missing";
    QTemporaryDir dir;
    const auto dryRun = [&](const QString &chosen) {
        const BatchRun run = runBatch({u"--dry-run"_s, u"--template"_s, chosen, u"-o"_s, dir.path(), photo});
        EXPECT_EQ(run.exitCode, 0) << chosen.toStdString() << ": " << run.standardError.toStdString();
        return QJsonDocument::fromJson(run.standardOutput.toUtf8()).object();
    };
    EXPECT_EQ(dryRun(u"border"_s), dryRun(u"templateAroundBoder"_s));
    EXPECT_TRUE(dryRun(u"overlay"_s).value(u"path"_s).toString().startsWith(u"reencode"_s));

    // A template file: the band's, renamed and with a key the reader does not know.
    QJsonObject own = bandTemplateFile();
    ASSERT_FALSE(own.isEmpty());
    own[u"key"_s] = u"myBand"_s;
    own[u"name"_s] = u"my-band"_s;
    own[u"sparkle"_s] = true;
    const QString file = dir.filePath(u"my band.json"_s);
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QJsonDocument(own).toJson());
    }
    const BatchRun run = runBatch({u"--template"_s, file, u"--naming"_s, u"filename_no"_s, u"-o"_s, dir.path(), photo});
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    EXPECT_TRUE(run.standardError.contains(u"sparkle"_s)) << "the unknown key is warned about";

    // Not a template, a missing file, an unknown name: usage errors that say so.
    QFile broken(dir.filePath(u"broken.json"_s));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{\"lumoraFrameTemplate\": 1, \"key\": 3}");
    broken.close();
    for (const auto &[chosen, says] : {std::pair{broken.fileName(), u"not a template"_s},
                                       std::pair{dir.filePath(u"none.json"_s), u"cannot be read"_s},
                                       std::pair{u"sparkly"_s, u"unknown template"_s}}) {
        const BatchRun refused = runBatch({u"--template"_s, chosen, u"-o"_s, dir.path(), photo});
        EXPECT_EQ(refused.exitCode, 2) << chosen.toStdString();
        EXPECT_TRUE(refused.standardError.contains(says)) << refused.standardError.toStdString();
    }
}

} // namespace
