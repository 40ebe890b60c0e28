#include "utils/image_encoding.h"

#include <QBuffer>
#include <QImageWriter>

namespace {

QByteArray encode(const QImage &image, const char *format, int quality)
{
    QByteArray encoded;
    QBuffer buffer(&encoded);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.write(image);
    return encoded;
}

} // namespace

QByteArray encodePng(const QImage &image, PngCompression compression)
{
    // Qt's PNG writer deflates faster at a higher quality; -1 keeps zlib's
    // default level.
    return encode(image, "png", compression == PngCompression::fast ? 80 : -1);
}

QByteArray encodeJpeg(const QImage &image, int quality)
{
    return encode(image, "jpeg", quality);
}
