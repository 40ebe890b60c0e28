/* Image engine: a plain C interface over libvips and a few raster operations.
 *
 * Ownership: every input buffer stays the caller's. The engine reads it in
 * place, without copying it, while the call runs and keeps no reference to it
 * once the call returns; the caller must not change or free it until then.
 * Every returned image buffer and string is malloc()ed by the engine
 * and freed with free() by the caller.
 *
 * Formats: the exports decode JPEG, PNG, GIF and TIFF, and HEIF only in
 * convertHeifToJpeg. When the engine starts libvips it blocks every other
 * libvips loader in the process (BMP, WebP, PDF, SVG, ImageMagick's, ...). */
#ifndef PIXWORK_H
#define PIXWORK_H

#include <stdint.h>

#if defined(PIXWORK_BUILDING)
#define PIXWORK_EXPORT __attribute__((visibility("default")))
#else
#define PIXWORK_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* An image resized and re-encoded, with its metadata document.
 * Inputs: imageData/imageSize a JPEG or PNG (GIF and TIFF are decoded but not
 * re-encoded); width and height the size wanted (both 0: its own size; one 0:
 * in proportion); quality 10 to 100 (clamped) for a JPEG. A JPEG shrinks while
 * it decodes, then Lanczos3 resamples it.
 * Returns a malloc()ed image in the input's format (free() it) and its length
 * in *outLength; *outMetadata a malloc()ed JSON object ("exif", "format",
 * "width", "height" of the input) and *outMessage a malloc()ed message (free()
 * both). Another decodable format: a valid empty allocation, length 0,
 * metadata "null" and a format message.
 * Failure (unreadable, damaged or oversized image): null, *outLength 0,
 * *outMetadata "null", *outMessage the failure line, which also goes to
 * standard error. */
PIXWORK_EXPORT uint8_t *compressImage(const uint8_t *imageData, int32_t imageSize, int32_t *outLength, uint32_t width,
                                      uint32_t height, int32_t quality, char **outMessage, char **outMetadata);

/* imageData2 (the overlay, any decodable image with alpha) drawn over
 * imageData1 (the base, JPEG or PNG) on an opaque white canvas of bgWidth x
 * bgHeight (0: the base's own side): the base's top-left corner at
 * (-targetX, -targetY), the overlay's at (-srcX, -srcY). Encoded in the base's
 * format (JPEG quality 100 with 4:2:0 chroma) with its colour profile and
 * metadata, orientation 1.
 * Returns a malloc()ed image (free() it), its length in *outLength and a
 * malloc()ed *outMessage "CompositeImages success!" (free() it).
 * Failure: null, *outLength 0 and a malloc()ed *outMessage starting
 * "pixwork lib===>newImg done". */
PIXWORK_EXPORT uint8_t *compositeImages(const uint8_t *imageData1, const uint8_t *imageData2, int32_t imageData1Size,
                                        int32_t imageData2Size, int32_t *outLength, int32_t bgWidth, int32_t bgHeight,
                                        int32_t targetX, int32_t targetY, int32_t srcX, int32_t srcY,
                                        char **outMessage);

/* The image blurred with a Gaussian of sigma (0 or less: 1), as a JPEG of
 * quality 95; spareSigma is not used.
 * Returns a malloc()ed JPEG (free() it), its length in *outLength and a
 * malloc()ed *outMessage "generateBlurImage success!" (free() it).
 * Failure (no input, an undecodable image): null and *outLength 0;
 * *outMessage is left as the caller set it. */
PIXWORK_EXPORT uint8_t *generateBlurImage(const uint8_t *srcImgBytes, int32_t imageSize, float sigma, float spareSigma,
                                          int32_t *outLength, char **outMessage);

