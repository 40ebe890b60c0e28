#include "jpeg_codec.h"

#include <jerror.h>

namespace pixwork::jpeg_codec {

[[noreturn]] void throwJpegFailure(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX] = {};
    (*info->err->format_message)(info, text);
    throw JpegFailure(text);
}

void onJpegMessage(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code != JWRN_EXTRANEOUS_DATA) throwJpegFailure(info);
}

void useThrowingErrors(jpeg_error_mgr &errors) {
    jpeg_std_error(&errors);
    errors.error_exit = throwJpegFailure;
    errors.emit_message = onJpegMessage;
}

}  // namespace pixwork::jpeg_codec
