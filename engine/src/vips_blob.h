#pragma once
// Ownership of the VipsBlob references libvips hands out.

#include <vips/vips.h>

#include <memory>

namespace pixwork {

struct VipsBlobUnref {
    void operator()(VipsBlob *blob) const { vips_area_unref(VIPS_AREA(blob)); }
};

// Holds one reference to a blob and drops it with vips_area_unref() when it
// goes. It adopts the reference it is given: one from vips_blob_copy(), from
// g_object_get() of a "blob" property or from a saver's "buffer" output.
using VipsBlobRef = std::unique_ptr<VipsBlob, VipsBlobUnref>;

}  // namespace pixwork
