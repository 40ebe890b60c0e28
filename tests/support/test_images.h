#pragma once
// Images made inside the tests, and access to the shared camera photos.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

// A JPEG of the given size with a smooth colour gradient; fields are libvips
// metadata fields written into its EXIF (for example "exif-ifd0-Make" -> "Canon").
Bytes makeJpeg(int width, int height, const std::map<std::string, std::string> &fields = {}, int orientation = 0);
// makeJpeg's gradient with a camera make in its EXIF, the given orientation
// tag (0: none) and libvips's built-in sRGB profile embedded.
Bytes makeProfiledJpeg(int width, int height, int orientation);
Bytes makePng(int width, int height, bool withAlpha);
Bytes makeGif(int width, int height);
Bytes makeTiff(int width, int height);
Bytes makeBmp(int width, int height);
// A HEIF (HEVC) image of the given JPEG's pixels and metadata; orientation > 0
// is written into its EXIF only, as libvips writes it (no container rotation).
Bytes heifFromJpeg(const Bytes &jpeg, int orientation = 0);

// A JPEG whose frame header claims width x height (the body stays small).
Bytes jpegClaimingSize(int width, int height);

struct ImageInfo {
    int width = 0;
    int height = 0;
    int bands = 0;
    std::string loader;  // libvips's loader, e.g. "jpegload_buffer"
    bool interlaced = false;
    bool hasExif = false;
    int orientation = 0;  // 0 when absent
};
ImageInfo inspect(const std::uint8_t *data, std::size_t size);
inline ImageInfo inspect(const Bytes &bytes) { return inspect(bytes.data(), bytes.size()); }

// True when the encoded image carries an ICC colour profile.
bool hasIccProfile(const Bytes &encoded);

// Pixel (x, y) as RGBA of an encoded image.
std::vector<int> pixelAt(const std::uint8_t *data, std::size_t size, int x, int y);

std::string fixturesDir();
Bytes readFile(const std::string &path);
Bytes readFixture(const std::string &name);  // a file of the photos folder

struct ManifestRow {
    std::string path, make, model, orientation, hasGps, lens, date;
    int width = 0, height = 0;
};
std::vector<ManifestRow> readManifest();

}  // namespace testing_support
