#pragma once
// Rendering a framed photo from a snapshot of its frame: the pixel work
// (engine calls and the watermark raster) needs no record, so it can run on
// any thread while the records stay with the user-interface thread.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QPainter>
#include <QPointF>
#include <QRect>
#include <QString>

#include <optional>
#include <stdexcept>

#include "extra/image_bytes.h"
#include "model/text_style.h"
#include "service/export_options.h"
#include "service/frame_geometry.h"
#include "utils/file_access.h"
#include "utils/image_decoding.h"

class ImageDetailInfo;

// A photo that cannot be framed; what() says why.
class FrameRenderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The items of a frame as they are to be drawn, copied out of the records.
struct WatermarkSnapshot {
    struct Image {
        QByteArray bytes; // encoded
        QPointF position;
    };
    struct Text {
        QString text;
        TextStyle style;
        QPointF position;
    };
    QList<Image> logos;
    QList<Image> lines;
    QList<Text> texts;

    static WatermarkSnapshot of(const ImageDetailInfo &item);
};

struct FrameRenderJob {
    QString filePath;
    std::optional<FileStamp> expectedStamp; // the file as imported
    UprightTurn turn = QImageIOHandler::TransformationNone; // how the file's pixels turn upright, read at the import
    FrameGeometry geometry;
    bool drawItems = false; // export with texts and logo on
    ExportMetadata metadata = ExportMetadata::all;
    bool reencode = false;  // decode and encode the whole frame even where the photo's JPEG data could be kept
    int quality = ExportOptions::kMaxQuality; // of a re-encoded frame
    // The geometry's photo size differs from the photo's own: the engine resamples it.
    bool resized = false;
    WatermarkSnapshot items;
};

// A transparent PNG with the items drawn, covering only the part of the frame
// they occupy; position is that part's top-left corner in the frame.
struct WatermarkRaster {
    QByteArray png;
    QPoint position;
};

// The items (logos, then lines, then texts) drawn into a transparent raster
// clipped to the CW x CH frame, covering only the part they occupy (null when
// they occupy none); position is that part's top-left corner. Safe on any
// thread.
struct WatermarkPixels {
    QImage raster;
    QPoint position;
};
WatermarkPixels paintWatermarks(const WatermarkSnapshot &items, int frameWidth, int frameHeight,
                                std::optional<QRect> shade = std::nullopt);

// Where a frame whose texts lie over the photo darkens the photo under them:
// from above the band to the photo's lower edge. None for other frames.
std::optional<QRect> shadeArea(const FrameGeometry &g);
// The shade, clear at the top of area and darkest at its bottom.
void paintShade(QPainter &painter, const QRect &area);

// The same raster as a PNG (a 1 x 1 transparent one when the items occupy
// nothing).
WatermarkRaster _createWatermarkImage(const WatermarkSnapshot &items, int frameWidth, int frameHeight);

// Reads the photo and has the engine frame it in one decode and one encode:
// turned upright, on its white canvas or blur card, with the items drawn
// when asked. Safe on
// any thread; throws FrameRenderError when the file cannot be read, is no
// longer the file that was imported, or the engine gives no image.
ImageBytes renderFrame(const FrameRenderJob &job);

// The engine's path for the job's frame, from the photo's header:
// "lossless", "lossless-turned" or "reencode: <reason>". Throws
// FrameRenderError when the file cannot be read or the engine cannot tell.
QString framePath(const FrameRenderJob &job);
