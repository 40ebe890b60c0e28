// The bridge's mirror of the engine's frame description matches the engine's
// header: the same size and every field at the same offset, checked when this
// test compiles (a field added to one side alone fails the build).

#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>

#include "extra/native_frame.h"
#include "pixwork.h"

#define SAME_FIELD(field)                                                                                              \
    static_assert(offsetof(NativeFrame, field) == offsetof(PixworkFrame, field),                                       \
                  "NativeFrame." #field " is misplaced");                                                              \
    static_assert(std::is_same_v<decltype(NativeFrame::field), decltype(PixworkFrame::field)>,                         \
                  "NativeFrame." #field " has another type")

static_assert(sizeof(NativeFrame) == sizeof(PixworkFrame), "NativeFrame and PixworkFrame differ in size");
static_assert(kNativeMaxFramePixels == PIXWORK_MAX_IMAGE_PIXELS && kNativeMaxFrameSide == PIXWORK_MAX_FRAME_SIDE,
              "the bridge's frame limits differ from the engine's");
static_assert(alignof(NativeFrame) == alignof(PixworkFrame));
static_assert(std::is_standard_layout_v<NativeFrame> && std::is_trivially_copyable_v<NativeFrame>);
SAME_FIELD(frameTemplate);
SAME_FIELD(canvasWidth);
SAME_FIELD(canvasHeight);
SAME_FIELD(photoX);
SAME_FIELD(photoY);
SAME_FIELD(left);
SAME_FIELD(top);
SAME_FIELD(right);
SAME_FIELD(bottom);
SAME_FIELD(shadowBlur);
SAME_FIELD(cornerRadius);
SAME_FIELD(backgroundBlur);
SAME_FIELD(overlayX);
SAME_FIELD(overlayY);
SAME_FIELD(overlayWidth);
SAME_FIELD(overlayHeight);
SAME_FIELD(metadata);
SAME_FIELD(encoding);
SAME_FIELD(photoWidth);
SAME_FIELD(photoHeight);
SAME_FIELD(quality);
SAME_FIELD(canvasColour);

TEST(NativeFrameLayoutTest, TheBridgesFrameIsTheEnginesFieldForField)
{
    // The checks above ran at compile time; the last field ends the struct on both sides.
    EXPECT_EQ(offsetof(NativeFrame, canvasColour) + sizeof(uint32_t), sizeof(PixworkFrame));
}
