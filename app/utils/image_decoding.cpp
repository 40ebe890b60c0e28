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
