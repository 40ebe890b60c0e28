#pragma once
// The engine's PixworkFrame (engine/include/pixwork.h), field for field, as the
// bridge hands it to renderFramedPhoto and planFramedPhoto. The bridge opens
// the engine at run time and does not include its header; the test
// native_frame_layout_test checks at compile time that this mirror has the
// engine's size and every field's offset.

#include <cstdint>

struct NativeFrame {
    int32_t frameTemplate;
    int32_t canvasWidth, canvasHeight;
    int32_t photoX, photoY;
    int32_t left, top, right, bottom;
    int32_t shadowBlur, cornerRadius;
    float backgroundBlur;
    int32_t overlayX, overlayY;
    int32_t overlayWidth, overlayHeight;
    int32_t metadata;
    int32_t encoding;
    int32_t photoWidth, photoHeight; // 0 x 0: the photo's own size
    int32_t quality;                 // of a re-encoded frame, 1 to 100
    uint32_t canvasColour;           // 0xFFRRGGBB; 0: white
};

// The engine's limits on a frame (PIXWORK_MAX_IMAGE_PIXELS and
// PIXWORK_MAX_FRAME_SIDE), checked before anything is drawn for it.
constexpr int64_t kNativeMaxFramePixels = 200'000'000;
constexpr int32_t kNativeMaxFrameSide = 65500;
