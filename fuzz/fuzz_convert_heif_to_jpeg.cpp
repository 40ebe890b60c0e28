#include <cstdlib>
#include <cstring>

#include "fuzz_input.h"
#include "fuzz_mutation.h"
#include "heif_files.h"
#include "pixwork.h"
#include "test_images.h"

namespace {

// Well-formed HEIF files made once: one coded image, a 2 x 2 grid of it and
// grids nested two deep; the fuzzer's input mutates them.
const std::vector<std::vector<uint8_t>> &madeHeifFiles() {
    static const std::vector<std::vector<uint8_t>> files = [] {
        std::vector<std::vector<uint8_t>> made;
        if (!vipsStarted()) return made;
        made.push_back(testing_support::heifFromJpeg(testing_support::makeJpeg(48, 32), 6));
        made.push_back(heif_files::tiledGrid(2, 2, 128, 128));
        made.push_back(heif_files::tiledGrid(1, 1, 64, 64, 2));
        return made;
    }();
    return files;
}

bool isJpeg(const uint8_t *data, int32_t length) { return length > 3 && data[0] == 0xFF && data[1] == 0xD8; }

}  // namespace

// convertHeifToJpeg and readMetadataDocument on mutated HEIF files and grids,
// or on the input's bytes as they are: every answer is a JPEG or a failure.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input{data, size};
    const int32_t choice = input.take(4);
    std::vector<uint8_t> file;
    if (choice > 0 && size_t(choice) <= madeHeifFiles().size()) {
        file = madeHeifFiles()[size_t(choice - 1)];
        applyMutations(input, file);
    } else {
        file.assign(data, data + size);
    }
    int32_t length = -1;
    char *message = nullptr;
    uint8_t *jpeg = convertHeifToJpeg(file.data(), int32_t(file.size()), 90, &length, &message);
    if (jpeg && !isJpeg(jpeg, length)) std::abort();
    if (!jpeg && length != 0) std::abort();
    freeAll(jpeg, message);
    message = nullptr;
    freeAll(readMetadataDocument(file.data(), int32_t(file.size()), &message), message);
    return 0;
}
