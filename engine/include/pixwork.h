/* Image engine: a plain C interface over libvips and a few raster operations.
 *
 * Ownership: every input buffer stays the caller's (the engine copies what it
 * needs). Every returned image buffer and string is malloc()ed by the engine
 * and freed with free() by the caller. */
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

PIXWORK_EXPORT uint8_t *compressImage(const uint8_t *imageData, int32_t imageSize, int32_t *outLength,
                                      uint32_t width, uint32_t height, int32_t quality, char **outMessage,
                                      char **outMetadata);

PIXWORK_EXPORT uint8_t *compositeImages(const uint8_t *imageData1, const uint8_t *imageData2,
                                        int32_t imageData1Size, int32_t imageData2Size, int32_t *outLength,
                                        int32_t bgWidth, int32_t bgHeight, int32_t targetX, int32_t targetY,
                                        int32_t srcX, int32_t srcY, char **outMessage);

PIXWORK_EXPORT uint8_t *generateBlurImage(const uint8_t *srcImgBytes, int32_t imageSize, float sigma,
                                          float spareSigma, int32_t *outLength, char **outMessage);

PIXWORK_EXPORT uint8_t *applyBlurShadow(const uint8_t *srcImageData, int32_t imageSize, int32_t left, int32_t top,
                                        int32_t right, int32_t bottom, int32_t shadowBlur, int32_t cornerRadius,
                                        float backgroundBlur, int32_t *outLength, char **outMessage);

PIXWORK_EXPORT char *getExif(const uint8_t *imageData, int32_t imageSize);

PIXWORK_EXPORT uint8_t *autoRotateImage(const uint8_t *imageData, int32_t imageSize, int32_t *outLength);

/* A HEIF or HEIC photo as a JPEG of the given quality (1 to 100; anything
 * else is 100), upright, with its EXIF and colour profile. Null and a
 * message for anything that is not a readable HEIF image. */
PIXWORK_EXPORT uint8_t *convertHeifToJpeg(const uint8_t *imageData, int32_t imageSize, int32_t quality,
                                          int32_t *outLength, char **outMessage);

PIXWORK_EXPORT void initializeVips(void);

PIXWORK_EXPORT void shutdownVips(void);

#ifdef __cplusplus
}
#endif

#endif
