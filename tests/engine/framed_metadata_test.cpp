// What a framed file carries of its photo: the metadata choice (all, all but
// the location, none but the colour profile) and an EXIF thumbnail of the
// framed picture instead of the photo's own.

#include <gtest/gtest.h>

#include <vips/vips8>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine_calls.h"
#include "vips_blob.h"

using namespace testing_support;
using vips::VImage;

namespace {

VImage halves(int width, int height, std::vector<double> left, std::vector<double> right) {
    VImage x = VImage::xyz(width, height).extract_band(0);
    return (x < width / 2)
        .ifthenelse(left, right)
        .cast(VIPS_FORMAT_UCHAR)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

Bytes savedJpeg(const VImage &image, bool strip) {
    VipsBlob *saved = nullptr;
    image.jpegsave_buffer(VImage::option()
                              ->set("Q", 95)
                              ->set("strip", strip)
                              ->set("profile", strip ? "none" : "srgb")
                              ->set("buffer", &saved));
    const pixwork::VipsBlobRef blob(saved);
    std::size_t length = 0;
    const auto *data = static_cast<const std::uint8_t *>(vips_blob_get(blob.get(), &length));
    return Bytes(data, data + length);
}

const char kXmp[] =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\" xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" "
    "xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
    "xmlns:Iptc4xmpCore=\"http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/\" "
    "xmlns:drone-dji=\"http://www.dji.com/drone-dji/1.0/\" "
    "exif:GPSLatitude=\"41,51.18N\" xmp:Rating=\"5\" drone-dji:GpsLatitude=\"41.853\" "
    "drone-dji:GpsLongitude=\"12.488\">"
    "<drone-dji:AbsoluteAltitude>+35.20</drone-dji:AbsoluteAltitude>"
    "<drone-dji:RelativeAltitude>+1.10</drone-dji:RelativeAltitude>"
    "<photoshop:City>Roma</photoshop:City><exif:GPSLongitude>12,29.33E</exif:GPSLongitude>"
    "<Iptc4xmpCore:Location>Trastevere</Iptc4xmpCore:Location><xmp:Label>Keep me</xmp:Label>"
    "</rdf:Description></rdf:RDF></x:xmpmeta>";

// A Photoshop resource block with IPTC content location code and name (2:26,
// 2:27), City (2:90), Country name (2:101) and a caption (2:120).
std::string iptcBlock() {
    auto dataset = [](int number, const std::string &text) {
        return std::string{0x1C, 0x02, char(number), 0x00, char(text.size())} + text;
    };
    const std::string iim = dataset(26, "IT-RM") + dataset(27, "Lazio coast") + dataset(90, "Roma") +
                            dataset(101, "Italy") + dataset(120, "keep this");
    std::string block = std::string("Photoshop 3.0") + '\0' + "8BIM" + std::string{0x04, 0x04, 0, 0};
    block += std::string{0, 0, 0, char(iim.size())} + iim;
    if (iim.size() & 1) block += '\0';
    return block;
}

// A 64 x 48 grey photo, stored turned by orientation, with GPS in its EXIF,
// location in its XMP and IPTC, a colour profile and, if asked, an EXIF
// thumbnail whose left half is red and right half blue.
Bytes photoWithMetadata(int orientation, bool withThumbnail) {
    VImage image = halves(64, 48, {128, 128, 128}, {128, 128, 128}).copy();
    image.set("exif-ifd0-Make", "Canon");
    image.set("exif-ifd3-GPSLatitudeRef", "N");
    image.set("exif-ifd3-GPSLatitude", "41/1 51/1 10/1");
    image.set("orientation", orientation);
    vips_image_set_blob_copy(image.get_image(), VIPS_META_XMP_NAME, kXmp, sizeof kXmp - 1);
    const std::string iptc = iptcBlock();
    vips_image_set_blob_copy(image.get_image(), VIPS_META_IPTC_NAME, iptc.data(), iptc.size());
    if (withThumbnail) {
        const Bytes thumbnail = savedJpeg(halves(32, 24, {255, 0, 0}, {0, 0, 255}), true);
        vips_image_set_blob_copy(image.get_image(), "jpeg-thumbnail-data", thumbnail.data(), thumbnail.size());
    }
    return savedJpeg(image, false);
}

PixworkFrame bottomFrame(int width, int height, int metadata) {
    PixworkFrame frame{};
    frame.frameTemplate = PIXWORK_FRAME_BOTTOM;
    frame.canvasWidth = width;
    frame.canvasHeight = height + 16;
    frame.metadata = metadata;
    return frame;
}

VImage framed(const Bytes &photo, const PixworkFrame &frame, Bytes &keep) {
    int32_t length = 0;
    char *message = nullptr;
    EngineAnswer answer;
    answer.image.reset(renderFramedPhoto(photo.data(), int32_t(photo.size()), &frame, nullptr, 0, &length, &message));
    answer.length = length;
    std::string text = message ? message : "";
    std::free(message);
    EXPECT_TRUE(answer.image) << text;
    keep = answer.bytes();
    return VImage::new_from_buffer(keep.data(), keep.size(), "");
}

std::string blobText(const VImage &image, const char *name) {
    if (image.get_typeof(name) == 0) return {};
    std::size_t length = 0;
    const auto *data = static_cast<const char *>(image.get_blob(name, &length));
    return std::string(data, length);
}

TEST(LocationAndSerialNumbersWithoutAChoice, EachChoiceKeepsWhatItPromises) {
    const Bytes photo = photoWithMetadata(1, true);
    const struct {
        int choice;
        bool exif, location, otherXmpAndIptc;
    } cases[] = {
        {PIXWORK_METADATA_ALL, true, true, true},
        {PIXWORK_METADATA_NO_LOCATION, true, false, true},
        {PIXWORK_METADATA_NONE, false, false, false},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.choice);
        Bytes bytes;
        const VImage out = framed(photo, bottomFrame(64, 48, test.choice), bytes);
        const std::string xmp = blobText(out, VIPS_META_XMP_NAME), iptc = blobText(out, VIPS_META_IPTC_NAME);
        EXPECT_EQ(out.get_typeof(VIPS_META_EXIF_NAME) != 0, test.exif);
        EXPECT_EQ(out.get_typeof("exif-ifd0-Make") != 0, test.exif);
        EXPECT_EQ(out.get_typeof("exif-ifd3-GPSLatitude") != 0, test.location);
        for (const char *field : {"GPSLatitude", "GPSLongitude", "Roma", "Trastevere", "GpsLatitude", "GpsLongitude",
                                  "AbsoluteAltitude", "RelativeAltitude"}) {
            EXPECT_EQ(xmp.find(field) != std::string::npos, test.location) << field << " in " << xmp;
        }
        for (const char *field : {"IT-RM", "Lazio coast", "Roma", "Italy"}) {
            EXPECT_EQ(iptc.find(field) != std::string::npos, test.location) << field;
        }
        EXPECT_EQ(xmp.find("Rating=\"5\"") != std::string::npos, test.otherXmpAndIptc) << xmp;
        EXPECT_EQ(xmp.find("Keep me") != std::string::npos, test.otherXmpAndIptc) << xmp;
        EXPECT_EQ(iptc.find("keep this") != std::string::npos, test.otherXmpAndIptc);
        EXPECT_NE(out.get_typeof(VIPS_META_ICC_NAME), 0u) << "the colour profile is no metadata to remove";
    }
}

TEST(LocationAndSerialNumbersWithoutAChoice, AnUnknownChoiceIsRefused) {
    Bytes bytes;
    const Bytes photo = photoWithMetadata(1, false);
    const PixworkFrame frame = bottomFrame(64, 48, 7);
    int32_t length = -1;
    char *message = nullptr;
    EXPECT_EQ(renderFramedPhoto(photo.data(), int32_t(photo.size()), &frame, nullptr, 0, &length, &message), nullptr);
    EXPECT_EQ(length, 0);
    std::free(message);
}

std::vector<int> pixel(const VImage &image, double x, double y) {
    std::vector<double> values = image.getpoint(int(x), int(y));
    return {int(values[0]), int(values[1]), int(values[2])};
}

bool isRed(const std::vector<int> &rgb) { return rgb[0] > 180 && rgb[1] < 80 && rgb[2] < 80; }
bool isBlue(const std::vector<int> &rgb) { return rgb[2] > 180 && rgb[0] < 80 && rgb[1] < 80; }
bool isWhite(const std::vector<int> &rgb) { return rgb[0] > 230 && rgb[1] > 230 && rgb[2] > 230; }

TEST(AStaleThumbnail, TheThumbnailShowsTheFramedPhotoUpright) {
    const struct {
        int orientation;
        int uprightWidth, uprightHeight;
    } cases[] = {{1, 64, 48}, {6, 48, 64}};
    for (const auto &test : cases) {
        SCOPED_TRACE(test.orientation);
        Bytes bytes;
        const PixworkFrame frame = bottomFrame(test.uprightWidth, test.uprightHeight, PIXWORK_METADATA_ALL);
        const VImage out = framed(photoWithMetadata(test.orientation, true), frame, bytes);
        ASSERT_NE(out.get_typeof("jpeg-thumbnail-data"), 0u);
        std::size_t length = 0;
        const void *data = out.get_blob("jpeg-thumbnail-data", &length);
        const VImage thumbnail = VImage::new_from_buffer(data, length, "");
        // The frame's shape, at most 160 pixels a side and never larger than the frame.
        EXPECT_NEAR(double(thumbnail.width()) / thumbnail.height(), double(frame.canvasWidth) / frame.canvasHeight,
                    0.05);
        EXPECT_EQ(std::max(thumbnail.width(), thumbnail.height()),
                  std::min(160, std::max(frame.canvasWidth, frame.canvasHeight)));
        const double w = thumbnail.width(), h = thumbnail.height(),
                     photoBottom = h * test.uprightHeight / frame.canvasHeight;
        EXPECT_TRUE(isWhite(pixel(thumbnail, w / 2, h - 2))) << "the band below the photo";
        if (test.orientation == 1) {
            EXPECT_TRUE(isRed(pixel(thumbnail, w * 0.2, photoBottom / 2)));
            EXPECT_TRUE(isBlue(pixel(thumbnail, w * 0.8, photoBottom / 2)));
        } else {  // turned a quarter clockwise: the stored left half is on top
            EXPECT_TRUE(isRed(pixel(thumbnail, w / 2, photoBottom * 0.2)));
            EXPECT_TRUE(isBlue(pixel(thumbnail, w / 2, photoBottom * 0.8)));
        }
        EXPECT_EQ(out.get_int("orientation"), 1);
    }
}

// Cameras that store their photo turned say so for their thumbnail too, in
// IFD1; the framed thumbnail is upright and must not be turned by a viewer.
TEST(AStaleThumbnail, TheThumbnailIsNotSaidToBeTurned) {
    for (const char *name : {"Samsung GT-I9000 (Galaxy S).jpg", "FujiFilm SP-2500.jpg"}) {
        SCOPED_TRACE(name);
        const Bytes photo = readFixture(name);
        const ImageInfo info = inspect(photo);
        ASSERT_EQ(info.orientation, 6);
        Bytes bytes;
        const VImage out = framed(photo, bottomFrame(info.height, info.width, PIXWORK_METADATA_ALL), bytes);
        ASSERT_NE(out.get_typeof("jpeg-thumbnail-data"), 0u);
        const std::string ifd1Orientation =
            out.get_typeof("exif-ifd1-Orientation") == 0 ? "1 (none)" : out.get_string("exif-ifd1-Orientation");
        EXPECT_EQ(ifd1Orientation.substr(0, 2), "1 ") << ifd1Orientation;
    }
}

TEST(AStaleThumbnail, APhotoWithoutAThumbnailGetsNone) {
    Bytes bytes;
    const VImage out = framed(photoWithMetadata(1, false), bottomFrame(64, 48, PIXWORK_METADATA_ALL), bytes);
    EXPECT_EQ(out.get_typeof("jpeg-thumbnail-data"), 0u);
    EXPECT_NE(out.get_typeof("exif-ifd0-Make"), 0u);
}

TEST(AStaleThumbnail, TheBlurCardAndAnOverlayAreInTheThumbnail) {
    const Bytes photo = photoWithMetadata(1, true);
    PixworkFrame frame{};
    frame.frameTemplate = PIXWORK_FRAME_BLUR;
    frame.left = frame.right = 8;
    frame.top = 4;
    frame.bottom = 20;
    frame.canvasWidth = 80;
    frame.canvasHeight = 72;
    frame.shadowBlur = 2;
    frame.backgroundBlur = 4;
    // An opaque green overlay over the band below the card's photo.
    const int overlayWidth = 80, overlayHeight = 12;
    std::vector<std::uint8_t> overlay(std::size_t(overlayWidth) * overlayHeight * 4);
    for (std::size_t at = 0; at < overlay.size(); at += 4) overlay[at + 1] = overlay[at + 3] = 255;
    frame.overlayWidth = overlayWidth;
    frame.overlayHeight = overlayHeight;
    frame.overlayY = 58;
    int32_t length = 0;
    char *message = nullptr;
    EngineAnswer answer;
    answer.image.reset(renderFramedPhoto(photo.data(), int32_t(photo.size()), &frame, overlay.data(),
                                         int32_t(overlay.size()), &length, &message));
    std::free(message);
    answer.length = length;
    ASSERT_TRUE(answer.image);
    const Bytes bytes = answer.bytes();
    const VImage out = VImage::new_from_buffer(bytes.data(), bytes.size(), "");
    std::size_t thumbnailLength = 0;
    const void *data = out.get_blob("jpeg-thumbnail-data", &thumbnailLength);
    const VImage thumbnail = VImage::new_from_buffer(data, thumbnailLength, "");
    EXPECT_NEAR(double(thumbnail.width()) / thumbnail.height(), 80.0 / 72.0, 0.05);
    const double scale = thumbnail.width() / 80.0;
    const std::vector<int> green = pixel(thumbnail, 40 * scale, 64 * scale);
    EXPECT_TRUE(green[1] > 180 && green[0] < 80 && green[2] < 80) << green[0] << "," << green[1] << "," << green[2];
    EXPECT_TRUE(isRed(pixel(thumbnail, (8 + 12) * scale, (4 + 24) * scale)));
}

}  // namespace
