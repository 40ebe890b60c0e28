// Reading user-named files: only regular files, capped, never blocking; whole
// writes; images decoded only in the format the caller expects, and encoded
// as PNG without loss at either compression.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "test_images.h"
#include "utils/file_access.h"
#include "utils/image_decoding.h"
#include "utils/image_encoding.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray toByteArray(const testing_support::Bytes &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

TEST(FileAccessTest, OnlyRegularFilesUnderTheCapAreRead)
{
    QTemporaryDir dir;
    const QDir folder(dir.path());
    QFile regular(folder.filePath(u"photo.jpg"_s));
    ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
    regular.write(QByteArray(1000, 'x'));
    regular.close();
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath(u"fifo.jpg"_s)).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(u"/dev/zero"_s, folder.filePath(u"zero.jpg"_s)));
    ASSERT_TRUE(QFile::link(folder.filePath(u"photo.jpg"_s), folder.filePath(u"link.jpg"_s)));
    ASSERT_TRUE(QFile::link(folder.filePath(u"gone.jpg"_s), folder.filePath(u"dangling.jpg"_s)));
    folder.mkdir(u"folder.jpg"_s);

    const struct {
        const char *name;
        qint64 cap;
        const char *error; // empty: read whole
    } cases[] = {
        {"photo.jpg", 1000, ""},
        {"link.jpg", 1000, ""},
        {"photo.jpg", 999, "too large (1000 bytes, at most 999 bytes)"},
        {"fifo.jpg", 1000, "a FIFO"},
        {"zero.jpg", 1000, "a device"},
        {"folder.jpg", 1000, "a folder"},
        {"dangling.jpg", 1000, "a dangling symbolic link"},
        {"missing.jpg", 1000, "No such file or directory"},
    };
    for (const auto &test : cases) {
        QElapsedTimer clock;
        clock.start();
        const FileContent content = readRegularFile(folder.filePath(QString::fromUtf8(test.name)), test.cap);
        EXPECT_LT(clock.elapsed(), 5000) << test.name;
        EXPECT_EQ(content.error, QString::fromUtf8(test.error)) << test.name;
        EXPECT_EQ(content.bytes.size(), content.ok() ? 1000 : 0) << test.name;
    }
}

TEST(FileAccessTest, StampTellsARewrittenFileFromTheSameOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"photo.jpg"_s);
    ASSERT_TRUE(writeWholeFile(path, "first").isEmpty());
    const std::optional<FileStamp> first = regularFileStamp(path);
    ASSERT_TRUE(first);
    EXPECT_EQ(regularFileStamp(path), first);
    EXPECT_EQ(readRegularFile(path, 100).stamp, *first);
    ASSERT_TRUE(writeWholeFile(path, "other").isEmpty());
    EXPECT_NE(regularFileStamp(path), first);
    EXPECT_FALSE(regularFileStamp(dir.path()));
}

TEST(FileAccessTest, AFailedWriteSaysWhyAndLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"kept.jpg"_s);
    ASSERT_TRUE(writeWholeFile(path, "old").isEmpty());
    EXPECT_FALSE(writeWholeFile(dir.filePath(u"no/such/folder/x.jpg"_s), "new").isEmpty());
    EXPECT_EQ(readRegularFile(path, 100).bytes, "old");
}

