#pragma once

namespace pixwork {

// The libvips loader classes left unblocked when libvips starts: JPEG, PNG,
// GIF, TIFF and HEIF (which only convertHeifToJpeg uses).
inline constexpr const char *kAllowedLoaderClasses[] = {
    "VipsForeignLoadJpeg", "VipsForeignLoadPng", "VipsForeignLoadNsgif", "VipsForeignLoadTiff", "VipsForeignLoadHeif"};

// Starts libvips with the engine's implicit settings unless it already runs.
// Safe to call from several threads at once: one caller starts, the others wait.
// Throws EngineError (load step) after libvips has been shut down.
void ensureVipsStarted();

// The bodies of the initializeVips and shutdownVips exports.
void initializeVipsExplicitly();
void shutdownVipsIfInitialized();

// How many times libvips has been started in this process (0 or 1); for tests.
int vipsStartCount();

}  // namespace pixwork
