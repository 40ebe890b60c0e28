#include "vips_runtime.h"

#include <vips/vips.h>

#include <atomic>
#include <mutex>

#include "engine_error.h"
#include "engine_log.h"

namespace pixwork {

namespace {

enum class VipsState { NotStarted, Running, ShutDown };

std::mutex startLock;
VipsState vipsState = VipsState::NotStarted;  // guarded by startLock
std::atomic<int> startCount{0};

std::mutex initializeLock;
std::atomic<bool> initializedExplicitly{false};

// Blocks every libvips loader but those of the formats the engine reads, in
// the whole process: no other decoder (ImageMagick's, the PDF and SVG
// libraries', ...) ever sees a byte handed to the engine. HEIF stays loadable
// for convertHeifToJpeg; the generic load path refuses it (see loadStrict).
void allowOnlyTheEnginesLoaders() {
    vips_operation_block_set("VipsForeignLoad", TRUE);
    for (const char *loader : kAllowedLoaderClasses) vips_operation_block_set(loader, FALSE);
}

// Caller holds startLock.
void startVips(bool explicitStart) {
    if (VIPS_INIT("pixwork") != 0) {
        std::string detail = vips_error_buffer();
        vips_error_clear();
        throw EngineError(FailureStep::Load, "libvips failed to start: " + detail);
    }
    allowOnlyTheEnginesLoaders();
    if (explicitStart) {
        vips_leak_set(TRUE);
        vips_concurrency_set(0);
        vips_cache_set_max(0);
        vips_cache_set_max_mem(0);
    } else {
        vips_concurrency_set(1);
        vips_cache_set_max(100);
        vips_cache_set_max_mem(52428800);
    }
    vips_cache_set_max_files(0);
    vipsState = VipsState::Running;
    ++startCount;
}

}  // namespace

void ensureVipsStarted() {
    std::lock_guard<std::mutex> lock(startLock);
    if (vipsState == VipsState::Running) return;
    if (vipsState == VipsState::ShutDown) {
        throw EngineError(FailureStep::Load, "libvips has been shut down and cannot start again");
    }
    startVips(false);
}

void initializeVipsExplicitly() {
    std::lock_guard<std::mutex> lock(initializeLock);
    if (initializedExplicitly) return;
    {
        std::lock_guard<std::mutex> start(startLock);
        if (vipsState == VipsState::NotStarted) startVips(true);
    }
    initializedExplicitly = true;
    printLine("pixkit dll or dylib: initializeVips done! \n");
}

void shutdownVipsIfInitialized() {
    if (!initializedExplicitly) return;
    {
        std::lock_guard<std::mutex> start(startLock);
        if (vipsState == VipsState::Running) {
            vips_shutdown();
            vipsState = VipsState::ShutDown;
        }
    }
    printLine("pixkit dll or dylib: vips shutdown! \n");
}

int vipsStartCount() { return startCount; }

}  // namespace pixwork
