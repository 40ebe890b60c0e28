/*
 * Builds an ICC profile from the nclx colour of a HEIF file held in memory. libheif opens the file
 * just long enough to hand over the primary image's primaries, white point and transfer code; the
 * code selects an lcms2 tone curve, and lcms2 joins curve and primaries into a profile that is
 * written out as bytes. A step that fails or does not apply ends in nullopt, so a caller cannot
 * tell a damaged file from one that needs no profile. Small deleters tie the C objects to
 * unique_ptr, which lets the early returns release them.
 */
#include "heif_colour.h"

#include <lcms2.h>
#include <libheif/heif.h>

#include <array>
#include <memory>

#include "heif_handles.h"

namespace pixwork {

namespace {

struct NclxFree {
    void operator()(heif_color_profile_nclx *nclx) const { heif_nclx_color_profile_free(nclx); }
};
struct ProfileClose {
    void operator()(void *profile) const { cmsCloseProfile(profile); }
};
struct CurveFree {
    void operator()(cmsToneCurve *curve) const { cmsFreeToneCurve(curve); }
};
struct MluFree {
    void operator()(cmsMLU *mlu) const { cmsMLUfree(mlu); }
};

// The nclx colour of the primary image, when it has one and no ICC profile.
std::unique_ptr<heif_color_profile_nclx, NclxFree> nclxColour(const std::uint8_t *data, std::size_t size) {
    // The context reads data in place, so the buffer must outlive it. The nclx struct is a
    // separate allocation and stays valid after context and handle are gone.
    HeifContextRef context(heif_context_alloc());
    if (!context || heif_context_read_from_memory_without_copy(context.get(), data, size, nullptr).code != heif_error_Ok)
        return nullptr;
    heif_image_handle *primary = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &primary).code != heif_error_Ok) return nullptr;
    HeifHandleRef handle(primary);
    if (heif_image_handle_get_color_profile_type(handle.get()) != heif_color_profile_type_nclx) return nullptr;
    heif_color_profile_nclx *nclx = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle.get(), &nclx).code != heif_error_Ok) return nullptr;
    return std::unique_ptr<heif_color_profile_nclx, NclxFree>(nclx);
}

// The curve of a transfer characteristic as lcms2's parametric curves state
// it; null for one they cannot (PQ, HLG, logarithmic).
std::unique_ptr<cmsToneCurve, CurveFree> transferCurve(heif_transfer_characteristics transfer) {
    switch (transfer) {
        case heif_transfer_characteristic_unspecified:  // phones' Display P3 uses the sRGB curve
        case heif_transfer_characteristic_IEC_61966_2_1: {
            // Type 4 takes g, a, b, c, d: (a*x + b)^g from d upwards and c*x below it. An encoded
            // 0.5 becomes ((0.5 + 0.055) / 1.055)^2.4, about 0.214.
            const cmsFloat64Number srgb[] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
            return std::unique_ptr<cmsToneCurve, CurveFree>(cmsBuildParametricToneCurve(nullptr, 4, srgb));
        }
        case heif_transfer_characteristic_ITU_R_BT_709_5:
        case heif_transfer_characteristic_ITU_R_BT_601_6:
        case heif_transfer_characteristic_ITU_R_BT_2020_2_10bit:
        case heif_transfer_characteristic_ITU_R_BT_2020_2_12bit: {
            // The same form, decoding to linear light: the straight part ends at 0.081 / 4.5 =
            // 0.018, where the power part takes over.
            const cmsFloat64Number rec709[] = {1.0 / 0.45, 1.0 / 1.099, 0.099 / 1.099, 1.0 / 4.5, 0.081};
            return std::unique_ptr<cmsToneCurve, CurveFree>(cmsBuildParametricToneCurve(nullptr, 4, rec709));
        }
        case heif_transfer_characteristic_ITU_R_BT_470_6_System_M:
            return std::unique_ptr<cmsToneCurve, CurveFree>(cmsBuildGamma(nullptr, 2.2));
        case heif_transfer_characteristic_ITU_R_BT_470_6_System_B_G:
            return std::unique_ptr<cmsToneCurve, CurveFree>(cmsBuildGamma(nullptr, 2.8));
        case heif_transfer_characteristic_linear:
            return std::unique_ptr<cmsToneCurve, CurveFree>(cmsBuildGamma(nullptr, 1.0));
        default:
            return nullptr;
    }
}

// Unspecified counts as sRGB on both sides, in step with transferCurve. P3 primaries with an
// unspecified curve are therefore not plain and get a profile; two unspecified values do not.
bool isPlainSrgb(const heif_color_profile_nclx &nclx) {
    const bool srgbPrimaries = nclx.color_primaries == heif_color_primaries_ITU_R_BT_709_5 ||
                               nclx.color_primaries == heif_color_primaries_unspecified;
    const bool srgbCurve = nclx.transfer_characteristics == heif_transfer_characteristic_IEC_61966_2_1 ||
                           nclx.transfer_characteristics == heif_transfer_characteristic_unspecified;
    return srgbPrimaries && srgbCurve;
}

// A failure here is passed over, since the description does not affect the colours.
void describe(cmsHPROFILE profile, const char *text) {
    std::unique_ptr<cmsMLU, MluFree> description(cmsMLUalloc(nullptr, 1));
    if (description && cmsMLUsetASCII(description.get(), "en", "US", text))
        cmsWriteTag(profile, cmsSigProfileDescriptionTag, description.get());
}

}  // namespace

std::optional<std::vector<std::uint8_t>> iccProfileOfNclxColour(const std::uint8_t *data, std::size_t size) {
    const auto nclx = nclxColour(data, size);
    if (!nclx || isPlainSrgb(*nclx)) return std::nullopt;
    const auto curve = transferCurve(nclx->transfer_characteristics);
    if (!curve) return std::nullopt;
    const cmsCIExyY white = {nclx->color_primary_white_x, nclx->color_primary_white_y, 1.0};
    const cmsCIExyYTRIPLE primaries = {{nclx->color_primary_red_x, nclx->color_primary_red_y, 1.0},
                                       {nclx->color_primary_green_x, nclx->color_primary_green_y, 1.0},
                                       {nclx->color_primary_blue_x, nclx->color_primary_blue_y, 1.0}};
    // One curve serves red, green and blue. lcms2 stores its own copy, so curve remains the owner
    // and frees it once.
    std::array<cmsToneCurve *, 3> curves = {curve.get(), curve.get(), curve.get()};
    std::unique_ptr<void, ProfileClose> profile(cmsCreateRGBProfile(&white, &primaries, curves.data()));
    if (!profile) return std::nullopt;
    describe(profile.get(), "Colour of the HEIF photo (nclx)");
    cmsUInt32Number length = 0;
    // With a null buffer the call only reports the length needed; the second call fills the buffer
    // and reports what it wrote.
    if (!cmsSaveProfileToMem(profile.get(), nullptr, &length) || length == 0) return std::nullopt;
    std::vector<std::uint8_t> bytes(length);
    if (!cmsSaveProfileToMem(profile.get(), bytes.data(), &length)) return std::nullopt;
    bytes.resize(length);
    return bytes;
}

}  // namespace pixwork
