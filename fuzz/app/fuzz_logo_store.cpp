// Fuzz target: the custom logo store's reader, fed hand-edited or damaged
// content, and every entry it accepts used as the frame uses it.

#include <QByteArray>

#include <cstddef>
#include <cstdint>

#include "model/camera_logo_entity.h"
#include "model/camera_logo_store.h"
#include "utils/image_utils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray json(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const CammeraLogoRef &logo : CameraLogoStore::parseLogoList(json)) {
        (void)ImageUtils::getLogoBytesData(*logo);
        (void)logo->toJson();
    }
    return 0;
}
