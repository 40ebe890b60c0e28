// Engine figures for a 24-megapixel photo, each as a ratio to the floor: a
// plain libvips decode of the same file and re-encode at quality 100.
// Usage: engine_bench [fixtures folder] [runs]

#include <sys/wait.h>
#include <unistd.h>

#include <vips/vips8>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "pixwork.h"

using vips::VImage;
using Bytes = std::vector<uint8_t>;

namespace {

const char *kPeakFile = "/tmp/lumora-bench-peak";

Bytes takeBlob(VipsBlob *blob)
{
    size_t length = 0;
    auto *data = static_cast<const uint8_t *>(vips_blob_get(blob, &length));
    Bytes bytes(data, data + length);
    vips_area_unref(VIPS_AREA(blob));
    return bytes;
}

// A 6000 x 4000 photo made from the largest fixture, so that it has a real
// photo's detail and EXIF; orientation 6, as a portrait shot straight from a camera.
Bytes make24MegapixelPhoto(const std::string &fixtures)
{
    VImage source = VImage::new_from_file((fixtures + "/photos/Issue 266.jpg").c_str());
    VImage photo =
        source.resize(6000.0 / source.width(), VImage::option()->set("vscale", 4000.0 / source.height())).copy();
    photo.set("orientation", 6);
    VipsBlob *blob = nullptr;
    photo.jpegsave_buffer(VImage::option()->set("Q", 92)->set("buffer", &blob));
    return takeBlob(blob);
}

// A transparent full-frame layer with one line of dark "text" near the bottom.
Bytes makeOverlay(int width, int height)
{
    VImage clear = VImage::black(width, height, VImage::option()->set("bands", 4));
    VImage line =
        VImage::black(width / 3, height / 40, VImage::option()->set("bands", 4)).new_from_image({30, 30, 30, 255});
    VImage layer = clear.insert(line, width / 20, height - height / 20)
                       .cast(VIPS_FORMAT_UCHAR)
                       .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    VipsBlob *blob = nullptr;
    layer.pngsave_buffer(VImage::option()->set("compression", 1)->set("buffer", &blob));
    return takeBlob(blob);
}

double medianSeconds(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The engine prints progress lines; the figures go to standard error to stand apart.
template <typename... Args> void report(const char *format, Args... args)
{
    std::fprintf(stderr, format, args...);
}

// Runs this program again with the given mode (a fresh process: libvips's
// threads do not survive a fork) and returns the child's peak resident memory in bytes.
long peakMemoryOfMode(const char *self, const char *mode)
{
    pid_t child = fork();
    if (child == 0) {
        execl(self, self, mode, static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    long kilobytes = 0;
    std::ifstream(kPeakFile) >> kilobytes;
    std::remove(kPeakFile);
    return kilobytes * 1024L;
}

Bytes readFile(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const char *path, const Bytes &bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

const char *kUprightFile = "/tmp/lumora-bench-upright.jpg";
const char *kOverlayFile = "/tmp/lumora-bench-overlay.png";

// Writes this process's peak resident memory (VmHWM, kB) where the parent reads it.
void writePeakMemory()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            std::ofstream(kPeakFile) << std::atol(line.c_str() + 6);
    }
}

// The photo and the overlay on a canvas of the photo's size; the result's length.
int32_t compositeOnce(const Bytes &photo, const Bytes &overlay)
{
    int32_t length = 0;
    char *message = nullptr;
    std::free(compositeImages(photo.data(), overlay.data(), int32_t(photo.size()), int32_t(overlay.size()), &length, 0,
                              0, 0, 0, 0, 0, &message));
    std::free(message);
    return length;
}

// The child side of the memory figure: reads the inputs, composites once when asked.
int runCompositeChild(bool composite)
{
    Bytes upright = readFile(kUprightFile), overlay = readFile(kOverlayFile);
    bool written = !composite || compositeOnce(upright, overlay) > 0;
    writePeakMemory();
    return written ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::string(argv[1]) == "--read-inputs")
        return runCompositeChild(false);
    if (argc > 1 && std::string(argv[1]) == "--composite-once")
        return runCompositeChild(true);
    std::string fixtures = argc > 1 ? argv[1] : LUMORA_FIXTURES_DIR;
    int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    if (VIPS_INIT(argv[0]) != 0)
        return 1;

    Bytes photo = make24MegapixelPhoto(fixtures);
    int32_t length = 0;
    uint8_t *uprightRaw = autoRotateImage(photo.data(), int32_t(photo.size()), &length);
    Bytes upright(uprightRaw, uprightRaw + length);
    std::free(uprightRaw);
    VImage uprightImage = VImage::new_from_buffer(upright.data(), upright.size(), "");
    int width = uprightImage.width(), height = uprightImage.height();
    Bytes overlay = makeOverlay(width, height);
    report("photo: %d x %d upright, %zu bytes; overlay %zu bytes; %d runs each, median\n", width, height,
           upright.size(), overlay.size(), runs);

    auto floor = [&] {
        VImage image = VImage::new_from_buffer(photo.data(), photo.size(), "",
                                               VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
        VipsBlob *blob = nullptr;
        image.jpegsave_buffer(VImage::option()->set("Q", 100)->set("buffer", &blob));
        vips_area_unref(VIPS_AREA(blob));
    };
    auto autorotate = [&] {
        int32_t n = 0;
        std::free(autoRotateImage(photo.data(), int32_t(photo.size()), &n));
    };
    auto thumbnail = [&] {
        int32_t n = 0;
        char *message = nullptr, *metadata = nullptr;
        std::free(compressImage(upright.data(), int32_t(upright.size()), &n, 300, 0, 90, &message, &metadata));
        std::free(message);
        std::free(metadata);
    };
    auto composite = [&] { compositeOnce(upright, overlay); };
    // The blurred-card template's arguments for a photo of this size.
    int side = std::max(width, height);
    auto blurCard = [&] {
        int32_t n = 0;
        char *message = nullptr;
        std::free(applyBlurShadow(upright.data(), int32_t(upright.size()), side * 8 / 100, side * 45 / 1000,
                                  side * 8 / 100, side * 97 / 1000, side / 60, side / 60, float(side) / 20, &n,
                                  &message));
        std::free(message);
    };

    // Silence the engine's progress lines while timing.
    std::fflush(stdout);
    int savedStdout = dup(1);
    FILE *devNull = std::fopen("/dev/null", "w");
    dup2(fileno(devNull), 1);
    std::fclose(devNull);

    autorotate(); // starts libvips with the engine's settings before the floor is taken
    double floorTime = medianSeconds(runs, floor);
    struct Figure {
        const char *name;
        double seconds;
        double target;
    } figures[] = {
        {"autoRotateImage", medianSeconds(runs, autorotate), 1.3},
        {"compressImage thumbnail (300, 0, 90)", medianSeconds(runs, thumbnail), 1.0},
        {"compositeImages with full-frame PNG", medianSeconds(runs, composite), 2.0},
        {"applyBlurShadow blur card", medianSeconds(runs, blurCard), 2.5},
    };
    writeFile(kUprightFile, upright);
    writeFile(kOverlayFile, overlay);
    long baseline = peakMemoryOfMode(argv[0], "--read-inputs");
    long compositePeak = peakMemoryOfMode(argv[0], "--composite-once");
    std::remove(kUprightFile);
    std::remove(kOverlayFile);
    report("memory: reading the inputs %.1f MB, compositing %.1f MB\n", baseline / 1e6, compositePeak / 1e6);
    std::fflush(stdout);
    dup2(savedStdout, 1);

    report("%-40s %8.3f s\n", "floor (libvips decode + Q100 encode)", floorTime);
    for (const Figure &figure : figures) {
        double ratio = figure.seconds / floorTime;
        report("%-40s %8.3f s  %5.2fx floor  (target <= %.1fx) %s\n", figure.name, figure.seconds, ratio, figure.target,
               ratio <= figure.target ? "ok" : "OVER");
    }
    double canvasBytes = double(width) * height * 4;
    double peakCanvases = double(compositePeak - baseline) / canvasBytes;
    report("%-40s %8.1f MB  %5.2f RGBA canvases (target <= 3) %s\n", "compositeImages peak memory",
           double(compositePeak - baseline) / 1e6, peakCanvases, peakCanvases <= 3 ? "ok" : "OVER");
    return 0;
}