// A file that appears at an export's name after the name was chosen (the
// camera's own a-1.jpg copied in during the run) is kept: the check that a
// file there may be replaced is made again as the file lands.
TEST(FileAccessTest, AFileThatAppearsAtTheNameDuringTheExportIsReplaced)
{
    QTemporaryDir dir;
    const auto onlyMarked = [](const QString &path) { return path.endsWith(u"marked.jpg"_s); };
    const struct {
        const char *name;
        bool present;
        bool written;
    } cases[] = {{"free.jpg", false, true}, {"camera.jpg", true, false}, {"marked.jpg", true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        if (c.present)
            ASSERT_TRUE(writeWholeFile(path, "there before").isEmpty());
        const QString error = writeWholeFile(path, "framed", onlyMarked);
        EXPECT_EQ(error.isEmpty(), c.written) << error.toStdString();
        EXPECT_EQ(readRegularFile(path, 100).bytes, c.written ? "framed" : "there before");
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3) << "no temporary file is left";
}

// An export into a folder where its name is a symbolic link (planted, or
// left over) replaces the link with the file; the link's target, wherever it
// is, stays as it was, and no temporary file is left behind.
TEST(FileAccessTest, AWriteReplacesASymbolicLinkNeverItsTarget)
{
    QTemporaryDir dir;
    const QDir folder(dir.path());
    folder.mkdir(u"out"_s);
    const QString victim = folder.filePath(u"victim.txt"_s);
    ASSERT_TRUE(writeWholeFile(victim, "keep me").isEmpty());
    const struct {
        const char *name;
        QString target;
    } cases[] = {
        {"link.jpg", victim},
        {"dangling.jpg", folder.filePath(u"nowhere.txt"_s)},
        {"relative.jpg", u"../victim.txt"_s},
    };
    for (const auto &test : cases) {
        const QString path = folder.filePath(u"out/"_s + QString::fromUtf8(test.name));
        ASSERT_TRUE(QFile::link(test.target, path)) << test.name;
        EXPECT_TRUE(writeWholeFile(path, "framed").isEmpty()) << test.name;
        EXPECT_FALSE(QFileInfo(path).isSymLink()) << test.name;
        EXPECT_EQ(readRegularFile(path, 100).bytes, "framed") << test.name;
    }
    EXPECT_EQ(readRegularFile(victim, 100).bytes, "keep me");
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(u"nowhere.txt"_s)));
    EXPECT_EQ(QDir(folder.filePath(u"out"_s)).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

TEST(FileAccessTest, WhatStopsAWriteIsFoundBeforeWriting)
{
    QTemporaryDir dir;
    const QDir folder(dir.path());
    ASSERT_TRUE(writeWholeFile(folder.filePath(u"file.txt"_s), "x").isEmpty());
    // What stands at the name itself: a folder is never replaced by the file.
    ASSERT_TRUE(folder.mkdir(u"taken.jpg"_s));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath(u"pipe.jpg"_s)).constData(), 0600), 0);
    const QString longName = QString(252, u'b') + u".jpg"_s; // 256 bytes
    const struct {
        QString path;
        const char *reason; // empty: writable
        bool folderExists;  // the real write can be tried as it is
    } cases[] = {
        {folder.filePath(u"a.jpg"_s), "", true},
        {folder.filePath(u"still/to/make/a.jpg"_s), "", false},
        {folder.filePath(QString(251, u'b') + u".jpg"_s), "", true}, // 255 bytes
        {folder.filePath(longName), "File name too long", true},
        {folder.filePath(u"still/to/make/"_s + longName), "File name too long", false},
        {folder.filePath(u"file.txt/a.jpg"_s), "Not a directory", true},
        {folder.filePath(u"file.txt/deeper/a.jpg"_s), "Not a directory", false},
        {folder.filePath(u"taken.jpg"_s), "Is a directory", true},
        {folder.filePath(u"file.txt"_s), "", true},
        // rename() would replace it, but no photo was meant to replace a FIFO.
        {folder.filePath(u"pipe.jpg"_s), "a FIFO stands at that name", false},
    };
    for (const auto &test : cases) {
        const std::string path = test.path.toStdString();
        EXPECT_EQ(unwritablePathReason(test.path).toStdString(), test.reason) << path;
        if (!*test.reason && test.folderExists) {
            EXPECT_TRUE(writeWholeFile(test.path, "x").isEmpty()) << path;
        }
        // The real write fails with the same reason.
        if (*test.reason && test.folderExists) {
            EXPECT_EQ(writeWholeFile(test.path, "x").toStdString(), test.reason) << path;
        }
    }
    // No temporary file is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

// "-o deep/x/link/../real" with the link pointing elsewhere: the dry run
// checked the folder by name (deep/x/real), the real run wrote through the
// link's target and found nothing there. The folder is read once, as the
// system opens it.
TEST(FileAccessTest, DryRunAndRealRunDisagreeOnLinkDotDot)
{
    QTemporaryDir dir;
    const QString base = QFileInfo(dir.path()).canonicalFilePath();
    ASSERT_TRUE(QDir(base).mkpath(u"elsewhere/real"_s));
    ASSERT_TRUE(QDir(base).mkpath(u"deep/x"_s));
    ASSERT_TRUE(QFile::link(base + u"/elsewhere/real"_s, base + u"/deep/x/link"_s));
    ASSERT_TRUE(QFile::link(u"missing-target"_s, base + u"/deep/dangling"_s));
    struct Case {
        const char *what;
        QString given;
        QString resolved;
    };
    const Case cases[] = {
        {"link then ..", base + u"/deep/x/link/../real"_s, base + u"/elsewhere/real"_s},
        {"link then .. then a folder to make", base + u"/deep/x/link/../new/one"_s, base + u"/elsewhere/new/one"_s},
        {"through the link", base + u"/deep/x/link"_s, base + u"/elsewhere/real"_s},
        {"dots and doubled slashes", base + u"/deep/./x//"_s, base + u"/deep/x"_s},
        {"missing folders, .. by name", base + u"/deep/a/b/../c"_s, base + u"/deep/a/c"_s},
        {"dangling link kept as named", base + u"/deep/dangling/sub"_s, base + u"/deep/dangling/sub"_s},
        {"root", u"/"_s, u"/"_s},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(resolvedFolderPath(test.given), test.resolved);
    }
    // A relative path starts at the working folder.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(base + u"/deep"_s));
    EXPECT_EQ(resolvedFolderPath(u"x/link/../real"_s), base + u"/elsewhere/real"_s);
    QDir::setCurrent(before);
}

