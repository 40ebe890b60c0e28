/*
 * Feeds libjpeg from a byte array in windows of at most 256 bytes and turns its errors, and its
 * warnings except those about untidy headers, into C++ exceptions. The read position lives in the
 * CheckingSource behind info.src: the fill and skip callbacks move it on, and checkingSourceOffset
 * derives the offset from it. The decompressor must be created before useCheckingSource, which
 * allocates from its memory manager.
 */
#include "jpeg_codec.h"

#include <jerror.h>

#include <algorithm>

namespace pixwork::jpeg_codec {

[[noreturn]] void throwJpegFailure(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX] = {};
    (*info->err->format_message)(info, text);
    throw JpegFailure(text);
}

bool isUntidyHeader(j_common_ptr info) {
    // input_scan_number stays 0 until the first scan header is read; a compressor has no such
    // field, so is_decompressor is tested before the cast.
    return info->err->msg_code == JWRN_EXTRANEOUS_DATA &&
           (!info->is_decompressor || reinterpret_cast<j_decompress_ptr>(info)->input_scan_number == 0);
}

void onJpegMessage(j_common_ptr info, int level) {
    if (level < 0 && !isUntidyHeader(info)) throwJpegFailure(info);
}

void useThrowingErrors(jpeg_error_mgr &errors) {
    jpeg_std_error(&errors);
    errors.error_exit = throwJpegFailure;
    errors.emit_message = onJpegMessage;
}

namespace {

// Below the 512 bytes per block of an MCU that libjpeg-turbo's fast Huffman
// decoder asks to have in its buffer.
constexpr std::size_t kSourceWindow = 256;

struct CheckingSource {
    jpeg_source_mgr manager;  // first: libjpeg hands back a pointer to it
    const std::uint8_t *data;
    std::size_t size;
    std::size_t windowEnd;  // offset just past the bytes handed out so far
    bool pastTheEnd;        // an end marker of its own stands in for missing data
};

CheckingSource &sourceOf(j_decompress_ptr info) { return *reinterpret_cast<CheckingSource *>(info->src); }

void handOutNextWindow(CheckingSource &source) {
    // For 600 bytes the windows are 256, 256 and 88; windowEnd never passes size, so the
    // subtraction cannot wrap.
    const std::size_t length = std::min(kSourceWindow, source.size - source.windowEnd);
    source.manager.next_input_byte = source.data + source.windowEnd;
    source.manager.bytes_in_buffer = length;
    source.windowEnd += length;
}

void startSource(j_decompress_ptr) {}

boolean fillSource(j_decompress_ptr info) {
    CheckingSource &source = sourceOf(info);
    if (source.windowEnd >= source.size) {
        // As libjpeg's own sources do at the end of the data: warn, then an end marker.
        static const JOCTET kEndOfImage[] = {0xFF, JPEG_EOI};
        // Under onJpegMessage this throws; the end marker is handed out only if the installed
        // emit_message returns.
        WARNMS(info, JWRN_JPEG_EOF);
        source.pastTheEnd = true;
        source.manager.next_input_byte = kEndOfImage;
        source.manager.bytes_in_buffer = sizeof kEndOfImage;
        return TRUE;
    }
    handOutNextWindow(source);
    return TRUE;
}

void skipSource(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    CheckingSource &source = sourceOf(info);
    auto remaining = static_cast<std::size_t>(count);
    // With 100 bytes left, a skip of 300 drops them, loads a full window and steps 200 into it.
    while (remaining > source.manager.bytes_in_buffer) {
        remaining -= source.manager.bytes_in_buffer;
        fillSource(info);
    }
    source.manager.next_input_byte += remaining;
    source.manager.bytes_in_buffer -= remaining;
}

void endSource(j_decompress_ptr) {}

}  // namespace

void useCheckingSource(jpeg_decompress_struct &info, const std::uint8_t *data, std::size_t size) {
    // The permanent pool keeps the source until the decompressor is destroyed, so a second call
    // reuses it; an info.src already set must come from here.
    if (!info.src) {
        info.src = static_cast<jpeg_source_mgr *>((*info.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&info),
                                                                           JPOOL_PERMANENT, sizeof(CheckingSource)));
    }
    CheckingSource &source = sourceOf(&info);
    source.manager.init_source = startSource;
    source.manager.fill_input_buffer = fillSource;
    source.manager.skip_input_data = skipSource;
    source.manager.resync_to_restart = jpeg_resync_to_restart;
    source.manager.term_source = endSource;
    source.data = data;
    source.size = size;
    source.windowEnd = 0;
    source.pastTheEnd = false;
    handOutNextWindow(source);
}

std::size_t checkingSourceOffset(const jpeg_decompress_struct &info) {
    const auto &source = *reinterpret_cast<const CheckingSource *>(info.src);
    // The unread bytes now belong to the end marker, not to data; before that, windowEnd 512 with
    // 100 unread gives 412.
    if (source.pastTheEnd) return source.size;
    return source.windowEnd - source.manager.bytes_in_buffer;
}

}  // namespace pixwork::jpeg_codec
