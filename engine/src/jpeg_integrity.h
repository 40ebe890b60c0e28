#pragma once
// Tells damaged JPEG data from the untidiness cameras leave.
//
// libvips reads a JPEG's entropy-coded data only as far as the pixels go and
// never reaches the end of the file, so damage that leaves the decoder out of
// step (flipped bytes in the scan) goes unseen: the frame comes out striped.
// Under its strictest setting it also refuses photos every common decoder
// shows, for stray bytes between two header segments. This check decodes
// the entropy-coded data once, to its end, with libjpeg at the cheapest
// settings (one eighth of the size, luminance only, no smoothing) and
// classifies libjpeg's warnings by their code.

#include <cstdint>
#include <memory>
#include <optional>

namespace pixwork {

// Throws EngineError (load step) with libjpeg's own text for the first error
// or warning of data, except stray bytes before a header segment (before the
// first scan), which every common decoder skips. Stray bytes after a scan are
// damage: the decoder lost step inside the scan and finished it early.
// A frame header beyond the engine's pixel limit is refused before decoding.
void checkJpegData(const std::uint8_t *data, std::size_t size);

// The same judgement for the header segments alone (up to the first scan),
// for a read that needs only the header: damage in the body is found when
// the pixels are decoded.
void checkJpegHeader(const std::uint8_t *data, std::size_t size);

// A JPEG decoded by libjpeg at eighths/8 of its size (1 to 8), 8-bit RGB or
// grey, rows packed.
struct ScaledJpeg {
    std::shared_ptr<std::uint8_t[]> pixels;
    int width = 0;
    int height = 0;
    int bands = 0;
};

// data decoded at eighths/8 of its size, its data judged to the end as
// checkJpegData judges it (throws the same EngineError), in one pass: the
// check and the decode of a photo framed smaller. Nothing for a colour space
// other than YCbCr, RGB or grey (CMYK, YCCK), which the caller decodes
// otherwise.
std::optional<ScaledJpeg> decodeCheckedJpeg(const std::uint8_t *data, std::size_t size, int eighths);

}  // namespace pixwork