TEST(ImageDecodingTest, ContentIsSniffedFromItsFirstBytes)
{
    const struct {
        QByteArray bytes;
        const char *format;
    } cases[] = {
        {toByteArray(testing_support::makeJpeg(8, 8)), "JPEG"},
        {toByteArray(testing_support::makePng(8, 8, true)), "PNG"},
        {toByteArray(testing_support::makeGif(8, 8)), "GIF"},
        {toByteArray(testing_support::makeTiff(8, 8)), "TIFF"},
        {toByteArray(testing_support::makeBmp(8, 8)), "BMP"},
        {QByteArray("RIFF\0\0\0\0WEBPVP8 ", 16), "WebP"},
        {QByteArray("\0\0\0\x18"
                    "ftypheic",
                    12),
         "HEIF"},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "unknown"},
        {"", "unknown"},
    };
    for (const auto &test : cases)
        EXPECT_EQ(sniffImageFormat(test.bytes), QString::fromUtf8(test.format)) << test.format;
}

// An SVG document may name other files (a FIFO blocks the reader for ever):
// bytes that are not of the expected format are never handed to any plugin.
TEST(ImageDecodingTest, AnSvgNamedLikeAPhotoIsNeverParsed)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(u"fifo"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                           "width=\"8\" height=\"8\"><image xlink:href=\"" +
                           fifo.toUtf8() + "\" width=\"8\" height=\"8\"/></svg>";
    for (const ImageFormat format : {ImageFormat::jpeg, ImageFormat::png}) {
        EXPECT_TRUE(decodeImage(svg, format).isNull());
        EXPECT_FALSE(decodedImageSize(svg, format).isValid());
    }
    EXPECT_EQ(decodeImage(toByteArray(testing_support::makeJpeg(8, 6)), ImageFormat::jpeg).size(), QSize(8, 6));
    EXPECT_TRUE(decodeImage(toByteArray(testing_support::makeJpeg(8, 6)), ImageFormat::png).isNull());
}

// The decoder turns a photo as its caller says, never by its own reading of
// the header: a photo whose header says 6 and is turned by the caller's 8
// comes out turned by 8.
TEST(ImageDecodingTest, APhotoIsTurnedAsTheCallerSaysNotAsQtReadsIt)
{
    const QByteArray jpeg = toByteArray(testing_support::makeJpeg(8, 6, {}, 6));
    const struct {
        QImageIOHandler::Transformations turn;
        QSize upright;
    } cases[] = {
        {QImageIOHandler::TransformationNone, QSize(8, 6)},
        {QImageIOHandler::TransformationRotate180, QSize(8, 6)},
        {QImageIOHandler::TransformationRotate90, QSize(6, 8)},
        {QImageIOHandler::TransformationRotate270, QSize(6, 8)},
    };
    const QImage stored = decodeImage(jpeg, ImageFormat::jpeg);
    for (const auto &test : cases) {
        SCOPED_TRACE(int(test.turn));
        EXPECT_EQ(decodedUprightSize(jpeg, ImageFormat::jpeg, test.turn), test.upright);
        const QImage fitted = decodeUprightImageToFit(jpeg, ImageFormat::jpeg, QSize(100, 100), test.turn);
        EXPECT_EQ(fitted, turnedUpright(stored, test.turn));
        EXPECT_EQ(decodeUprightRegion(jpeg, ImageFormat::jpeg, QRect(QPoint(0, 0), test.upright), test.upright,
                                      test.turn)
                      .convertToFormat(fitted.format()),
                  fitted);
    }
}

TEST(ImageEncodingTest, PngKeepsEveryPixelAtEitherCompression)
{
    QImage image(7, 5, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setPixel(3, 2, qRgba(200, 40, 10, 255));
    image.setPixel(6, 4, qPremultiply(qRgba(0, 0, 255, 128)));
    for (const PngCompression compression : {PngCompression::standard, PngCompression::fast}) {
        const QByteArray png = encodePng(image, compression);
        EXPECT_EQ(sniffImageFormat(png), u"PNG"_s);
        const QImage decoded = decodeImage(png, ImageFormat::png);
        EXPECT_EQ(decoded.convertToFormat(image.format()), image) << int(compression);
    }
    EXPECT_TRUE(encodePng(QImage()).isEmpty());
}

} // namespace
