/*
 * Calls the C exports of a library opened with dlopen() and turns their malloc()ed answers into Qt
 * values. A wrapper that returns data fetches its thread's instance, passes the caller's bytes by
 * pointer with fresh OutSlots, then takes over the returned buffer and strings. Each thread opens
 * the library and binds the exports for itself, so the calls share no mutable state here except
 * the library name, which a mutex guards. Failures surface as exceptions from loading and from
 * compressImage, and as empty results elsewhere.
 */
#include "extra/native.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>

#include <dlfcn.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "extra/engine_reason.h"
#include "extra/native_frame.h"
#include "utils/app_logging.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const Logger logger{QStringLiteral("ImageExTool")};

QMutex libraryNameLock;
QString libraryName = QString::fromLatin1(ImageExTool::kDefaultLibraryName); // guarded by libraryNameLock

QString currentLibraryName()
{
    // Returns a copy made under the lock, so the slow dlopen() runs without holding it.
    QMutexLocker lock(&libraryNameLock);
    return libraryName;
}

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using NativeBuffer = std::unique_ptr<T, FreeDeleter>;

// One input as the engine reads it: the caller's own bytes, not a copy (a
// photo may be a gigabyte). The engine only reads them, and only during the
// call, which the caller's view outlives. An empty input still points at a
// byte, as the engine's inputs always do.
const uint8_t *nativeInput(QByteArrayView bytes)
{
    // Static, so that its address is still valid after the return.
    static const uint8_t nothing = 0;
    return bytes.isEmpty() ? &nothing : reinterpret_cast<const uint8_t *>(bytes.data());
}

int32_t nativeLength(QByteArrayView bytes)
{
    // The engine counts bytes in 32 bits. A plain cast would turn 3221225472 bytes into
    // -1073741824; the limit passes 2147483647 instead, and the engine is told of no bytes beyond
    // that.
    return bytes.size() > INT32_MAX ? INT32_MAX : int32_t(bytes.size());
}

// One call's out-slots: zero-initialised, released with free() when the call returns.
struct OutSlots {
    // The deleters free the slots alone, not the strings the engine stores in them: those must go
    // through takeString, even when nobody reads them. The zeros make an untouched slot read as
    // length 0 or no text.
    NativeBuffer<int32_t> length{static_cast<int32_t *>(std::calloc(1, sizeof(int32_t)))};
    NativeBuffer<char *> message{static_cast<char **>(std::calloc(1, sizeof(char *)))};
    NativeBuffer<char *> metadata{static_cast<char **>(std::calloc(1, sizeof(char *)))};
    OutSlots()
    {
        // Thrown before the engine could write through a null slot; the slots already allocated
        // are freed as the members unwind.
        if (!length || !message || !metadata)
            throw std::bad_alloc();
    }
};

// Copies the engine's string and frees it (the engine malloc()ed it for us).
QString takeString(char *text)
{
    // No text from the engine becomes an empty string, so callers need only isEmpty().
    if (!text)
        return {};
    QString copy = QString::fromUtf8(text);
    std::free(text);
    return copy;
}

// The result image: adopted without copying and freed with free() by the last reference.
ImageBytes takeImage(uint8_t *image, int32_t length)
{
    // A length below 1 means there is no image. The buffer is still released, and free() accepts
    // null, so callers see one kind of failure: empty bytes.
    if (length < 1) {
        std::free(image);
        return {};
    }
    return ImageBytes::adoptMalloced(reinterpret_cast<char *>(image), length);
}

// Looks an export up by its C name. Fn is not checked against the library, so the function type
// must match the export's real signature.
template <typename Fn> Fn bind(void *library, const char *name)
{
    void *symbol = dlsym(library, name);
    if (!symbol)
        throw EngineLoadError(std::string("engine export missing: ") + name);
    return reinterpret_cast<Fn>(symbol);
}