/* The blurred card: the image enlarged by the margins left, top, right and
 * bottom, on a background of itself blurred by backgroundBlur, with a dark
 * shadow blurred by shadowBlur under it and its corners rounded by
 * cornerRadius. A JPEG of quality 100 (4:2:0), the image's colour profile and
 * metadata kept.
 * Returns a malloc()ed JPEG (free() it), its length in *outLength and a
 * malloc()ed *outMessage "applyBlurShadow success!" (free() it).
 * Failure (no input, margins or card beyond the limits, an undecodable image):
 * null, *outLength 0 and a malloc()ed *outMessage starting
 * "applyBlurShadow error, ". */
PIXWORK_EXPORT uint8_t *applyBlurShadow(const uint8_t *srcImageData, int32_t imageSize, int32_t left, int32_t top,
                                        int32_t right, int32_t bottom, int32_t shadowBlur, int32_t cornerRadius,
                                        float backgroundBlur, int32_t *outLength, char **outMessage);

/* The image's EXIF as the JSON object "exif" of the metadata document, read
 * from its header. Returns a malloc()ed string (free() it). Failure (an
 * unreadable image): null, and the failure line on standard error. */
PIXWORK_EXPORT char *getExif(const uint8_t *imageData, int32_t imageSize);

/* The metadata document compressImage writes to outMetadata ("exif",
 * "format", "width", "height"; for a JPEG also "jpegBlockWidth" and
 * "jpegBlockHeight", its block (MCU) as stored, in pixels), read from the file's
 * header without decoding its pixels. A HEIF photo is read from its container: "format" ".heif", the
 * size of the photo turned upright as convertHeifToJpeg turns it, and its
 * EXIF with Orientation "1". Null and a message for content that is not a
 * readable JPEG, PNG or HEIF, or a HEIF photo convertHeifToJpeg refuses (a
 * damaged body is only found when the pixels are decoded).
 * Returns a malloc()ed string and a malloc()ed *outMessage "Read metadata
 * done!" (free() both); on failure null and the malloc()ed reason in
 * *outMessage. */
PIXWORK_EXPORT char *readMetadataDocument(const uint8_t *imageData, int32_t imageSize, char **outMessage);

/* What a JPEG or HEIF photo says about how it was shot beyond the metadata
 * document's EXIF tags, read from its metadata blocks: a JSON object with
 * "lens" (named in the maker notes, else in XMP), "shotAt" ({"dateTime":
 * "YYYY:MM:DD HH:MM:SS", "subSeconds", "offset": "+HH:MM", "source": "exif",
 * "xmp" or "flir"}, the photo's own local time), "imageWidthAsShot" and
 * "imageHeightAsShot" (the picture's size at the shot, as maker notes record
 * it) and "serialNumber" (the body's, as maker notes keep it), each member
 * only when found: "{}" for a photo that says none of it or content that is
 * no photo. Returns a malloc()ed string (free() it); null only when memory
 * runs out, with the reason in a malloc()ed *outMessage. */
PIXWORK_EXPORT char *readCameraDetails(const uint8_t *imageData, int32_t imageSize, char **outMessage);

/* The image turned upright by its EXIF orientation: a JPEG re-encoded at
 * quality 80 (orientation 1, metadata kept), any other format as PNG.
 * Returns a malloc()ed image (free() it) and its length in *outLength.
 * Failure (an unreadable or damaged image): null, *outLength 0, and the
 * failure line on standard error. */
PIXWORK_EXPORT uint8_t *autoRotateImage(const uint8_t *imageData, int32_t imageSize, int32_t *outLength);

/* A HEIF or HEIC photo as a JPEG of the given quality (1 to 100; anything
 * else is 100), upright, with its EXIF and colour profile. Returns a
 * malloc()ed JPEG (free() it), its length in *outLength and a malloc()ed
 * *outMessage (free() it). Failure (anything that is not a readable HEIF
 * image, or one beyond the HEIF limits): null, *outLength 0 and the reason in
 * *outMessage. */
PIXWORK_EXPORT uint8_t *convertHeifToJpeg(const uint8_t *imageData, int32_t imageSize, int32_t quality,
                                          int32_t *outLength, char **outMessage);

