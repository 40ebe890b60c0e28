#pragma once
// Photos the benchmarks share: camera-sized JPEGs made from a fixture, and
// the bytes of files and libvips blobs.

#include <vips/vips8>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace bench {

using Bytes = std::vector<uint8_t>;

// The blob's bytes; the blob is released.
inline Bytes takeBlob(VipsBlob *blob) {
    size_t length = 0;
    auto *data = static_cast<const uint8_t *>(vips_blob_get(blob, &length));
    Bytes bytes(data, data + length);
    vips_area_unref(VIPS_AREA(blob));
    return bytes;
}

inline Bytes readFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The source stretched to 6000 x 4000 pixels and brightened by variant, so
// that each copy differs a little and no cache helps.
inline vips::VImage cameraSizedPhoto(const vips::VImage &source, int variant) {
    vips::VImage photo =
        source.resize(6000.0 / source.width(), vips::VImage::option()->set("vscale", 4000.0 / source.height()));
    return (photo + variant).cast(VIPS_FORMAT_UCHAR).copy();
}

}  // namespace bench