// The engine's frame for a request whose overlay is raw pixels of width x
// height (0 x 0: none, or a PNG).
NativeFrame nativeFrame(const FramedPhotoRequest &request, int overlayWidth, int overlayHeight)
{
    // The values are positional and must follow NativeFrame's field order; two swapped integers
    // would still compile. An invalid photo size becomes 0 x 0. The colour's alpha is forced to FF
    // so that black, 0xFF000000, stays distinct from 0, which stands for white.
    return {int32_t(request.kind),
            request.canvasWidth,
            request.canvasHeight,
            request.photoPosition.x(),
            request.photoPosition.y(),
            request.left,
            request.top,
            request.right,
            request.bottom,
            request.shadowBlur,
            request.cornerRadius,
            float(request.backgroundBlur),
            request.overlayPosition.x(),
            request.overlayPosition.y(),
            overlayWidth,
            overlayHeight,
            int32_t(request.metadata),
            request.reencode ? 1 : 0,
            request.photoSize.isValid() ? request.photoSize.width() : 0,
            request.photoSize.isValid() ? request.photoSize.height() : 0,
            request.quality,
            request.canvasColour.isValid() ? uint32_t(request.canvasColour.rgb() | 0xFF000000u) : 0u};
}

} // namespace

QString ImageExTool::frameSizeFault(int canvasWidth, int canvasHeight)
{
    if (canvasWidth < 1 || canvasHeight < 1)
        return u"invalid image size %1x%2"_s.arg(canvasWidth).arg(canvasHeight);
    // Widened before multiplying: 65500 x 65500 is 4290250000, too much for an int. Exactly 20000
    // x 10000 still passes.
    if (qint64(canvasWidth) * canvasHeight > kNativeMaxFramePixels)
        return u"image of %1x%2 pixels exceeds the limit of %3 pixels"_s.arg(canvasWidth).arg(canvasHeight).arg(
            kNativeMaxFramePixels);
    // Long, thin frames get this far: 70000 x 1000 is only 70 million pixels but has too long a
    // side.
    if (canvasWidth > kNativeMaxFrameSide || canvasHeight > kNativeMaxFrameSide)
        return u"a frame of %1x%2 pixels exceeds the %3 pixels a JPEG side holds"_s.arg(canvasWidth)
            .arg(canvasHeight)
            .arg(kNativeMaxFrameSide);
    return {};
}

void ImageExTool::setLibraryName(const QString &name)
{
    QMutexLocker lock(&libraryNameLock);
    // Instances that already exist keep the library they opened.
    libraryName = name;
}

ImageExTool &ImageExTool::instance()
{
    // One per thread, so creation needs no lock. If the constructor throws, the pointer stays
    // empty and the thread's next call tries to load again.
    thread_local std::unique_ptr<ImageExTool> threadInstance;
    if (!threadInstance)
        threadInstance.reset(new ImageExTool());
    return *threadInstance;
}

ImageExTool::ImageExTool()
{
    QByteArray name = currentLibraryName().toLocal8Bit();
    // RTLD_NOW resolves the library's undefined functions here, so a missing dependency fails at
    // load and not in the middle of a call. RTLD_LOCAL keeps its symbols from being used to
    // resolve those of libraries loaded later.
    _engineLibrary = dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!_engineLibrary) {
        // Read once and kept, because dlerror() clears the error it returns.
        const char *reason = dlerror();
        throw EngineLoadError(reason ? reason : "cannot open the engine library " + name.toStdString());
    }
    try {
        _compressImage = bind<CompressImageFn>(_engineLibrary, "compressImage");
        _compositeImages = bind<CompositeImagesFn>(_engineLibrary, "compositeImages");
        // The result is dropped: this, getExif and initializeVips are only required to exist, and
        // a library without them is refused.
        bind<void *>(_engineLibrary, "generateBlurImage");
        _applyBlurShadow = bind<ApplyBlurShadowFn>(_engineLibrary, "applyBlurShadow");
        bind<void *>(_engineLibrary, "getExif");
        _readMetadataDocument = bind<ReadMetadataDocumentFn>(_engineLibrary, "readMetadataDocument");
        _readCameraDetails = bind<ReadMetadataDocumentFn>(_engineLibrary, "readCameraDetails");
        _autoRotateImage = bind<AutoRotateImageFn>(_engineLibrary, "autoRotateImage");
        _convertHeifToJpeg = bind<ConvertHeifToJpegFn>(_engineLibrary, "convertHeifToJpeg");
        _renderFramedPhoto = bind<RenderFramedPhotoFn>(_engineLibrary, "renderFramedPhoto");
        _planFramedPhoto = bind<PlanFramedPhotoFn>(_engineLibrary, "planFramedPhoto");
        _shutdownVips = bind<ShutdownVipsFn>(_engineLibrary, "shutdownVips");
        bind<void *>(_engineLibrary, "initializeVips");
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the handle is closed here.
        // No result buffer can exist yet.
        dlclose(_engineLibrary);
        throw;
    }
    logger.fine(QStringLiteral("DynamicLibrary load complete!"));
}

