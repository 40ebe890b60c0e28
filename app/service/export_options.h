#pragma once
// What an export makes of every photo: the metadata its file keeps, whether
// it is re-encoded, its size and its JPEG quality. One value, chosen in the
// export panel (and remembered there) or on lumora-batch's command line.

// What a framed file keeps of the photo's metadata. The colour profile stays
// in every case: without it the colours change.
enum class ExportMetadata {
    all,        // everything
    noLocation, // all but where the photo was taken: GPS data, the places of maker notes, XMP and IPTC
    none,       // no EXIF, XMP or IPTC
};

struct ExportOptions {
    static constexpr int kOriginalSize = 0;
    // The long edges a size may ask for; a frame larger than its photo's own
    // frame is never made: the file keeps its original size.
    static constexpr int kMinLongEdge = 64;
    static constexpr int kMaxLongEdge = 32768;
    static constexpr int kMinQuality = 1;
    static constexpr int kMaxQuality = 100;

    ExportMetadata metadata = ExportMetadata::all;
    // Decode and encode every frame even where the photo's own JPEG data could be kept.
    bool reencode = false;
    // The framed file's long edge in pixels, or kOriginalSize.
    int longEdge = kOriginalSize;
    // JPEG quality of a re-encoded file. The photo's own JPEG data is kept
    // only at the original size and quality 100: a lower quality re-encodes.
    int quality = kMaxQuality;

    // Whether a frame at the original size keeps the photo's own JPEG data
    // where it can: neither re-encoding nor a lower quality chosen.
    bool keepsPhotoData() const { return !reencode && quality == kMaxQuality; }

    static bool isLongEdge(int pixels) { return pixels >= kMinLongEdge && pixels <= kMaxLongEdge; }
    static bool isQuality(int quality) { return quality >= kMinQuality && quality <= kMaxQuality; }

    bool operator==(const ExportOptions &) const = default;
};
