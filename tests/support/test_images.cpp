/*
 * Makes small encoded images with libvips and reads encoded images back so that tests can check
 * them. The makers start from gradient, or from a given JPEG, set metadata on a copy, save into a
 * blob and let takeBlob turn it into bytes. libvips is started on first use by ensureVips, so
 * callers need no set-up. Apart from that, jpegClaimingSize patches finished bytes, and the last
 * functions read the fixtures folder and its manifest.
 */
#include "test_images.h"

#include <vips/vips8>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "vips_blob.h"

using vips::VImage;

namespace testing_support {

namespace {

// The static's initialiser runs once, even with several threads; a failed start is remembered, so
// each later call throws too.
void ensureVips() {
    static bool started = [] { return VIPS_INIT("tests") == 0; }();
    if (!started) throw std::runtime_error("libvips did not start");
}

VImage gradient(int width, int height, int bands) {
    ensureVips();
    VImage x = VImage::xyz(width, height).extract_band(0);
    VImage y = VImage::xyz(width, height).extract_band(1);
    // The largest x maps to 255: with width 101, x = 50 gives 127.5 and x = 100 gives 255. max(1,
    // ...) avoids dividing by zero when the image is one pixel wide.
    VImage r = (x * 255.0 / std::max(1, width - 1));
    VImage g = (y * 255.0 / std::max(1, height - 1));
    VImage b = (r + g) / 2;
    std::vector<VImage> channels = {r, g, b};
    if (bands == 4) channels.push_back(VImage::black(width, height) + 128);
    // The bands are floating point up to here; the cast makes them 8-bit, and the copy tags them
    // as sRGB.
    VImage image = VImage::bandjoin(channels)
                       .cast(VIPS_FORMAT_UCHAR)
                       .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    return image;
}

// The bytes of a saver's "buffer" output; the reference it gave is dropped.
Bytes takeBlob(VipsBlob *saved) {
    // The bytes are copied while blob still holds its reference, so the result does not depend on
    // libvips's memory.
    const pixwork::VipsBlobRef blob(saved);
    std::size_t length = 0;
    auto *data = static_cast<const std::uint8_t *>(vips_blob_get(blob.get(), &length));
    return Bytes(data, data + length);
}

}  // namespace

Bytes makeJpeg(int width, int height, const std::map<std::string, std::string> &fields, int orientation) {
    // Metadata is set on a copy because libvips may share an image between operations.
    VImage image = gradient(width, height, 3).copy();
    for (const auto &[name, value] : fields) image.set(name.c_str(), value.c_str());
    if (orientation > 0) image.set("orientation", orientation);
    VipsBlob *blob = nullptr;
    // "buffer" is an output argument: the saver stores the blob through this address while the
    // call runs.
    image.jpegsave_buffer(VImage::option()->set("Q", 90)->set("buffer", &blob));
    return takeBlob(blob);
}

bool hasIccProfile(const Bytes &encoded) {
    ensureVips();
    return VImage::new_from_buffer(encoded.data(), encoded.size(), "").get_typeof(VIPS_META_ICC_NAME) != 0;
}

Bytes makeProfiledJpeg(int width, int height, int orientation) {
    VImage image = gradient(width, height, 3).copy();
    image.set("exif-ifd0-Make", "Canon");
    if (orientation > 0) image.set("orientation", orientation);
    VipsBlob *blob = nullptr;
    image.jpegsave_buffer(VImage::option()->set("Q", 90)->set("profile", "srgb")->set("buffer", &blob));
    return takeBlob(blob);
}

Bytes heifFromJpeg(const Bytes &jpeg, int orientation) {
    ensureVips();
    // libvips reads the caller's bytes in place and decodes them on demand, so jpeg must stay
    // alive until heifsave_buffer returns. Orientation 0 keeps the tag the JPEG already has.
    VImage image = VImage::new_from_buffer(jpeg.data(), jpeg.size(), "").copy();
    if (orientation > 0) image.set("orientation", orientation);
    VipsBlob *blob = nullptr;
    image.heifsave_buffer(VImage::option()->set("Q", 90)->set("buffer", &blob));
    return takeBlob(blob);
}

Bytes makePng(int width, int height, bool withAlpha) {
    VipsBlob *blob = nullptr;
    gradient(width, height, withAlpha ? 4 : 3).pngsave_buffer(VImage::option()->set("buffer", &blob));
    return takeBlob(blob);
}

Bytes makeGif(int width, int height) {
    VipsBlob *blob = nullptr;
    gradient(width, height, 3).gifsave_buffer(VImage::option()->set("buffer", &blob));
    return takeBlob(blob);
}

Bytes makeTiff(int width, int height) {
    VipsBlob *blob = nullptr;
    gradient(width, height, 3).tiffsave_buffer(VImage::option()->set("buffer", &blob));
    return takeBlob(blob);
}

Bytes makeBmp(int width, int height) {
    VipsBlob *blob = nullptr;
    // libvips has no BMP saver of its own, so this goes through its ImageMagick one.
    gradient(width, height, 3).magicksave_buffer(VImage::option()->set("format", "bmp")->set("buffer", &blob));
    return takeBlob(blob);
}

Bytes jpegClaimingSize(int width, int height) {
    Bytes bytes = makeJpeg(64, 64);
    // Looks for the first baseline (FF C0) or progressive (FF C2) frame header, starting after the
    // two-byte start marker. After the marker come two length bytes and one precision byte, then
    // height and width, high byte first: width 50000 is written as C3 50. Each side has 16 bits,
    // so 65536 would become 0. The compressed data stays that of the 64 x 64 picture.
    for (std::size_t i = 2; i + 8 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2)) {
            bytes[i + 5] = std::uint8_t(height >> 8);
            bytes[i + 6] = std::uint8_t(height & 0xFF);
            bytes[i + 7] = std::uint8_t(width >> 8);
            bytes[i + 8] = std::uint8_t(width & 0xFF);
            return bytes;
        }
    }
    throw std::runtime_error("no frame header found");
}

