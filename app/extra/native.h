#pragma once
// ImageExTool: the application's only door to the image engine. It opens the
// engine library at run time, one instance per thread, and wraps each export
// in a synchronous call on byte arrays.

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <stdexcept>

#include "extra/image_bytes.h"

// The engine library could not be opened or lacks an export.
class EngineLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The engine answered with a metadata text that is not a JSON object; its
// text is the engine's reason when it gave one (a photo it could not decode).
class EngineTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One framed photo as the engine draws it in a single decode and encode.
struct FramedPhotoRequest {
    enum class Kind { bottom = 0, around = 1, blur = 2 };
    Kind kind = Kind::bottom;
    int canvasWidth = 0;
    int canvasHeight = 0;
    QPoint photoPosition; // the upright photo's (bottom, around) or the card's (blur) top-left corner
    // Blur only: the card's margins and effects, as applyBlurShadow takes them.
    int left = 0, top = 0, right = 0, bottom = 0;
    int shadowBlur = 0;
    int cornerRadius = 0;
    double backgroundBlur = 0;
    QByteArray overlayPng; // empty: no overlay
    // The overlay as pixels, used instead of overlayPng when not null.
    QImage overlayPixels;
    QPoint overlayPosition;
    // What the framed file keeps of the photo's metadata (the colour profile always).
    enum class Metadata { all = 0, noLocation = 1, none = 2 };
    Metadata metadata = Metadata::all;
    // Decode and encode the whole frame even where the photo's own JPEG data could be kept.
    bool reencode = false;
    // The upright photo's size in the frame; invalid: its own size. Any other
    // size is resampled (and the frame re-encoded).
    QSize photoSize;
    // JPEG quality of a re-encoded frame, 1 to 100; below 100 the frame is always re-encoded.
    int quality = 100;
    // The plain canvas's colour; invalid: white.
    QColor canvasColour;
};

struct CompressImageResult {
    ImageBytes imageBytes;
    // The metadata document: "exif" (a map of texts), "format", "width", "height".
    QVariantMap srcImageInfoMap;
};

class ImageExTool {
public:
    // The engine's file name, opened by the loader's search rules.
    static constexpr const char *kDefaultLibraryName = "libpixwork.so";

    // Changes the library that instances created afterwards open (tests use a
    // recording stand-in). Call before any engine call of the threads concerned.
    static void setLibraryName(const QString &name);

    // The calling thread's instance, created on first use.
    // Throws EngineLoadError when the library or an export is missing.
    static ImageExTool &instance();

    // Quality 0 is passed as 100. Throws EngineTypeError when the engine gives no
    // metadata object (unreadable or unsupported image).
    static CompressImageResult compressImage(QByteArrayView bytes, int width, int height, int quality);
    // The metadata document of compressImage read from the header alone, the
    // pixels not decoded. Empty with the engine's reason in error when the
    // content is not a readable JPEG or PNG.
    static QVariantMap readMetadataDocument(QByteArrayView bytes, QString *error = nullptr);
    // What the photo says about the shot beyond the document's EXIF tags:
    // "lens", "shotAt" ({"dateTime", "subSeconds", "offset", "source"}),
    // "imageWidthAsShot" and "imageHeightAsShot", each only when found (see
    // the engine's readCameraDetails). Empty for content that says none of it.
    static QVariantMap readCameraDetails(QByteArrayView bytes);
    // Note the order: x, y before the overlay; canvas height before width.
    // The overlay's top-left corner lands at overlayPosition (the origin
    // unless a smaller overlay covers only part of the canvas).
    static ImageBytes compositeImages(QByteArrayView baseImage, int x, int y, QByteArrayView overlayImage,
                                      int canvasHeight, int canvasWidth, QPoint overlayPosition = {});
    // Margins are truncated toward zero.
    static ImageBytes applyBlurShadow(int shadowBlur, int cornerRadius, double left, double top, double right,
                                      double bottom, QByteArrayView bytes, double backgroundBlur);
    static ImageBytes autoRotateImage(QByteArrayView bytes);
    // The framed photo from the original file's bytes: decoded once, turned
    // upright, framed, overlaid and encoded once as a JPEG of quality 100 with
    // the photo's colour profile and EXIF (orientation 1). Empty with the
    // engine's reason in error when it fails.
    static ImageBytes renderFramedPhoto(QByteArrayView photo, const FramedPhotoRequest &request,
                                        QString *error = nullptr);
    // The path renderFramedPhoto would take for the photo and frame, from the
    // photo's header: "lossless", "lossless-turned" or "reencode: <reason>".
    // Empty with the engine's reason in error when the photo cannot be read.
    static QString planFramedPhoto(QByteArrayView photo, const FramedPhotoRequest &request, QString *error = nullptr);
    // Why the engine refuses a frame of this size (beyond its pixel limit or
    // a JPEG's longest side), in its words; empty when it makes one. Needs no
    // engine: ask before drawing anything for the frame.
    static QString frameSizeFault(int canvasWidth, int canvasHeight);
    // A HEIF or HEIC photo as an upright JPEG with its EXIF and colour profile;
    // empty with the engine's reason in error when it cannot be read.
    static ImageBytes convertHeifToJpeg(QByteArrayView bytes, int quality, QString *error = nullptr);
    static void shutdownEngine();

    ~ImageExTool();
    ImageExTool(const ImageExTool &) = delete;
    ImageExTool &operator=(const ImageExTool &) = delete;

private:
    ImageExTool();

    using CompressImageFn = uint8_t *(*)(const uint8_t *, int32_t, int32_t *, uint32_t, uint32_t, int32_t, char **,
                                         char **);
    using CompositeImagesFn = uint8_t *(*)(const uint8_t *, const uint8_t *, int32_t, int32_t, int32_t *, int32_t,
                                           int32_t, int32_t, int32_t, int32_t, int32_t, char **);
    using ApplyBlurShadowFn = uint8_t *(*)(const uint8_t *, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                           int32_t, float, int32_t *, char **);
    using ReadMetadataDocumentFn = char *(*)(const uint8_t *, int32_t, char **);
    using AutoRotateImageFn = uint8_t *(*)(const uint8_t *, int32_t, int32_t *);
    using ConvertHeifToJpegFn = uint8_t *(*)(const uint8_t *, int32_t, int32_t, int32_t *, char **);
    using RenderFramedPhotoFn = uint8_t *(*)(const uint8_t *, int32_t, const void *, const uint8_t *, int32_t,
                                             int32_t *, char **);
    using PlanFramedPhotoFn = char *(*)(const uint8_t *, int32_t, const void *, char **);
    using ShutdownVipsFn = void (*)();

    void *_engineLibrary = nullptr;
    CompressImageFn _compressImage = nullptr;
    CompositeImagesFn _compositeImages = nullptr;
    ApplyBlurShadowFn _applyBlurShadow = nullptr;
    ReadMetadataDocumentFn _readMetadataDocument = nullptr;
    ReadMetadataDocumentFn _readCameraDetails = nullptr;
    AutoRotateImageFn _autoRotateImage = nullptr;
    ConvertHeifToJpegFn _convertHeifToJpeg = nullptr;
    RenderFramedPhotoFn _renderFramedPhoto = nullptr;
    PlanFramedPhotoFn _planFramedPhoto = nullptr;
    ShutdownVipsFn _shutdownVips = nullptr;
};
