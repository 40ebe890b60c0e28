#pragma once
// The card of the blurred-background frame: a blurred, stretched copy of the
// photo as background, a soft dark shadow, and the photo with rounded corners.

#include "raster.h"

namespace pixwork {

// Blur and background work at a tenth of the size once a side reaches this.
constexpr int kReducedRegimeSide = 800;
constexpr int kBlurReduction = 10;

inline bool isReducedRegime(int width, int height) {
    return width >= kReducedRegimeSide || height >= kReducedRegimeSide;
}

// The layer on which the shadow and the background are laid out.
struct WorkingGeometry {
    int width, height;
    int left, top, right, bottom;
    int shadowSigma, radius;
    double backgroundSigma;
};

WorkingGeometry workingGeometry(int photoWidth, int photoHeight, int left, int top, int right, int bottom,
                                int shadowBlur, int cornerRadius, double backgroundBlur);

// The framed card of (left + W + right) x (top + H + bottom) pixels, colour not premultiplied.
RgbaImage framedImage(const RgbaImage &photo, int left, int top, int right, int bottom, int shadowBlur,
                      int cornerRadius, double backgroundBlur);

}  // namespace pixwork