// The library stays loaded for the life of the process: other threads'
// instances and adopted result buffers may still be in use.
ImageExTool::~ImageExTool() = default;

CompressImageResult ImageExTool::compressImage(QByteArrayView bytes, int width, int height, int quality)
{
    ImageExTool &tool = instance();
    const uint8_t *input = nativeInput(bytes);
    OutSlots out;
    // Width and height go to the engine as unsigned values, so a negative one would arrive as a
    // huge number.
    uint8_t *image =
        tool._compressImage(input, nativeLength(bytes), out.length.get(), uint32_t(width), uint32_t(height),
                            quality == 0 ? 100 : quality, out.message.get(), out.metadata.get());
    // Both strings and the image are taken over before the JSON check, so the throw below leaks
    // nothing.
    const QString message = takeString(*out.message);
    QString metadata = takeString(*out.metadata);
    ImageBytes imageBytes = takeImage(image, *out.length);

    QJsonDocument document = QJsonDocument::fromJson(metadata.toUtf8());
    if (!document.isObject()) {
        // A photo the engine could not decode comes back without metadata;
        // its reason is the engine's message, not the empty answer.
        const QString reason = readableEngineReason(message);
        // Without a reason, the first 200 characters of the answer are quoted, which keeps the
        // exception text short.
        throw EngineTypeError(reason.isEmpty()
                                  ? "the engine's metadata is not a JSON object: " + metadata.left(200).toStdString()
                                  : reason.toStdString());
    }
    return {imageBytes, document.object().toVariantMap()};
}

QVariantMap ImageExTool::readMetadataDocument(QByteArrayView bytes, QString *error)
{
    ImageExTool &tool = instance();
    const uint8_t *input = nativeInput(bytes);
    OutSlots out;
    const QString metadata = takeString(tool._readMetadataDocument(input, nativeLength(bytes), out.message.get()));
    const QString message = takeString(*out.message);
    const QJsonDocument document = QJsonDocument::fromJson(metadata.toUtf8());
    if (document.isObject())
        return document.object().toVariantMap();
    // Written only on failure, so a caller's string is untouched after a success. No answer at all
    // gives the engine's reason; an answer that does not parse gets a fixed text.
    if (error)
        *error = metadata.isEmpty() ? readableEngineReason(message)
                                    : QStringLiteral("the engine's metadata is not a JSON object");
    return {};
}

QVariantMap ImageExTool::readCameraDetails(QByteArrayView bytes)
{
    ImageExTool &tool = instance();
    OutSlots out;
    const QString details = takeString(tool._readCameraDetails(nativeInput(bytes), nativeLength(bytes), out.message.get()));
    // Taken only to free it; a failure shows as an empty map.
    takeString(*out.message);
    const QJsonDocument document = QJsonDocument::fromJson(details.toUtf8());
    return document.isObject() ? document.object().toVariantMap() : QVariantMap();
}

ImageBytes ImageExTool::compositeImages(QByteArrayView baseImage, int x, int y, QByteArrayView overlayImage,
                                        int canvasHeight, int canvasWidth, QPoint overlayPosition)
{
    ImageExTool &tool = instance();
    const uint8_t *base = nativeInput(baseImage);
    const uint8_t *overlay = nativeInput(overlayImage);
    OutSlots out;
    // The engine takes the canvas width before the height, the reverse of this method's
    // parameters. It also gets the overlay position negated: an overlay meant for (30, 20) is
    // passed as -30, -20.
    uint8_t *image = tool._compositeImages(base, overlay, nativeLength(baseImage), nativeLength(overlayImage),
                                           out.length.get(), canvasWidth, canvasHeight, x, y, -overlayPosition.x(),
                                           -overlayPosition.y(), out.message.get());
    takeString(*out.message);
    return takeImage(image, *out.length);
}

