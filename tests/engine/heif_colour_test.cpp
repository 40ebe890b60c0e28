// A HEIF photo whose colour is given by an nclx box (primaries and a transfer
// curve, as phones write Display P3) and no ICC profile is framed with an ICC
// profile that says the same, so viewers do not show its colours as sRGB.

#include <gtest/gtest.h>

#include <lcms2.h>
#include <libheif/heif.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vips/vips8>

#include "engine_calls.h"

using testing_support::Bytes;

namespace {

struct ContextFree {
    void operator()(heif_context *context) const { heif_context_free(context); }
};

heif_error appendTo(heif_context *, const void *data, size_t size, void *userdata) {
    auto *out = static_cast<Bytes *>(userdata);
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    out->insert(out->end(), bytes, bytes + size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// A 64 x 48 red HEIF photo whose colour is stated by an nclx box alone.
Bytes heifWithNclx(heif_color_primaries primaries, heif_transfer_characteristics transfer) {
    std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    heif_encoder *encoder = nullptr;
    EXPECT_EQ(heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &encoder).code,
              heif_error_Ok);
    heif_image *image = nullptr;
    heif_image_create(64, 48, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, 64, 48, 8);
    int stride = 0;
    std::uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            plane[y * stride + x * 3] = 220;
            plane[y * stride + x * 3 + 1] = 40;
            plane[y * stride + x * 3 + 2] = 30;
        }
    }
    heif_color_profile_nclx *nclx = heif_nclx_color_profile_alloc();
    heif_nclx_color_profile_set_color_primaries(nclx, std::uint16_t(primaries));
    heif_nclx_color_profile_set_transfer_characteristics(nclx, std::uint16_t(transfer));
    heif_nclx_color_profile_set_matrix_coefficients(nclx, heif_matrix_coefficients_ITU_R_BT_601_6);
    heif_image_set_nclx_color_profile(image, nclx);
    heif_encoding_options *options = heif_encoding_options_alloc();
    options->output_nclx_profile = nclx;
    options->macOS_compatibility_workaround_no_nclx_profile = 0;  // libheif leaves the box out by default
    const heif_error encoded = heif_context_encode_image(context.get(), image, encoder, options, nullptr);
    EXPECT_EQ(encoded.code, heif_error_Ok) << encoded.message;
    heif_encoding_options_free(options);
    heif_nclx_color_profile_free(nclx);
    heif_image_release(image);
    heif_encoder_release(encoder);
    Bytes file;
    heif_writer writer{1, appendTo};
    heif_context_write(context.get(), &writer, &file);
    return file;
}

// The colour profile of the framed file of heif, converted to JPEG and
// framed as the program does it; empty when the file has none.
Bytes framedProfile(const Bytes &heif) {
    const EngineAnswer converted = callConvertHeif(heif);
    EXPECT_TRUE(converted.image) << converted.message;
    if (!converted.image) return {};
    PixworkFrame frame{};
    frame.frameTemplate = PIXWORK_FRAME_BOTTOM;
    frame.canvasWidth = 64;
    frame.canvasHeight = 64;
    const EngineAnswer answer = callRenderFramed(converted.bytes(), frame);
    EXPECT_TRUE(answer.image) << answer.message;
    if (!answer.image) return {};
    const Bytes jpeg = answer.bytes();
    const vips::VImage out = vips::VImage::new_from_buffer(jpeg.data(), jpeg.size(), "");
    if (out.get_typeof(VIPS_META_ICC_NAME) == 0) return {};
    std::size_t size = 0;
    const auto *profile = static_cast<const std::uint8_t *>(out.get_blob(VIPS_META_ICC_NAME, &size));
    return Bytes(profile, profile + size);
}

// The red primary's X (D50-adapted, as the profile states it).
double redX(const Bytes &profile) {
    cmsHPROFILE opened = cmsOpenProfileFromMem(profile.data(), cmsUInt32Number(profile.size()));
    if (!opened) return 0;
    const auto *red = static_cast<const cmsCIEXYZ *>(cmsReadTag(opened, cmsSigRedColorantTag));
    const double x = red ? red->X : 0;
    cmsCloseProfile(opened);
    return x;
}

TEST(ColourDescribedWithoutAnIccProfile, WideGamutNclxColourGetsAMatchingProfile) {
    const struct {
        heif_color_primaries primaries;
        double redX;  // sRGB's red is 0.436, Display P3's 0.515, BT.2020's 0.673
    } cases[] = {{heif_color_primaries_SMPTE_EG_432_1, 0.515}, {heif_color_primaries_ITU_R_BT_2020_2_and_2100_0, 0.673}};
    for (const auto &test : cases) {
        SCOPED_TRACE(int(test.primaries));
        const Bytes profile = framedProfile(heifWithNclx(test.primaries, heif_transfer_characteristic_IEC_61966_2_1));
        ASSERT_FALSE(profile.empty()) << "the framed file says nothing of its colour";
        EXPECT_NEAR(redX(profile), test.redX, 0.01);
    }
}

TEST(ColourDescribedWithoutAnIccProfile, PlainSrgbAndCurvesNoProfileStatesGetNone) {
    EXPECT_TRUE(framedProfile(heifWithNclx(heif_color_primaries_ITU_R_BT_709_5, heif_transfer_characteristic_IEC_61966_2_1))
                    .empty());
    EXPECT_TRUE(
        framedProfile(heifWithNclx(heif_color_primaries_ITU_R_BT_2020_2_and_2100_0, heif_transfer_characteristic_ITU_R_BT_2100_0_PQ))
            .empty());
}

}  // namespace