/* The frame templates renderFramedPhoto draws. Bottom and around put the
 * photo on a white canvas (they differ only in the photo's place); blur puts
 * the blurred-background card of applyBlurShadow there. */
enum { PIXWORK_FRAME_BOTTOM = 0, PIXWORK_FRAME_AROUND = 1, PIXWORK_FRAME_BLUR = 2 };

/* The largest image the engine decodes or makes, and the longest side of a
 * framed JPEG (libjpeg's limit): a frame beyond either is refused before
 * anything is drawn. */
enum { PIXWORK_MAX_IMAGE_PIXELS = 200000000, PIXWORK_MAX_FRAME_SIDE = 65500 };

/* The geometry of one framed photo, in pixels of the upright photo. */
typedef struct PixworkFrame {
    int32_t frameTemplate;             /* PIXWORK_FRAME_* */
    int32_t canvasWidth, canvasHeight; /* the framed image's size, 1 to 200 megapixels */
    /* Where the top-left corner of the upright photo (bottom, around) or of
     * the card (blur) lands on the canvas. */
    int32_t photoX, photoY;
    /* Blur only, as applyBlurShadow takes them: the card's margins around the
     * photo, the shadow's blur, the photo's corner radius and the background's
     * blur. Ignored by the other templates. */
    int32_t left, top, right, bottom;
    int32_t shadowBlur, cornerRadius;
    float backgroundBlur;
    /* Where the overlay's top-left corner lands on the canvas. */
    int32_t overlayX, overlayY;
    /* Both above 0: the overlay is raw pixels of that size, 8-bit RGBA, not
     * premultiplied, rows packed (overlaySize is width x height x 4), which
     * spares an encoding and a decoding. Otherwise it is an encoded image. */
    int32_t overlayWidth, overlayHeight;
    /* What the framed file keeps of the photo's metadata: PIXWORK_METADATA_*. */
    int32_t metadata;
    /* PIXWORK_ENCODING_*: keep the photo's own JPEG data wherever the frame
     * allows it, or decode and encode the whole frame (at the quality below). */
    int32_t encoding;
    /* Both above 0: the upright photo is drawn at this size (the frame's
     * geometry above is laid out for it). A JPEG is decoded by libjpeg at the
     * smallest eighth of its size (1/8 to 8/8) not below this size, in the
     * pass that checks its coded data to the end (a CMYK one is shrunk by
     * libvips's decoder by 2, 4 or 8), and Lanczos3 resampling does the rest,
     * in the same single decode. Either 0: the photo's own size. A photo drawn
     * at another size than its own is always re-encoded ("resized"). */
    int32_t photoWidth, photoHeight;
    /* The JPEG quality of a re-encoded frame, 1 to 100; 0 means 100. Below 100
     * the frame is re-encoded even where the photo's own data could be kept. */
    int32_t quality;
    /* The plain canvas's colour (bottom, around) as 0xFFRRGGBB; 0 means
     * white. Ignored by the blur card. */
    uint32_t canvasColour;
} PixworkFrame;

/* PixworkFrame.metadata. ALL keeps EXIF, XMP and IPTC; NO_LOCATION removes
 * the GPS data and the location fields of XMP and IPTC; NONE removes EXIF, XMP
 * and IPTC. The colour profile is always kept. */
enum { PIXWORK_METADATA_ALL = 0, PIXWORK_METADATA_NO_LOCATION = 1, PIXWORK_METADATA_NONE = 2 };

/* PixworkFrame.encoding. */
enum { PIXWORK_ENCODING_LOSSLESS = 0, PIXWORK_ENCODING_REENCODE = 1 };

