#include "jpeg_codec.h"

#include <jerror.h>

namespace pixwork::jpeg_codec {

[[noreturn]] void throwJpegFailure(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX] = {};
    (*info->err->format_message)(info, text);
    throw JpegFailure(text);
}

bool isUntidyHeader(j_common_ptr info) {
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

}  // namespace pixwork::jpeg_codec
