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
        return {
            reducedLayerWidth(photoWidth),   std::max(1, photoHeight / kBlurReduction),
            left / kBlurReduction,           top / kBlurReduction,
            right / kBlurReduction,          bottom / kBlurReduction,
            shadowBlur / kBlurReduction,     cornerRadius / kBlurReduction,
            backgroundBlur / kBlurReduction,
        };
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

CardRows::CardRows(const PixelRows &photo, const RgbaImage &layerSource, int left, int top, int right, int bottom,
                   int shadowBlur, int cornerRadius, double backgroundBlur)
    : _photo(photo), _left(left), _top(top) {
    StepClock clock;
    const int photoWidth = photo.width, photoHeight = photo.height;
    checkMargins(photoWidth, photoHeight, left, top, right, bottom);
    _width = left + photoWidth + right;
    _height = top + photoHeight + bottom;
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
        // Along x first, then y, as lanczosResize works: a source already
        // at the layer's width gives the same layer.
        RgbaImage reduced = lanczosResize(layerSource, work.width, work.height);
        RgbaImage background = gaussianBlur(reduced, work.backgroundSigma);
        drawOver(merged, background, 0, 0);
        drawOver(merged, shadow, 0, 0);
    }
    printLine("applyBlurShadow() 阴影边框及背景合并 耗时：" + clock.elapsedText() + "\n");

    // A radius below zero cuts no corner, as does 0; a radius beyond the
    // photo's height leaves no row whole.
    _photoRadius = std::max(0, cornerRadius);
    const int cornerRows = std::min(_photoRadius, photoHeight);
    _photoBody = {left, top + cornerRows, photoWidth, photoHeight - 2 * cornerRows};
    // The layer is stretched to the card, first along x here, then along y row
    // by row as rows are asked for; rows under the photo's body are left out.
    _background = merged.width() == _width ? std::move(merged) : lanczosResize(merged, _width, merged.height());
    if (_background.height() != _height) _stretch = std::make_unique<VerticalResampler>(_background, _height);
}

void CardRows::rgbaRows(int firstRow, int lastRow, int firstColumn, int lastColumn,
                        const std::function<std::uint8_t *(int)> &rowOut) const {
    if (_stretch) {
        _stretch->resampleRows(firstRow, lastRow, firstColumn, lastColumn, _photoBody, rowOut);
    } else {
        for (int y = firstRow; y < lastRow; ++y) {
            const std::uint8_t *in = _background.row(y);
            std::copy(in + std::size_t(firstColumn) * 4, in + std::size_t(lastColumn) * 4, rowOut(y));
        }
    }
    for (int y = firstRow; y < lastRow; ++y) drawPhotoRow(y, firstColumn, lastColumn, rowOut(y));
}

void CardRows::drawPhotoRow(int canvasY, int firstColumn, int lastColumn, std::uint8_t *out) const {
    const int photoWidth = _photo.width, photoHeight = _photo.height;
    const int y = canvasY - _top;
    if (y < 0 || y >= photoHeight) return;
    // Photo column x lands on canvas column left + x.
    const int firstX = std::max({0, -_left, firstColumn - _left});
    const int lastX = std::min({photoWidth, _width - _left, lastColumn - _left});
    if (firstX >= lastX) return;
    const std::uint8_t *in = _photo.row(y);
    auto copyPixel = [&](int x) {
        const std::uint8_t *px = in + std::size_t(x) * std::size_t(_photo.channels);
        std::uint8_t *to = out + std::size_t(_left + x - firstColumn) * 4;
        to[0] = px[0];
        to[1] = px[1];
        to[2] = px[2];
        to[3] = _photo.channels == 4 ? px[3] : 255;
    };
    bool cornerRow = y < _photoRadius || y > photoHeight - _photoRadius;
    if (!cornerRow && _photo.channels == 4) {
        std::copy(in + std::size_t(firstX) * 4, in + std::size_t(lastX) * 4,
                  out + std::size_t(_left + firstX - firstColumn) * 4);
        return;
    }
    for (int x = firstX; x < lastX; ++x) {
        if (cornerRow && isOutsideRoundedCorner(x, y, photoWidth, photoHeight, _photoRadius)) continue;
        copyPixel(x);
    }
}

RgbaImage framedImage(const RgbaImage &photo, int left, int top, int right, int bottom, int shadowBlur,
                      int cornerRadius, double backgroundBlur) {
    StepClock clock;  // the card's own step lines start at the same time
    CardRows rows(PixelRows::of(photo), photo, left, top, right, bottom, shadowBlur, cornerRadius, backgroundBlur);
    RgbaImage canvas(rows.width(), rows.height());
    printLine("applyBlurShadow() Resize 耗时：" + clock.elapsedText() + "\n");
    // Rows are independent; the first touch of the canvas's fresh pages is
    // much of the cost, so it is shared between the cores.
    parallelRanges(canvas.height(), [&](int firstRow, int lastRow) {
        rows.rgbaRows(firstRow, lastRow, 0, canvas.width(), [&](int y) { return canvas.row(y); });
    });
    printLine("applyBlurShadow() 填充原图 耗时：" + clock.elapsedText() + "\n");
    return canvas;
}

}  // namespace pixwork
