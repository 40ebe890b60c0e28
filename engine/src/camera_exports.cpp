// readCameraDetails: what maker notes, XMP and a thermal camera's record add to the metadata document.

#include "c_strings.h"
#include "camera_details.h"
#include "engine_error.h"
#include "export_guard.h"
#include "metadata_document.h"
#include "pixwork.h"

using namespace pixwork;

char *readCameraDetails(const uint8_t *imageData, int32_t imageSize, char **outMessage) {
    return guardExport(
        [&]() -> char * {
            nlohmann::json details = nlohmann::json::object();
            // Null or empty input skips the reading, so the result is an empty JSON object, not an
            // error.
            if (imageData && imageSize > 0) details = cameraDetails(metadataBlocksOf(imageData, std::size_t(imageSize)));
            char *text = mallocString(compactJson(details));
            // mallocString is noexcept and signals failure by null; throwing here keeps that apart
            // from the null the error handler below returns with its message.
            if (!text) throw std::bad_alloc();
            return text;
        },
        [&](const EngineError &error) -> char * {
            writeSlot(outMessage, mallocString(error.reportText()));
            return nullptr;
        });
}
