#include "utils/image_decoding.h"

#include <QBuffer>
#include <QImageReader>

using namespace Qt::Literals::StringLiterals;

namespace {

const char *qtFormatName(ImageFormat format)
{
    return format == ImageFormat::jpeg ? "jpeg" : "png";
}

bool isOfFormat(QByteArrayView bytes, ImageFormat format)
{
    return sniffImageFormat(bytes) == (format == ImageFormat::jpeg ? u"JPEG"_s : u"PNG"_s);
}

// A reader bound to one format: it never asks other plugins. It reads the
// caller's bytes in place (a photo may be a gigabyte); they outlive it.
template <typename Use> auto withReader(QByteArrayView bytes, ImageFormat format, Use use)
{
    const QByteArray inPlace = QByteArray::fromRawData(bytes.data(), bytes.size());
    QBuffer buffer;
    buffer.setData(inPlace);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, qtFormatName(format));
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    return use(reader);
}

} // namespace

QImage decodeImage(QByteArrayView bytes, ImageFormat format)
{
    if (!isOfFormat(bytes, format))
        return {};
    return withReader(bytes, format, [](QImageReader &reader) { return reader.read(); });
}

QImage decodeUprightImage(QByteArrayView bytes, ImageFormat format)
{
    if (!isOfFormat(bytes, format))
        return {};
    return withReader(bytes, format, [](QImageReader &reader) {
        reader.setAutoTransform(true);
        return reader.read();
    });
}

namespace {

bool turnsSideways(QImageIOHandler::Transformations transformation)
{
    return transformation & QImageIOHandler::TransformationRotate90;
}

QSize uprightSizeOf(QImageReader &reader)
{
    const QSize stored = reader.size();
    return turnsSideways(reader.transformation()) ? stored.transposed() : stored;
}

} // namespace

QImage decodeUprightImageToFit(QByteArrayView bytes, ImageFormat format, QSize box)
{
    if (!isOfFormat(bytes, format) || box.isEmpty())
        return {};
    return withReader(bytes, format, [box](QImageReader &reader) {
        const QSize upright = uprightSizeOf(reader);
        if (upright.isEmpty())
            return QImage();
        reader.setAutoTransform(true);
        if (upright.width() > box.width() || upright.height() > box.height()) {
            // The reader scales the stored image; the turn comes after.
            const QSize fitted = upright.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
            reader.setScaledSize(turnsSideways(reader.transformation()) ? fitted.transposed() : fitted);
        }
        return reader.read();
    });
}

QImage decodeUprightRegion(QByteArrayView bytes, ImageFormat format, QRect region, QSize scaledSize)
{
    if (!isOfFormat(bytes, format) || region.isEmpty() || scaledSize.isEmpty())
        return {};
    return withReader(bytes, format, [&](QImageReader &reader) {
        const QSize upright = uprightSizeOf(reader);
        if (!QRect(QPoint(0, 0), upright).contains(region))
            return QImage();
        if (reader.transformation() == QImageIOHandler::TransformationNone) {
            reader.setClipRect(region);
            reader.setScaledSize(scaledSize);
            return reader.read();
        }
        // A turned photo (shown without its frame) is read whole: the
        // reader clips before it turns.
        reader.setAutoTransform(true);
        const QImage whole = reader.read();
        if (whole.isNull())
            return QImage();
        return whole.copy(region).scaled(scaledSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    });
}

QSize decodedUprightSize(QByteArrayView bytes, ImageFormat format)
{
    if (!isOfFormat(bytes, format))
        return {};
    return withReader(bytes, format, [](QImageReader &reader) { return uprightSizeOf(reader); });
}

QSize decodedImageSize(QByteArrayView bytes, ImageFormat format)
{
    if (!isOfFormat(bytes, format))
        return {};
    return withReader(bytes, format, [](QImageReader &reader) { return reader.size(); });
}

QImageIOHandler::Transformations decodedImageTransformation(QByteArrayView bytes, ImageFormat format)
{
    if (!isOfFormat(bytes, format))
        return QImageIOHandler::TransformationNone;
    return withReader(bytes, format, [](QImageReader &reader) { return reader.transformation(); });
}

QString sniffImageFormat(QByteArrayView bytes)
{
    const auto startsWith = [&](QByteArrayView magic, qsizetype at = 0) {
        return bytes.size() >= at + magic.size() && bytes.sliced(at, magic.size()) == magic;
    };
    if (startsWith("\xFF\xD8\xFF"))
        return u"JPEG"_s;
    if (startsWith("\x89PNG\r\n\x1A\n"))
        return u"PNG"_s;
    if (startsWith("GIF87a") || startsWith("GIF89a"))
        return u"GIF"_s;
    if (startsWith(QByteArrayView("II*\0", 4)) || startsWith(QByteArrayView("MM\0*", 4)))
        return u"TIFF"_s;
    if (startsWith("RIFF") && startsWith("WEBP", 8))
        return u"WebP"_s;
    if (startsWith("ftyp", 4))
        return u"HEIF"_s;
    if (startsWith("BM"))
        return u"BMP"_s;
    return u"unknown"_s;
}