ImageBytes ImageExTool::applyBlurShadow(int shadowBlur, int cornerRadius, double left, double top, double right,
                                        double bottom, QByteArrayView bytes, double backgroundBlur)
{
    ImageExTool &tool = instance();
    const uint8_t *input = nativeInput(bytes);
    OutSlots out;
    // Converting a double outside the int32_t range is undefined in C++, hence the clamp before
    // the cast. 7.9 gives 7 and -7.9 gives -7.
    auto truncated = [](double margin) {
        return int32_t(std::clamp(std::trunc(margin), double(INT32_MIN), double(INT32_MAX)));
    };
    uint8_t *image = tool._applyBlurShadow(input, nativeLength(bytes), truncated(left), truncated(top),
                                           truncated(right), truncated(bottom), shadowBlur, cornerRadius,
                                           float(backgroundBlur), out.length.get(), out.message.get());
    takeString(*out.message);
    return takeImage(image, *out.length);
}

ImageBytes ImageExTool::autoRotateImage(QByteArrayView bytes)
{
    ImageExTool &tool = instance();
    const uint8_t *input = nativeInput(bytes);
    OutSlots out;
    // This export has no message slot, so a failure shows only as empty bytes.
    uint8_t *image = tool._autoRotateImage(input, nativeLength(bytes), out.length.get());
    return takeImage(image, *out.length);
}

ImageBytes ImageExTool::convertHeifToJpeg(QByteArrayView bytes, int quality, QString *error)
{
    ImageExTool &tool = instance();
    const uint8_t *input = nativeInput(bytes);
    OutSlots out;
    uint8_t *image = tool._convertHeifToJpeg(input, nativeLength(bytes), quality, out.length.get(), out.message.get());
    const QString message = takeString(*out.message);
    ImageBytes converted = takeImage(image, *out.length);
    // An empty image is the sign of failure; a message that comes with an image is not reported.
    if (converted.isEmpty() && error)
        *error = readableEngineReason(message);
    return converted;
}

ImageBytes ImageExTool::renderFramedPhoto(QByteArrayView photo, const FramedPhotoRequest &request, QString *error)
{
    ImageExTool &tool = instance();
    const uint8_t *input = nativeInput(photo);
    // Raw pixels spare the engine a PNG decoding (and the caller its encoding).
    const QImage pixels =
        request.overlayPixels.isNull() ? QImage() : request.overlayPixels.convertToFormat(QImage::Format_RGBA8888);
    // The view owns nothing, so pixels must live until the engine returns. RGBA8888 takes four
    // bytes a pixel, so rows have no padding and 300 x 200 is exactly 240000 bytes.
    const QByteArrayView overlayBytes =
        pixels.isNull() ? QByteArrayView(request.overlayPng)
                        : QByteArrayView(pixels.constBits(), qsizetype(pixels.width()) * pixels.height() * 4);
    const uint8_t *overlay = nativeInput(overlayBytes);
    // A null QImage measures 0 x 0, which tells the engine that the overlay bytes are a PNG or
    // absent.
    const NativeFrame frame = nativeFrame(request, pixels.width(), pixels.height());
    OutSlots out;
    uint8_t *image = tool._renderFramedPhoto(input, nativeLength(photo), &frame, overlay, nativeLength(overlayBytes),
                                             out.length.get(), out.message.get());
    const QString message = takeString(*out.message);
    ImageBytes framed = takeImage(image, *out.length);
    if (framed.isEmpty() && error)
        *error = readableEngineReason(message);
    return framed;
}

QString ImageExTool::planFramedPhoto(QByteArrayView photo, const FramedPhotoRequest &request, QString *error)
{
    ImageExTool &tool = instance();
    const uint8_t *input = nativeInput(photo);
    // Planning hands over no overlay bytes, so the overlay size is 0 x 0 even when the request has
    // pixels.
    const NativeFrame frame = nativeFrame(request, 0, 0);
    OutSlots out;
    const QString plan = takeString(tool._planFramedPhoto(input, nativeLength(photo), &frame, out.message.get()));
    const QString message = takeString(*out.message);
    if (plan.isEmpty() && error)
        *error = message;
    return plan;
}

void ImageExTool::shutdownEngine()
{
    // On a thread that has no instance yet, this loads the library first and can throw
    // EngineLoadError.
    instance()._shutdownVips();
}
