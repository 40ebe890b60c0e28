#pragma once
// Decoding images with Qt, always with the one format the caller expects:
// content-based detection would let any installed plugin (SVG among them,
// which opens files its document names) read what a user's file claims to be.

#include <QByteArrayView>
#include <QImage>
#include <QImageIOHandler>
#include <QRect>
#include <QSize>
#include <QString>

enum class ImageFormat { jpeg, png };

// The decoded image, or a null image when the bytes are not of that format.
QImage decodeImage(QByteArrayView bytes, ImageFormat format);

// How a photo's pixels turn upright, in Qt's terms (mirror, then flip, then a
// quarter turn clockwise). The caller says which: a photo's comes from the
// engine's reading of its orientation, the one every path shares; a framed
// file is upright. Qt's own reading of the header is never used.
using UprightTurn = QImageIOHandler::Transformations;

// The image turned as turn says.
QImage turnedUpright(QImage image, UprightTurn turn);

// The upright image shrunk to fit within box (never enlarged), decoded at a
// reduced scale where the format allows it (a JPEG decodes at 1/2, 1/4 or
// 1/8 for a fraction of the cost of its full size). Null when the bytes are
// not of that format or box is empty.
QImage decodeUprightImageToFit(QByteArrayView bytes, ImageFormat format, QSize box, UprightTurn turn);

// The part `region` of the upright image (in its full-size pixels), decoded
// at scaledSize; only that part of an upright JPEG is turned into pixels.
// Null when the bytes are not of that format or region lies outside the image.
QImage decodeUprightRegion(QByteArrayView bytes, ImageFormat format, QRect region, QSize scaledSize, UprightTurn turn);

// The upright pixel size from the header alone; invalid when the bytes are
// not of that format.
QSize decodedUprightSize(QByteArrayView bytes, ImageFormat format, UprightTurn turn);

// The pixel size from the header alone; invalid when the bytes are not of that format.
QSize decodedImageSize(QByteArrayView bytes, ImageFormat format);

// What the first bytes say the content is: "JPEG", "PNG", "GIF", "TIFF",
// "WebP", "HEIF", "BMP", or "unknown".
QString sniffImageFormat(QByteArrayView bytes);