/* A framed photo in one decode and one encode: the photo (a JPEG, or any
 * format the engine decodes) is decoded once, turned upright by its EXIF
 * orientation, placed on an opaque white canvas (or, for the blur template,
 * made into the blurred card first), the overlay (a PNG with transparency or
 * raw RGBA pixels, see PixworkFrame; optional: null or size 0 draws none) is
 * drawn over it with alpha blending,
 * and the result is encoded once as a baseline JPEG of frame->quality (100
 * unless asked for less) with 4:2:0 chroma. A frame whose photoWidth x
 * photoHeight differs from the upright photo's size draws it resampled to
 * that size in the same decode (see PixworkFrame). It carries the photo's colour profile (pixels are not converted)
 * and, as frame->metadata allows, its EXIF, XMP and IPTC, with orientation 1,
 * the canvas's pixel size and, where the photo has an EXIF thumbnail, a
 * thumbnail of the framed photo in its place: the same frame that
 * autoRotateImage, applyBlurShadow and compositeImages give in turn, without
 * their intermediate encodings.
 *
 * Lossless path (frame->encoding PIXWORK_ENCODING_LOSSLESS, the default): a
 * JPEG photo framed with the bottom or around template whose place on the
 * canvas lies on its block grid (see planFramedPhoto) keeps its own DCT
 * coefficients bit for bit; only the frame (and the photo's last partial
 * block row) is encoded, with the photo's quantization tables, sampling,
 * colour space and coding (progressive, arithmetic, restart interval; its
 * Huffman tables where they can code the frame). A turned photo whose sides
 * lie on its block grid is turned upright in the DCT domain first. The file
 * carries the same metadata as above and the photo's Adobe marker; a
 * multi-picture trailer is dropped. Anything else, an overlay pixel that is
 * not fully transparent over the photo's kept blocks, and any libjpeg
 * warning while the photo is read (except extraneous bytes before a marker),
 * takes the quality-100 path above. A resized photo or a quality below 100
 * always takes that path.
 *
 * Ownership: photoData, frame and overlayData stay the caller's. The result
 * and *outMessage are malloc()ed and freed with free() by the caller.
 * Failure (no photo, no frame, an unknown template or metadata choice, a
 * quality outside 0 to 100, an image that cannot be decoded, a canvas, card or
 * photo size beyond the limits): null, *outLength 0 and a
 * message starting "renderFramedPhoto error, ". outLength and outMessage may
 * be null. */
PIXWORK_EXPORT uint8_t *renderFramedPhoto(const uint8_t *photoData, int32_t photoSize, const PixworkFrame *frame,
                                          const uint8_t *overlayData, int32_t overlaySize, int32_t *outLength,
                                          char **outMessage);

/* Which path renderFramedPhoto takes for this photo and frame, read from the
 * photo's header without decoding it: "lossless" (the photo's own JPEG data
 * is kept, only the frame is encoded, with the photo's quantization tables
 * and sampling), "lossless-turned" (the same, the photo turned upright
 * without loss by its EXIF orientation) or "reencode: <reason>" (decoded and
 * encoded as described above; among the reasons "re-encoding chosen",
 * "blur card", "resized" and "quality <Q>"). The overlay is not looked at:
 * a frame whose overlay covers the photo, or a photo whose body turns out
 * damaged while it is framed, is re-encoded (or fails) although its plan
 * says lossless.
 *
 * Ownership: photoData and frame stay the caller's; the result and
 * *outMessage are malloc()ed and freed with free() by the caller. Failure
 * (no photo, no frame, a photo the engine cannot read): null and a message
 * starting "planFramedPhoto error, ". outMessage may be null. */
PIXWORK_EXPORT char *planFramedPhoto(const uint8_t *photoData, int32_t photoSize, const PixworkFrame *frame,
                                     char **outMessage);

/* Starts libvips explicitly (leak reporting on, libvips's own concurrency, no
 * operation cache) unless it is running already; the exports start it
 * themselves when they need it. Nothing to free; a failure is a line on
 * standard error. */
PIXWORK_EXPORT void initializeVips(void);

/* Shuts libvips down once initializeVips has started it (otherwise does
 * nothing); libvips cannot be started again afterwards, so call it only just
 * before the process ends. Nothing to free; a failure is a line on standard
 * error. */
PIXWORK_EXPORT void shutdownVips(void);

#ifdef __cplusplus
}
#endif

#endif
