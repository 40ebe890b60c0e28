#pragma once
// Encoding images with Qt: every PNG or JPEG the application makes in memory
// goes through here.

#include <QByteArray>
#include <QImage>

// How hard the PNG encoder compresses. `fast` suits large, mostly transparent
// rasters made for one use: the fastest deflate level costs little size there.
enum class PngCompression { standard, fast };

// The image as PNG bytes; empty when the image is null.
QByteArray encodePng(const QImage &image, PngCompression compression = PngCompression::standard);

// The image as JPEG bytes of the given quality (0 to 100); empty when the image is null.
QByteArray encodeJpeg(const QImage &image, int quality);
