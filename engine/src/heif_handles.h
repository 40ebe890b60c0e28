/*
 * Ties each raw libheif pointer to its own release call, so an early return or an exception still
 * frees it; unique_ptr skips the deleter for null.
 */
#pragma once
// libheif's context and image handle, owned.

#include <libheif/heif.h>

#include <memory>

namespace pixwork {

struct HeifContextFree {
    void operator()(heif_context *context) const { heif_context_free(context); }
};
struct HeifHandleFree {
    void operator()(heif_image_handle *handle) const { heif_image_handle_release(handle); }
};
using HeifContextRef = std::unique_ptr<heif_context, HeifContextFree>;
using HeifHandleRef = std::unique_ptr<heif_image_handle, HeifHandleFree>;

}  // namespace pixwork
