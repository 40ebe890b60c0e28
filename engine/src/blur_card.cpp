#include "blur_card.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine_error.h"
#include "engine_log.h"
#include "vips_image_io.h"

namespace pixwork {

namespace {

constexpr Rgba kShadowColour{0, 0, 0, 255};

// Refuses margins whose canvas does not fit the engine's limits. The sizes are
// summed in 64 bits; once each margin lies within kMaxImagePixels, every sum
// of a margin, a photo side and another margin that the card computes fits an
// int (600 million at most).
void checkMargins(int photoWidth, int photoHeight, int left, int top, int right, int bottom) {
    for (int margin : {left, top, right, bottom}) {
        if (std::int64_t(margin) > kMaxImagePixels || std::int64_t(margin) < -kMaxImagePixels) {
            throw EngineError(FailureStep::None, "margin " + std::to_string(margin) + " is out of range");
        }
    }
    checkPixelCount(std::int64_t(left) + photoWidth + right, std::int64_t(top) + photoHeight + bottom,
                    FailureStep::None);
}

}  // namespace

WorkingGeometry workingGeometry(int photoWidth, int photoHeight, int left, int top, int right, int bottom,
                                int shadowBlur, int cornerRadius, double backgroundBlur) {
    if (isReducedRegime(photoWidth, photoHeight)) {
        // The layer follows the photo, not the full canvas: it is stretched to the canvas later.
        return {std::max(1, photoWidth / kBlurReduction),
                std::max(1, photoHeight / kBlurReduction),
                left / kBlurReduction,
                top / kBlurReduction,
                right / kBlurReduction,
                bottom / kBlurReduction,
                shadowBlur / kBlurReduction,
                cornerRadius / kBlurReduction,
                backgroundBlur / kBlurReduction};
    }
    return {left + photoWidth + right,
            top + photoHeight + bottom,
            left,
            top,
            right,
            bottom,
            shadowBlur,
            cornerRadius,
            backgroundBlur};
}

RgbaImage framedImage(const RgbaImage &photo, int left, int top, int right, int bottom, int shadowBlur,
                      int cornerRadius, double backgroundBlur) {
    StepClock clock;
    const int photoWidth = photo.width(), photoHeight = photo.height();
    checkMargins(photoWidth, photoHeight, left, top, right, bottom);
    const int canvasWidth = left + photoWidth + right, canvasHeight = top + photoHeight + bottom;
    WorkingGeometry work =
        workingGeometry(photoWidth, photoHeight, left, top, right, bottom, shadowBlur, cornerRadius, backgroundBlur);
    printLine("applyBlurShadow() 内部 计算 耗时：" + clock.elapsedText() + "\n");

    RgbaImage shadow(work.width, work.height);
    fillRoundedRect(shadow, work.left, work.top, work.width - work.left - work.right,
                    work.height - work.top - work.bottom, work.radius, kShadowColour);
    printLine("applyBlurShadow() 填充黑色 耗时：" + clock.elapsedText() + "\n");

    shadow = gaussianBlur(shadow, work.shadowSigma);
    RgbaImage merged(shadow.width(), shadow.height());
    if (work.width != photoWidth) {
        RgbaImage background = gaussianBlur(lanczosResize(photo, work.width, work.height), work.backgroundSigma);
        drawOver(merged, background, 0, 0);
        drawOver(merged, shadow, 0, 0);
    }
    printLine("applyBlurShadow() 阴影边框及背景合并 耗时：" + clock.elapsedText() + "\n");

    // Rows the photo covers edge to edge (clear of its rounded corners) are
    // overwritten below, so the stretch leaves them out.
    // A radius below zero cuts no corner, as does 0; a radius beyond the photo's
    // height leaves no row whole.
    const int photoRadius = std::max(0, cornerRadius);
    const int cornerRows = std::min(photoRadius, photoHeight);
    SkipRect photoBody{left, top + cornerRows, photoWidth, photoHeight - 2 * cornerRows};
    RgbaImage canvas =
        work.width != canvasWidth ? lanczosResize(merged, canvasWidth, canvasHeight, photoBody) : std::move(merged);
    printLine("applyBlurShadow() Resize 耗时：" + clock.elapsedText() + "\n");

    // Rows are independent; the first touch of the canvas's fresh pages is
    // much of the cost, so it is shared between the cores.
    parallelRanges(photoHeight, [&](int firstRow, int lastRow) {
        for (int y = firstRow; y < lastRow; ++y) {
            int canvasY = top + y;
            if (canvasY < 0 || canvasY >= canvas.height()) continue;
            int firstX = std::max(0, -left), lastX = std::min(photoWidth, canvas.width() - left);
            if (firstX >= lastX) break;
            const std::uint8_t *in = photo.row(y);
            // Photo column x lands on canvas column left + x, which is >= 0 from firstX on.
            std::uint8_t *out = canvas.row(canvasY);
            bool cornerRow = y < photoRadius || y > photoHeight - photoRadius;
            if (!cornerRow) {
                std::copy(in + std::size_t(firstX) * 4, in + std::size_t(lastX) * 4,
                          out + std::size_t(left + firstX) * 4);
                continue;
            }
            for (int x = firstX; x < lastX; ++x) {
                if (isOutsideRoundedCorner(x, y, photoWidth, photoHeight, photoRadius)) continue;
                std::copy(in + std::size_t(x) * 4, in + std::size_t(x) * 4 + 4, out + std::size_t(left + x) * 4);
            }
        }
    });
    printLine("applyBlurShadow() 填充原图 耗时：" + clock.elapsedText() + "\n");
    return canvas;
}

}  // namespace pixwork
