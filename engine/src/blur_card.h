#pragma once
// The card of the blurred-background frame: a blurred, stretched copy of the
// photo as background, a soft dark shadow, and the photo with rounded corners.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>

#include "raster.h"

namespace pixwork {

// Blur and background work at a tenth of the size once a side reaches this.
constexpr int kReducedRegimeSide = 800;
constexpr int kBlurReduction = 10;

inline bool isReducedRegime(int width, int height) {
    return width >= kReducedRegimeSide || height >= kReducedRegimeSide;
}

// The width of a reduced regime's layer for a photo of that width (the
// layer follows the photo, not the card).
inline int reducedLayerWidth(int photoWidth) { return std::max(1, photoWidth / kBlurReduction); }

// The layer on which the shadow and the background are laid out.
struct WorkingGeometry {
    int width, height;
    int left, top, right, bottom;
    int shadowSigma, radius;
    double backgroundSigma;
};

WorkingGeometry workingGeometry(int photoWidth, int photoHeight, int left, int top, int right, int bottom,
                                int shadowBlur, int cornerRadius, double backgroundBlur);

// The card's rows, each made on request once the small layers (the blurred
// background and the shadow) are laid out: rows come in any order, on any
// thread, so an encoder can take them as it goes without the whole card in
// memory. framedImage assembles the same rows.
class CardRows {
public:
    // The photo's pixels must outlive the rows. The background layer is
    // resampled from layerSource: the photo itself (as RGBA), or the photo
    // already resampled along x to the layer's width, as it is when it was
    // made while the photo was decoded. Throws EngineError for margins whose
    // card is out of the engine's range.
    CardRows(const PixelRows &photo, const RgbaImage &layerSource, int left, int top, int right, int bottom,
             int shadowBlur, int cornerRadius, double backgroundBlur);
    CardRows(const CardRows &) = delete;
    CardRows &operator=(const CardRows &) = delete;

    int width() const { return _width; }
    int height() const { return _height; }

    // Columns [firstColumn, lastColumn) of rows [firstRow, lastRow) into
    // rowOut(y), where column firstColumn of row y goes, the row's RGBA
    // pixels following it (colour not premultiplied).
    void rgbaRows(int firstRow, int lastRow, int firstColumn, int lastColumn,
                  const std::function<std::uint8_t *(int)> &rowOut) const;

private:
    void drawPhotoRow(int canvasY, int firstColumn, int lastColumn, std::uint8_t *out) const;

    PixelRows _photo;
    int _left, _top, _width, _height;
    int _photoRadius;
    SkipRect _photoBody;                          // rows the photo covers edge to edge: no background under them
    RgbaImage _background;                        // the background and shadow at the card's width
    std::unique_ptr<VerticalResampler> _stretch;  // to the card's height, when the layer is smaller
};

// The framed card of (left + W + right) x (top + H + bottom) pixels, colour not premultiplied.
RgbaImage framedImage(const RgbaImage &photo, int left, int top, int right, int bottom, int shadowBlur,
                      int cornerRadius, double backgroundBlur);

}  // namespace pixwork