ImageInfo inspect(const std::uint8_t *data, std::size_t size) {
    ensureVips();
    VImage image = VImage::new_from_buffer(data, size, "");
    ImageInfo info;
    info.width = image.width();
    info.height = image.height();
    info.bands = image.bands();
    info.loader = image.get_string("vips-loader");
    // The type is checked first because get_int throws when the field is absent.
    info.interlaced = image.get_typeof("interlaced") != 0 && image.get_int("interlaced") != 0;
    info.hasExif = image.get_typeof("exif-data") != 0;
    info.orientation = image.get_typeof("orientation") != 0 ? image.get_int("orientation") : 0;
    return info;
}

std::vector<int> pixelAt(const std::uint8_t *data, std::size_t size, int x, int y) {
    ensureVips();
    VImage image = VImage::new_from_buffer(data, size, "");
    std::vector<double> values = image.getpoint(x, y);
    std::vector<int> rgba;
    // Adding 0.5 rounds to the nearest integer: 127.6 becomes 128, where a plain cast gives 127.
    for (double v : values) rgba.push_back(int(v + 0.5));
    // Only three-band images gain an opaque alpha; a one-band image still returns a single value.
    if (rgba.size() == 3) rgba.push_back(255);
    return rgba;
}

std::string fixturesDir() { return LUMORA_FIXTURES_DIR; }

Bytes readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes readFixture(const std::string &name) { return readFile(fixturesDir() + "/photos/" + name); }

std::vector<ManifestRow> readManifest() {
    std::ifstream in(fixturesDir() + "/MANIFEST.tsv");
    std::vector<ManifestRow> rows;
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream stream(line);
        std::string cell;
        while (std::getline(stream, cell, '\t')) cells.push_back(cell);
        // getline yields no cell after a final tab, so a row with empty last columns comes out
        // short. Padding keeps the indexes below valid.
        cells.resize(10);
        ManifestRow row{cells[0], cells[1], cells[2], cells[3], cells[4], cells[5], cells[6]};
        // An empty cell means 0; text that does not start with a number makes stoi throw.
        row.width = cells[7].empty() ? 0 : std::stoi(cells[7]);
        row.height = cells[8].empty() ? 0 : std::stoi(cells[8]);
        rows.push_back(row);
    }
    return rows;
}

}  // namespace testing_support
