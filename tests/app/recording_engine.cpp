// A stand-in for the engine library that records the arguments of each call
// and answers with what the test asked for. Opened by ImageExTool like the real one.

#include <cstdlib>
#include <cstring>
#include <string>

#include "recording_engine.h"

namespace {

// One slot holds the latest recorded call, so a test must read it before the next recording
// function overwrites it.
RecordedCall lastCall;
std::string metadataAnswer = "{\"exif\":{},\"format\":\".jpeg\",\"height\":2,\"width\":3}";
// Negative means failure. Zero gives a non-null image whose reported length is 0.
int32_t resultLength = 4;

uint8_t *answerImage(int32_t *outLength)
{
    if (resultLength < 0)
        return nullptr; // a failure: the length slot is left alone
    // Zero still allocates one byte, because malloc(0) may return null and would then look like
    // the failure case. The caller owns the block.
    auto *image = static_cast<uint8_t *>(std::malloc(std::size_t(resultLength > 0 ? resultLength : 1)));
    std::memset(image, 7, std::size_t(resultLength > 0 ? resultLength : 1));
    *outLength = resultLength;
    return image;
}

// Gives each answer its own malloc block, so a caller that frees it touches neither metadataAnswer
// nor a literal.
char *copy(const char *text)
{
    return strdup(text);
}

} // namespace

extern "C" {

// Points at the live record, not a snapshot: later calls change what it shows.
RecordedCall *recordedCall()
{
    return &lastCall;
}
// Both settings stay in force until the next call here. metadata must not be null, since it is
// assigned to a std::string.
void setRecordingAnswer(const char *metadata, int32_t length)
{
    metadataAnswer = metadata;
    resultLength = length;
}

uint8_t *compressImage(const uint8_t *data, int32_t size, int32_t *outLength, uint32_t width, uint32_t height,
                       int32_t quality, char **outMessage, char **outMetadata)
{
    // The braces fill the fields in declaration order and reset the rest to their defaults, so
    // nothing of an earlier call remains. Here width, height and quality land in a, b and c. A
    // firstByte of -1 means null data; non-null data needs at least one readable byte.
    lastCall = {"compressImage", size, data ? data[0] : -1, int32_t(width), int32_t(height), quality};
    *outMetadata = copy(metadataAnswer.c_str());
    *outMessage = copy("Compress image done!");
    return answerImage(outLength);
}

uint8_t *compositeImages(const uint8_t *first, const uint8_t *, int32_t firstSize, int32_t secondSize,
                         int32_t *outLength, int32_t bgWidth, int32_t bgHeight, int32_t targetX, int32_t targetY,
                         int32_t srcX, int32_t srcY, char **outMessage)
{
    // The six coordinates fill a to f, and secondSize goes into g.
    lastCall = {"compositeImages", firstSize, first ? first[0] : -1, bgWidth, bgHeight, targetX, targetY, srcX, srcY,
                secondSize};
    *outMessage = copy(resultLength < 0 ? "pixwork lib===>newImg donefailed" : "CompositeImages success!");
    return answerImage(outLength);
}

uint8_t *generateBlurImage(const uint8_t *, int32_t, float, float, int32_t *, char **)
{
    return nullptr;
}

uint8_t *applyBlurShadow(const uint8_t *data, int32_t size, int32_t left, int32_t top, int32_t right, int32_t bottom,
                         int32_t shadowBlur, int32_t cornerRadius, float backgroundBlur, int32_t *outLength,
                         char **outMessage)
{
    // The 0 fills g, so that backgroundBlur lands in real.
    lastCall = {"applyBlurShadow", size, data ? data[0] : -1, left, top, right, bottom, shadowBlur,
                cornerRadius,      0,    backgroundBlur};
    *outMessage = copy("done");
    return answerImage(outLength);
}

char *getExif(const uint8_t *, int32_t)
{
    return nullptr;
}

char *readMetadataDocument(const uint8_t *data, int32_t size, char **outMessage)
{
    lastCall = {"readMetadataDocument", size, data ? data[0] : -1};
    *outMessage = copy("done");
    // Fixed at 1 by 1, whatever setRecordingAnswer was given, unlike the answer of compressImage.
    return copy("{\"exif\":{},\"format\":\".jpeg\",\"height\":1,\"width\":1}");
}

char *readCameraDetails(const uint8_t *data, int32_t size, char **)
{
    lastCall = {"readCameraDetails", size, data ? data[0] : -1};
    return copy("{}");
}

uint8_t *autoRotateImage(const uint8_t *data, int32_t size, int32_t *outLength)
{
    lastCall = {"autoRotateImage", size, data ? data[0] : -1};
    return answerImage(outLength);
}

uint8_t *convertHeifToJpeg(const uint8_t *data, int32_t size, int32_t, int32_t *outLength, char **)
{
    lastCall = {"convertHeifToJpeg", size, data ? data[0] : -1};
    return answerImage(outLength);
}

// Read through the caller's pointer, so the order and types of the fields must match the caller's
// layout, including the fields not recorded here.
struct Frame {
    int32_t frameTemplate, canvasWidth, canvasHeight, photoX, photoY, left, top, right, bottom, shadowBlur,
        cornerRadius;
    float backgroundBlur;
    int32_t overlayX, overlayY;
    int32_t overlayWidth, overlayHeight;
    int32_t metadata;
    int32_t encoding;
};

// Records the template, the canvas, the photo's place, the overlay's size and
// place, the background blur and the metadata choice.
uint8_t *renderFramedPhoto(const uint8_t *data, int32_t size, const Frame *frame, const uint8_t *, int32_t overlaySize,
                           int32_t *outLength, char **outMessage)
{
    lastCall = {"renderFramedPhoto",  size,          data ? data[0] : -1, frame->frameTemplate, frame->canvasWidth,
                frame->canvasHeight,  frame->photoX, frame->photoY,       frame->overlayX,      overlaySize,
                frame->backgroundBlur};
    // Must follow the assignment above, which resets metadata to -1.
    lastCall.metadata = frame->metadata;
    *outMessage = copy(resultLength < 0 ? "renderFramedPhoto error, failed" : "renderFramedPhoto success!");
    return answerImage(outLength);
}

// The engine's plan for every frame: the photo's own JPEG data.
char *planFramedPhoto(const uint8_t *, int32_t, const Frame *, char **outMessage)
{
    *outMessage = copy("planFramedPhoto success!");
    // lastCall is left alone, so planning does not hide the call recorded before it.
    return copy("lossless");
}

void initializeVips()
{
}
void shutdownVips()
{
    lastCall = {"shutdownVips"};
}

} // extern "C"
