#include "blur_card.h"

#include <algorithm>

#include "engine_error.h"
#include "engine_log.h"
#include "vips_image_io.h"

namespace pixwork {

namespace {

constexpr Rgba kShadowColour{0, 0, 0, 255};

}  // namespace

WorkingGeometry workingGeometry(int photoWidth, int photoHeight, int left, int top, int right, int bottom,
                                int shadowBlur, int cornerRadius, double backgroundBlur) {
    if (isReducedRegime(photoWidth, photoHeight)) {
        // The layer follows the photo, not the full canvas: it is stretched to the canvas later.
        return {std::max(1, photoWidth / kBlurReduction), std::max(1, photoHeight / kBlurReduction),
                left / kBlurReduction, top / kBlurReduction, right / kBlurReduction, bottom / kBlurReduction,
                shadowBlur / kBlurReduction, cornerRadius / kBlurReduction, backgroundBlur / kBlurReduction};
    }
    return {left + photoWidth + right, top + photoHeight + bottom, left, top, right, bottom,
            shadowBlur, cornerRadius, backgroundBlur};
}

RgbaImage framedImage(const RgbaImage &photo, int left, int top, int right, int bottom, int shadowBlur,
                      int cornerRadius, double backgroundBlur) {
    StepClock clock;
    const int photoWidth = photo.width(), photoHeight = photo.height();
    const int canvasWidth = left + photoWidth + right, canvasHeight = top + photoHeight + bottom;
    checkPixelCount(canvasWidth, canvasHeight, FailureStep::None);
    WorkingGeometry work = workingGeometry(photoWidth, photoHeight, left, top, right, bottom, shadowBlur, cornerRadius,
                                           backgroundBlur);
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
    // A radius below zero cuts no corner.
    const int cornerRows = std::max(0, cornerRadius);
    SkipRect photoBody{left, top + cornerRows, photoWidth, photoHeight - 2 * cornerRows};
    RgbaImage canvas = work.width != canvasWidth ? lanczosResize(merged, canvasWidth, canvasHeight, photoBody) : std::move(merged);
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
            std::uint8_t *out = canvas.row(canvasY) + std::ptrdiff_t(left) * 4;
            bool cornerRow = y < cornerRadius || y > photoHeight - cornerRadius;
            if (!cornerRow) {
                std::copy(in + std::size_t(firstX) * 4, in + std::size_t(lastX) * 4, out + std::size_t(firstX) * 4);
                continue;
            }
            for (int x = firstX; x < lastX; ++x) {
                if (isOutsideRoundedCorner(x, y, photoWidth, photoHeight, cornerRadius)) continue;
                std::copy(in + std::size_t(x) * 4, in + std::size_t(x) * 4 + 4, out + std::size_t(x) * 4);
            }
        }
    });
    printLine("applyBlurShadow() 填充原图 耗时：" + clock.elapsedText() + "\n");
    return canvas;
}

}  // namespace pixwork
