// The camera details reader: whole files (JPEG and HEIF containers), and
// each block on its own, so that the fuzzer reaches the EXIF and maker-note
// reader, the XMP reader and the thermal record reader without a container
// around them. The first byte picks which.

#include "camera_details.h"
#include "fuzz_input.h"
#include "pixwork.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const uint8_t choice = data[0];
    ++data;
    --size;
    // A JPEG or HEIF file, so a camera's photo seeds every reader at once.
    if (choice < 0x80 || size < 8) {
        freeAll(readCameraDetails(data, int32_t(size), nullptr));
        char *message = nullptr;
        freeAll(readCameraDetails(data, int32_t(size), &message), message);
        return 0;
    }
    pixwork::PhotoMetadataBlocks blocks;
    switch (choice % 3) {
        case 0:
            blocks.exif.assign(data, data + size);
            break;
        case 1:
            blocks.xmp.assign(reinterpret_cast<const char *>(data), size);
            break;
        default:
            blocks.flir.assign(data, data + size);
    }
    (void)pixwork::cameraDetails(blocks);
    return 0;
}
