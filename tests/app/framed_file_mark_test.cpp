// Which file at an output name is a framed file of this program's own, and so
// may be replaced by an export: the mark in its XMP or its comment.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "test_images.h"
#include "utils/photo_files.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds small JPEG files byte by byte and checks which of them isFramedByLumora accepts. A
// generated camera photo is the base; segment wraps a payload as a JPEG segment, xmpPacket makes
// such a payload, and withSegments puts the segments at the head of the photo. The first test
// writes the variants to disk and compares the verdicts; the second asks about links, a FIFO, a
// folder, a missing name and a very long header.
QByteArray cameraJpeg()
{
    const testing_support::Bytes bytes = testing_support::makeJpeg(64, 48, {{"exif-ifd0-Make", "Canon"}});
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

QByteArray segment(unsigned char marker, const QByteArray &payload)
{
    // A JPEG segment's length counts its own two bytes but not the marker, and is stored high byte
    // first: 60000 payload bytes give 60002, written as EA 62. Two bytes hold at most 65535, so a
    // payload may have up to 65533 bytes.
    const qsizetype length = payload.size() + 2;
    return QByteArray("\xFF") + char(marker) + char(length >> 8) + char(length & 0xFF) + payload;
}

QByteArray xmpPacket(const QByteArray &body)
{
    // The identifier is 28 characters and ends with a zero byte, which has to be added by itself
    // because the given length stops before it.
    return QByteArray("http://ns.adobe.com/xap/1.0/", 28) + '\0' + body;
}

const QByteArray kMarkedXmp =
    xmpPacket(R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">)"
              R"(<rdf:Description xmlns:lumora="http://ns.lumora.app/frame/1.0/" lumora:Framed="True"/>)"
              R"(</rdf:RDF></x:xmpmeta>)");

// The camera's JPEG with segments put right after its start of image.
QByteArray withSegments(const QByteArray &segments)
{
    const QByteArray jpeg = cameraJpeg();
    return jpeg.left(2) + segments + jpeg.mid(2);
}

void write(const QString &path, const QByteArray &bytes)
{
    // The file is closed, and its bytes flushed, when it goes out of scope, so the caller can read
    // the path at once. A failed ASSERT leaves this helper, not the test that called it.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The camera's a-1.jpg was replaced by an export of a.jpg: only a file the
// program framed, told by its mark, may be replaced.
TEST(FramedFileMarkTest, AFileThatIsNotTheProgramsOwnIsReplaced)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        bool framed;
    };
    const QByteArray markedComment = segment(0xFE, kFramedMarkComment);
    const QByteArray markedJpeg = withSegments(segment(0xE1, kMarkedXmp));
    // The true cases vary where the mark stands; the false ones keep part of it or put it in the
    // wrong place. Cutting markedJpeg at 60 bytes leaves 2 of start marker, 4 of segment header,
    // 29 of XMP identifier and 25 of the packet's text. For the mark after the scan, the two
    // end-of-image bytes are taken off and put back behind the comment.
    const Case cases[] = {
        {"marked XMP", markedJpeg, true},
        {"marked comment", withSegments(markedComment), true},
        {"marked comment after other segments", withSegments(segment(0xE2, QByteArray(60000, 'p')) + markedComment),
         true},
        {"fill bytes before a marker", withSegments("\xFF" + markedComment), true},
        {"a camera's photo", cameraJpeg(), false},
        {"other comment", withSegments(segment(0xFE, "Framed by Lumora, or so it says")), false},
        {"comment that only starts the same", withSegments(segment(0xFE, "Framed by Lumor")), false},
        {"XMP of another program", withSegments(segment(0xE1, xmpPacket("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>"))),
         false},
        {"namespace in an APP1 that is not XMP", withSegments(segment(0xE1, "Exif\0\0http://ns.lumora.app/frame/1.0/")),
         false},
        {"namespace in another segment", withSegments(segment(0xE2, "http://ns.lumora.app/frame/1.0/")), false},
        {"mark after the first scan", cameraJpeg().chopped(2) + markedComment + "\xFF\xD9", false},
        {"truncated inside the mark", markedJpeg.left(60), false},
        {"truncated before the mark", markedJpeg.left(3), false},
        {"segment length past the end", withSegments("\xFF\xE1\xFF\xFF" + kMarkedXmp), false},
        {"segment length below two", withSegments("\xFF\xE1\x00\x01" + markedComment), false},
        {"not a JPEG", "Framed by Lumora", false},
        {"empty file", {}, false},
    };
    QTemporaryDir dir;
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        // The case's name becomes the file name, so it must be unique and hold no slash.
        const QString path = dir.filePath(QString::fromUtf8(test.what) + u".jpg"_s);
        write(path, test.bytes);
        EXPECT_EQ(isFramedByLumora(path), test.framed);
    }
}

TEST(FramedFileMarkTest, AFileThatIsNotTheProgramsOwnIsReplacedWhateverStandsThere)
{
    QTemporaryDir dir;
    const QString marked = dir.filePath(u"marked.jpg"_s);
    write(marked, withSegments(segment(0xFE, kFramedMarkComment)));
    // Without this check the link below could be refused merely because its target is not
    // recognised.
    ASSERT_TRUE(isFramedByLumora(marked));

    ASSERT_TRUE(QFile::link(marked, dir.filePath(u"link.jpg"_s)));
    EXPECT_FALSE(isFramedByLumora(dir.filePath(u"link.jpg"_s))) << "a link, not the file it points to";
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(u"fifo.jpg"_s)).constData(), 0600), 0);
    EXPECT_FALSE(isFramedByLumora(dir.filePath(u"fifo.jpg"_s))) << "a FIFO, without waiting for a writer";
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"folder.jpg"_s));
    EXPECT_FALSE(isFramedByLumora(dir.filePath(u"folder.jpg"_s)));
    EXPECT_FALSE(isFramedByLumora(dir.filePath(u"missing.jpg"_s)));
    // A header of endless segments ends at the bound, unread beyond it.
    QByteArray endless = "\xFF\xD8";
    // 275 segments of 65004 bytes bring the header just past 17 MiB. The real mark follows them,
    // so a reader without a bound would reach it and answer true.
    while (endless.size() < (qsizetype(17) << 20))
        endless += segment(0xE2, QByteArray(65000, 'x'));
    write(dir.filePath(u"endless.jpg"_s), endless + segment(0xFE, kFramedMarkComment));
    EXPECT_FALSE(isFramedByLumora(dir.filePath(u"endless.jpg"_s)));
}

} // namespace
