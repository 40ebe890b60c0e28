/*
 * Decodes JPEG and PNG bytes held in memory, shrinks or crops them, and turns them upright. The
 * public decoding functions first compare the leading bytes with the format the caller expects,
 * then run a small callback on a reader limited to that format. Sizes and regions are given in
 * upright pixels, while the reader works on the pixels as stored, so each callback translates
 * between the two. Bad input gives a null image or an invalid size. No state is kept between
 * calls.
 */
#include "utils/image_decoding.h"

#include <QBuffer>
#include <QImageReader>
#include <QTransform>

using namespace Qt::Literals::StringLiterals;

namespace {

const char *qtFormatName(ImageFormat format)
{
    return format == ImageFormat::jpeg ? "jpeg" : "png";
}

bool isOfFormat(QByteArrayView bytes, ImageFormat format)
{
    // The names must match the strings sniffImageFormat returns; a name changed in one place alone
    // makes every decode of that format come back null.
    return sniffImageFormat(bytes) == (format == ImageFormat::jpeg ? u"JPEG"_s : u"PNG"_s);
}

// A reader bound to one format: it never asks other plugins. It reads the
// caller's bytes in place (a photo may be a gigabyte); they outlive it.
template <typename Use> auto withReader(QByteArrayView bytes, ImageFormat format, Use use)
{
    // fromRawData makes no copy, so the bytes must stay valid until use returns. Buffer and reader
    // are locals too: use has to return a value of its own, never something that points into the
    // reader.
    const QByteArray inPlace = QByteArray::fromRawData(bytes.data(), bytes.size());
    QBuffer buffer;
    buffer.setData(inPlace);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, qtFormatName(format));
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    // The caller turns what needs turning (see UprightTurn).
    reader.setAutoTransform(false);
    return use(reader);
}

} // namespace

QImage decodeImage(QByteArrayView bytes, ImageFormat format)
{
    if (!isOfFormat(bytes, format))
        return {};
    return withReader(bytes, format, [](QImageReader &reader) { return reader.read(); });
}

namespace {

bool turnsSideways(UprightTurn turn)
{
    return turn & QImageIOHandler::TransformationRotate90;
}

QSize uprightSizeOf(QImageReader &reader, UprightTurn turn)
{
    // Must be asked before a scaled size is set. Stored 4000x3000 with a quarter turn gives
    // 3000x4000.
    const QSize stored = reader.size();
    return turnsSideways(turn) ? stored.transposed() : stored;
}

} // namespace

QImage turnedUpright(QImage image, UprightTurn turn)
{
    if (turn == QImageIOHandler::TransformationNone || image.isNull())
        return image;
    // Mirror and flip come before the quarter turn because the flags combine in that order: a 270
    // degree turn is mirror plus flip (180) followed by 90.
    image = image.mirrored(turn & QImageIOHandler::TransformationMirror, turn & QImageIOHandler::TransformationFlip);
    if (turnsSideways(turn))
        image = image.transformed(QTransform().rotate(90));
    return image;
}

QImage decodeUprightImageToFit(QByteArrayView bytes, ImageFormat format, QSize box, UprightTurn turn)
{
    if (!isOfFormat(bytes, format) || box.isEmpty())
        return {};
    return withReader(bytes, format, [box, turn](QImageReader &reader) {
        const QSize upright = uprightSizeOf(reader, turn);
        // A header that cannot be read gives an invalid size, which counts as empty. QImage() is
        // spelled out because the lambda's return type is deduced.
        if (upright.isEmpty())
            return QImage();
        // Stored 4000x3000 with a quarter turn and a 300x300 box: upright 3000x4000 fits as
        // 225x300, the reader is asked for 300x225, and the turn makes it 225x300. For 10000x10
        // the fitted height rounds down to 0, so it is raised to 1.
        if (upright.width() > box.width() || upright.height() > box.height()) {
            // The reader scales the stored image; the turn comes after.
            const QSize fitted = upright.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
            reader.setScaledSize(turnsSideways(turn) ? fitted.transposed() : fitted);
        }
        return turnedUpright(reader.read(), turn);
    });
}

QImage decodeUprightRegion(QByteArrayView bytes, ImageFormat format, QRect region, QSize scaledSize, UprightTurn turn)
{
    if (!isOfFormat(bytes, format) || region.isEmpty() || scaledSize.isEmpty())
        return {};
    return withReader(bytes, format, [&](QImageReader &reader) {
        const QSize upright = uprightSizeOf(reader, turn);
        // region is in upright pixels, so it is checked against the upright size, before any pixel
        // is decoded.
        if (!QRect(QPoint(0, 0), upright).contains(region))
            return QImage();
        if (turn == QImageIOHandler::TransformationNone) {
            reader.setClipRect(region);
            reader.setScaledSize(scaledSize);
            return reader.read();
        }
        // A turned photo (shown without its frame) is read whole: the
        // reader clips before it turns.
        const QImage whole = turnedUpright(reader.read(), turn);
        if (whole.isNull())
            return QImage();
        return whole.copy(region).scaled(scaledSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    });
}

QSize decodedUprightSize(QByteArrayView bytes, ImageFormat format, UprightTurn turn)
{
    if (!isOfFormat(bytes, format))
        return {};
    return withReader(bytes, format, [turn](QImageReader &reader) { return uprightSizeOf(reader, turn); });
}

QSize decodedImageSize(QByteArrayView bytes, ImageFormat format)
{
    if (!isOfFormat(bytes, format))
        return {};
    return withReader(bytes, format, [](QImageReader &reader) { return reader.size(); });
}

QString sniffImageFormat(QByteArrayView bytes)
{
    // The length is tested before slicing, since sliced requires a range inside the view; input
    // that is too short or empty simply matches nothing.
    const auto startsWith = [&](QByteArrayView magic, qsizetype at = 0) {
        return bytes.size() >= at + magic.size() && bytes.sliced(at, magic.size()) == magic;
    };
    if (startsWith("\xFF\xD8\xFF"))
        return u"JPEG"_s;
    if (startsWith("\x89PNG\r\n\x1A\n"))
        return u"PNG"_s;
    if (startsWith("GIF87a") || startsWith("GIF89a"))
        return u"GIF"_s;
    // The lengths are explicit because these signatures contain a zero byte, where a view made
    // from the literal alone would end.
    if (startsWith(QByteArrayView("II*\0", 4)) || startsWith(QByteArrayView("MM\0*", 4)))
        return u"TIFF"_s;
    // RIFF also wraps other kinds of content, so the name at offset 8, after the four-byte length,
    // decides.
    if (startsWith("RIFF") && startsWith("WEBP", 8))
        return u"WebP"_s;
    if (startsWith("ftyp", 4))
        return u"HEIF"_s;
    if (startsWith("BM"))
        return u"BMP"_s;
    return u"unknown"_s;
}
