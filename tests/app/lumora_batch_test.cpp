// lumora-batch end to end: a folder with good and damaged photos, the exit
// status, the per-photo failure lines, --help and bad options.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "test_images.h"

using namespace Qt::Literals::StringLiterals;

namespace {

struct BatchRun {
    int exitCode = -1;
    QString standardError;
};

BatchRun runBatch(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(LUMORA_BATCH_PROGRAM), arguments);
    process.waitForFinished(120'000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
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

} // namespace
