// The lossless white band against the floor, in one run: ten 24-megapixel
// photos framed two at a time, upright and turned (orientation 6), beside a
// libvips decode and quality-100 encode of the same files two at a time;
// the framed files' sizes against the photos'; the peak memory of one frame;
// and the path each photo of the fixtures folder takes.
// Usage: lossless_bench [fixtures folder]

#include <unistd.h>

#include <vips/vips8>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench_photos.h"
#include "pixwork.h"

using vips::VImage;
using bench::Bytes;
using bench::readFile;
using bench::takeBlob;

namespace {

// An even count gives both threads of twoAtATime five photos each, so neither one idles while the
// other finishes.
constexpr int kPhotos = 10;

// A 6000 x 4000 camera-like photo (4:4:4, quality 92) from the largest
// fixture, with its EXIF; each copy differs a little so that no cache helps.
Bytes make24MegapixelPhoto(const std::string &fixtures, int orientation, int variant) {
    VImage source = VImage::new_from_file((fixtures + "/photos/Issue 266.jpg").c_str());
    VImage photo = bench::cameraSizedPhoto(source, variant);
    // Only the tag changes: the stored pixels stay 6000 x 4000, so orientation 6 makes a photo
    // that displays as 4000 x 6000 and needs a band of that width.
    photo.set("orientation", orientation);
    VipsBlob *blob = nullptr;
    // Without chroma subsampling the JPEG's blocks are 8 x 8, which is the grid the layouts below
    // round to.
    photo.jpegsave_buffer(VImage::option()->set("Q", 92)->set("subsample_mode", VIPS_FOREIGN_SUBSAMPLE_OFF)->set(
        "buffer", &blob));
    return takeBlob(blob);
}

// The white band template's frame and a raw overlay of one dark text line,
// as the desktop program passes them.
struct BandFrame {
    // Zeroed, so a field that no layout sets, such as photoX, photoY or canvasColour, is 0. The
    // frame holds no pointer to the overlay; the two must be passed to the engine together.
    PixworkFrame frame{};
    Bytes overlay;
};

// Width and height are those of the photo as displayed. A landscape photo gets a bar of 9 % of its
// width, others 10 %: 6000 x 4000 gives a bar of 540 and a canvas of 6000 x 4540, and 4000 x 6000
// gives 400 and 4000 x 6400.
BandFrame bandFrameFor(int width, int height) {
    BandFrame band;
    const int barHeight = width > height ? width * 9 / 100 : width / 10;
    PixworkFrame &frame = band.frame;
    frame.frameTemplate = PIXWORK_FRAME_BOTTOM;
    frame.canvasWidth = width;
    frame.canvasHeight = height + barHeight;
    frame.overlayX = 0;
    frame.overlayY = height;
    frame.overlayWidth = width;
    frame.overlayHeight = barHeight;
    // Four bytes a pixel, the fourth being alpha, all clear until the text is drawn: 6000 x 540
    // takes 12,960,000 bytes.
    band.overlay.assign(std::size_t(width) * std::size_t(barHeight) * 4, 0);
    // For a bar of 540 the line fills rows 180 to 287 and columns 300 to 2999. Nine columns in
    // every 27 stay clear, so the line has edges to blend like lettering instead of being one
    // solid block.
    for (int y = barHeight / 3; y < barHeight / 3 + barHeight / 5; ++y) {
        for (int x = width / 20; x < width / 2; ++x) {
            uint8_t *p = &band.overlay[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
            p[0] = p[1] = p[2] = 30;
            p[3] = (x / 9) % 3 == 0 ? 0 : 255;
        }
    }
    return band;
}

// Rounds up to the next multiple of block, for lengths of zero or more: 540 with blocks of 8
// becomes 544, while 120 stays 120.
int roundedUpToBlocks(int length, int block) { return (length + block - 1) / block * block; }

// The other plain layouts the gallery offers, as the desktop program lays
// them out for a photo whose data is kept (its 8 x 8 blocks here, 4:4:4):
// the band above the photo, a dark band, the white border on the block grid
// and a square white canvas with the band below.
BandFrame bandAboveFor(int width, int height) {
    // The band's height is read back from the canvas that bandFrameFor set, so the bar formula
    // isn't repeated; this has to happen before canvasHeight is overwritten.
    BandFrame band = bandFrameFor(width, height);
    const int barHeight = band.frame.canvasHeight - height;
    band.frame.frameTemplate = PIXWORK_FRAME_AROUND;
    // The photo starts on a block boundary while the overlay keeps its own height: a bar of 540
    // puts the photo at row 544, leaving four rows of canvas between them.
    band.frame.photoY = roundedUpToBlocks(barHeight, 8);
    band.frame.canvasHeight = height + band.frame.photoY;
    band.frame.overlayY = 0;
    return band;
}

BandFrame darkBandFor(int width, int height) {
    BandFrame band = bandFrameFor(width, height);
    // Only the canvas colour differs from the plain band; template, geometry and overlay stay the
    // same.
    band.frame.canvasColour = 0xFF000000u;
    return band;
}

BandFrame borderOnBlocksFor(int width, int height) {
    BandFrame band = bandFrameFor(width, height);
    const int barHeight = band.frame.canvasHeight - height;
    // A border of 2 % of the width on the left, top and right; the band itself closes the bottom.
    // For 6000 x 4000 the border is 120, the canvas 6240 x 4660, and the band starts at column
    // 120, row 4120.
    const int border = roundedUpToBlocks(width * 2 / 100, 8);
    band.frame.frameTemplate = PIXWORK_FRAME_AROUND;
    band.frame.photoX = band.frame.photoY = border;
    band.frame.canvasWidth = width + 2 * border;
    band.frame.canvasHeight = height + border + barHeight;
    band.frame.overlayX = border;
    band.frame.overlayY = border + height;
    return band;
}

BandFrame squareCanvasFor(int width, int height) {
    BandFrame band = bandFrameFor(width, height);
    const int barHeight = band.frame.canvasHeight - height;
    // For 6000 x 4000 the margin is 240, the content 6480 x 4780 and so the side 6480.
    const int margin = roundedUpToBlocks(width * 4 / 100, 8);
    const int contentWidth = width + 2 * margin, contentHeight = height + margin + barHeight;
    const int side = std::max(contentWidth, contentHeight);
    band.frame.frameTemplate = PIXWORK_FRAME_AROUND;
    band.frame.canvasWidth = band.frame.canvasHeight = side;
    // The centring offset is rounded down to a multiple of 8 before the margin, itself a multiple
    // of 8, is added, so the photo stays on the grid. Vertically (6480 - 4780) / 2 = 850 becomes
    // 848, and photoY is 1088.
    band.frame.photoX = (side - contentWidth) / 2 / 8 * 8 + margin;
    band.frame.photoY = (side - contentHeight) / 2 / 8 * 8 + margin;
    band.frame.overlayX = band.frame.photoX;
    band.frame.overlayY = band.frame.photoY + height;
    return band;
}

// The white border on the photo's own block grid, its block read from the
// engine's metadata document (upright: turned with the photo's sides).
BandFrame borderOnBlocksOf(const Bytes &photo, int width, int height) {
    char *message = nullptr;
    char *document = readMetadataDocument(photo.data(), int32_t(photo.size()), &message);
    std::free(message);
    // A null document becomes empty text, so the lookups below fall back to 8 x 8 blocks and
    // orientation 1 instead of failing.
    const std::string text = document ? document : "";
    std::free(document);
    // Finds "key": in the text and lets atoi read up to the first character that isn't a digit.
    // The 3 skips the two quotes and the colon; a missing key gives 0, which the max with 8 below
    // replaces.
    const auto number = [&](const std::string &key) {
        const std::size_t at = text.find("\"" + key + "\":");
        return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + key.size() + 3);
    };
    // The orientation is stored as a quoted string, so it needs its own search: the 15 characters
    // skipped include the value's opening quote.
    const int orientation = [&] {
        const std::size_t at = text.find("\"Orientation\":\"");
        return at == std::string::npos ? 1 : std::atoi(text.c_str() + at + 15);
    }();
    int blockWidth = std::max(8, number("jpegBlockWidth")), blockHeight = std::max(8, number("jpegBlockHeight"));
    // Orientations 5 to 8 exchange the sides. Width and height arrive already upright, so the
    // stored block must be turned to match: 16 x 8 becomes 8 x 16.
    if (orientation >= 5) std::swap(blockWidth, blockHeight);
    BandFrame band = borderOnBlocksFor(width, height);
    // Computed afresh with bandFrameFor's formula, and must stay equal to it: the canvas height
    // here already includes a border, so subtracting the photo's height would give too much.
    const int barHeight = width > height ? width * 9 / 100 : width / 10;
    // Each side is rounded to its own block length, so the borders can differ: a width of 6000
    // asks for 120, which becomes 128 for blocks 16 wide but stays 120 for blocks 8 high.
    const int left = roundedUpToBlocks(width * 2 / 100, blockWidth), top = roundedUpToBlocks(width * 2 / 100, blockHeight);
    band.frame.photoX = left;
    band.frame.photoY = top;
    band.frame.canvasWidth = width + 2 * left;
    band.frame.canvasHeight = height + top + barHeight;
    band.frame.overlayX = left;
    band.frame.overlayY = top + height;
    return band;
}

// Returns an empty result when the engine gives no photo; its message is dropped. The engine's
// buffers are released with free once the bytes are copied, so that copy is part of every timing.
Bytes frameOf(const Bytes &photo, const BandFrame &band) {
    int32_t length = 0;
    char *message = nullptr;
    uint8_t *framed = renderFramedPhoto(photo.data(), int32_t(photo.size()), &band.frame, band.overlay.data(),
                                        int32_t(band.overlay.size()), &length, &message);
    std::free(message);
    Bytes bytes(framed, framed + (framed ? length : 0));
    std::free(framed);
    return bytes;
}

void floorOf(const Bytes &photo) {
    // Sequential access lets libvips stream rows from the decoder to the encoder. Opening reads
    // little more than the header; the decoding happens when the save below asks for pixels.
    VImage image = VImage::new_from_buffer(photo.data(), photo.size(), "",
                                           VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
    VipsBlob *blob = nullptr;
    image.jpegsave_buffer(VImage::option()->set("Q", 100)->set("buffer", &blob));
    vips_area_unref(VIPS_AREA(blob));
}

// Seconds to run work over every photo, two at a time.
double twoAtATime(const std::vector<Bytes> &photos, const std::function<void(const Bytes &)> &work) {
    auto start = std::chrono::steady_clock::now();
    // The second thread takes the odd indices and this one the even ones. work therefore runs on
    // two threads at once and must not change shared state without a lock. The join comes before
    // the clock is read, so the slower half decides the time.
    std::thread other([&] {
        for (std::size_t i = 1; i < photos.size(); i += 2) work(photos[i]);
    });
    for (std::size_t i = 0; i < photos.size(); i += 2) work(photos[i]);
    other.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// VmHWM is the highest resident size the process has reached, given in kB by Linux. It never falls
// as memory is freed, so a difference of two readings is how far the peak rose. Returns 0 if the
// line isn't found.
long residentPeakKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
}

// Child mode: frames the photo of path once and prints the peak resident
// memory the framing added, in MB.
int frameOnceAndReport(const char *path, int width, int height) {
    const Bytes photo = readFile(path);
    const BandFrame band = bandFrameFor(width, height);
    initializeVips();
    // Read after the photo, the overlay and the library's start-up are in memory, so that they
    // aren't charged to the frame.
    const long before = residentPeakKilobytes();
    const Bytes framed = frameOf(photo, band);
    // The figure goes to stderr because the parent discards stdout, where the engine prints its
    // progress.
    std::fprintf(stderr, "%.1f\n", double(residentPeakKilobytes() - before) / 1024.0);
    return framed.empty() ? 1 : 0;
}

// The peak memory, in MB, that framing the photo once adds to a fresh process.
std::string peakMegabytesOfOneFrame(const char *self, const Bytes &photo, int width, int height) {
    const std::string path = "/tmp/lumora-lossless-bench.jpg";
    // The temporary stream closes at the end of this statement, so the whole file is written
    // before the child opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(photo.data()), std::streamsize(photo.size()));
    // The order of the redirections matters: stderr is first pointed at the pipe, then stdout
    // alone is sent away. Swapped, both would end in /dev/null and the answer would be empty.
    const std::string command = std::string("'") + self + "' --frame-once " + path + " " + std::to_string(width) + " " +
                                std::to_string(height) + " 2>&1 >/dev/null";
    std::string answer;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        // Each read replaces the one before, so only the last line counts, and anything printed to
        // stderr ahead of the figure is ignored.
        char text[64] = {};
        while (std::fgets(text, sizeof text, pipe)) answer = text;
        pclose(pipe);
    }
    std::remove(path.c_str());
    if (!answer.empty() && answer.back() == '\n') answer.pop_back();
    return answer;
}

// A failure becomes text starting with "error: ", so callers can print the result as it is, and it
// can't match the "lossless" prefix that main counts.
std::string planOf(const Bytes &photo, const PixworkFrame &frame) {
    char *message = nullptr;
    char *plan = planFramedPhoto(photo.data(), int32_t(photo.size()), &frame, &message);
    std::string text = plan ? plan : std::string("error: ") + (message ? message : "");
    std::free(plan);
    std::free(message);
    return text;
}

}  // namespace

int main(int argc, char **argv) {
    if (VIPS_INIT(argv[0]) != 0) return 1;
    // Handled before any photo is made, so the child's memory holds just the one photo it was
    // given.
    if (argc == 5 && std::string(argv[1]) == "--frame-once")
        return frameOnceAndReport(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    // Takes a file, its displayed width and height, and a count, and reports the mean seconds per
    // photo.
    if (argc == 6 && std::string(argv[1]) == "--serial") {
        // One photo framed and floored n times in turn, one at a time.
        const Bytes photo = readFile(argv[2]);
        const BandFrame band = bandFrameFor(std::atoi(argv[3]), std::atoi(argv[4]));
        const std::vector<Bytes> photos(std::size_t(std::atoi(argv[5])), photo);
        initializeVips();
        // An untimed frame first, so that one-time start-up costs don't fall on the measured runs.
        frameOf(photo, band);
        auto serially = [&](const std::function<void(const Bytes &)> &work) {
            auto start = std::chrono::steady_clock::now();
            for (const Bytes &each : photos) work(each);
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(photos.size());
        };
        const double floorSeconds = serially(floorOf);
        const double frameSeconds = serially([&](const Bytes &each) { frameOf(each, band); });
        std::fprintf(stderr, "floor %.3f s, frame %.3f s: %.2fx\n", floorSeconds, frameSeconds, frameSeconds / floorSeconds);
        return 0;
    }
    std::string fixtures = argc > 1 ? argv[1] : LUMORA_FIXTURES_DIR;
    initializeVips();

    std::vector<Bytes> upright, turned;
    for (int i = 0; i < kPhotos; ++i) {
        // Both lists use the same variants, so the upright and turned photos differ only in their
        // orientation tag.
        upright.push_back(make24MegapixelPhoto(fixtures, 1, i));
        turned.push_back(make24MegapixelPhoto(fixtures, 6, i));
    }
    const BandFrame uprightBand = bandFrameFor(6000, 4000), turnedBand = bandFrameFor(4000, 6000);
    // Line buffering makes each result appear as soon as it is printed, even when the output goes
    // to a file or a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("%d photos of 6000 x 4000 (4:4:4, quality 92, %.1f MB each), two at a time\n", kPhotos,
                double(upright[0].size()) / 1e6);

    // Silence the engine's progress lines while timing.
    std::fflush(stdout);
    // The switch is made on the descriptor, so it catches whatever is written to stdout in this
    // process. The copy kept here is what restores it after the timings.
    int savedStdout = dup(1);
    FILE *devNull = std::fopen("/dev/null", "w");
    dup2(fileno(devNull), 1);
    std::fclose(devNull);

    frameOf(upright[0], uprightBand);  // warms libvips and libjpeg up
    const double floorSeconds = twoAtATime(upright, floorOf);
    const double uprightSeconds = twoAtATime(upright, [&](const Bytes &photo) { frameOf(photo, uprightBand); });
    const double turnedFloorSeconds = twoAtATime(turned, floorOf);
    const double turnedSeconds = twoAtATime(turned, [&](const Bytes &photo) { frameOf(photo, turnedBand); });
    // Framed once more outside the timings, to keep the bytes for the size comparison.
    const Bytes uprightFramed = frameOf(upright[0], uprightBand), turnedFramed = frameOf(turned[0], turnedBand);
    struct Layout {
        const char *name;
        BandFrame frame;
        double seconds = 0;
        std::string path;
    };
    std::vector<Layout> layouts = {{"band above, upright", bandAboveFor(6000, 4000)},
                                   {"dark band, upright", darkBandFor(6000, 4000)},
                                   {"white border on blocks, upright", borderOnBlocksFor(6000, 4000)},
                                   {"square white canvas, upright", squareCanvasFor(6000, 4000)}};
    for (Layout &layout : layouts) {
        layout.seconds = twoAtATime(upright, [&](const Bytes &photo) { frameOf(photo, layout.frame); });
        // The plan is asked for outside the timed run but while stdout is still silenced.
        layout.path = planOf(upright[0], layout.frame.frame);
    }

    // Empties the engine's buffered lines into /dev/null; after the switch back they would come
    // out among the results.
    std::fflush(stdout);
    dup2(savedStdout, 1);
    std::printf("%-44s %7.3f s\n", "floor (libvips decode + Q100 encode)", floorSeconds);
    std::printf("%-44s %7.3f s  %5.2fx floor (target <= 0.45x) %s\n", "white band, upright", uprightSeconds,
                uprightSeconds / floorSeconds, uprightSeconds / floorSeconds <= 0.45 ? "ok" : "OVER");
    for (const Layout &layout : layouts) {
        std::printf("%-44s %7.3f s  %5.2fx floor (target <= 0.5x) %s, %s\n", layout.name, layout.seconds,
                    layout.seconds / floorSeconds, layout.seconds / floorSeconds <= 0.5 ? "ok" : "OVER",
                    layout.path.c_str());
    }
    std::printf("%-44s %7.3f s\n", "floor, turned photos", turnedFloorSeconds);
    std::printf("%-44s %7.3f s  %5.2fx floor (target <= 1.0x) %s\n", "white band, turned (orientation 6)",
                turnedSeconds, turnedSeconds / turnedFloorSeconds,
                turnedSeconds / turnedFloorSeconds <= 1.0 ? "ok" : "OVER");
    // The tuples carry pointers, so the multi-megabyte photos aren't copied. A canvas 6000 wide
    // marks the upright case, and the band's share of the canvas height is 540 / 4540, about 12 %,
    // or 400 / 6400, about 6 %, when turned.
    for (auto [name, photo, framed, frame] :
         {std::tuple{"upright", &upright[0], &uprightFramed, &uprightBand.frame},
          std::tuple{"turned", &turned[0], &turnedFramed, &turnedBand.frame}}) {
        const double ratio = double(framed->size()) / double(photo->size());
        std::printf("size, %-8s photo %.2f MB, framed %.2f MB (band %.0f %% of the height): %.3fx (target <= 1.10x) %s\n",
                    name, double(photo->size()) / 1e6, double(framed->size()) / 1e6,
                    100.0 * (frame->canvasHeight - (frame->canvasWidth == 6000 ? 4000 : 6000)) / frame->canvasHeight,
                    ratio, ratio <= 1.10 ? "ok" : "OVER");
    }
    std::printf("peak memory one frame adds: upright %s MB, turned %s MB (target < 200 MB)\n",
                peakMegabytesOfOneFrame(argv[0], upright[0], 6000, 4000).c_str(),
                peakMegabytesOfOneFrame(argv[0], turned[0], 4000, 6000).c_str());

    std::printf("\npaths of the fixtures' photos (white band; white border on the photo's block grid):\n");
    std::vector<std::filesystem::path> paths;
    for (const auto &entry : std::filesystem::directory_iterator(fixtures + "/photos")) paths.push_back(entry.path());
    // Directory order is unspecified; sorting makes the lists of two runs comparable.
    std::sort(paths.begin(), paths.end());
    int borderLossless = 0, readable = 0;
    for (const auto &path : paths) {
        const Bytes photo = readFile(path);
        try {
            VImage image = VImage::new_from_buffer(photo.data(), photo.size(), "");
            // The type is checked first because get_int throws on a missing field, which would
            // list a photo without the tag as unreadable.
            const bool turns = image.get_typeof("orientation") != 0 && image.get_int("orientation") >= 5;
            const int width = turns ? image.height() : image.width(), height = turns ? image.width() : image.height();
            const std::string borderPath = planOf(photo, borderOnBlocksOf(photo, width, height).frame);
            // rfind from position 0 tests the prefix only. A photo whose plan is an error still
            // counts as readable, just not as lossless.
            borderLossless += borderPath.rfind("lossless", 0) == 0 ? 1 : 0;
            ++readable;
            std::printf("  %-40s %-30s %s\n", path.filename().c_str(),
                        planOf(photo, bandFrameFor(width, height).frame).c_str(), borderPath.c_str());
        } catch (const vips::VError &error) {
            std::printf("  %-40s unreadable: %s\n", path.filename().c_str(), error.what());
        }
    }
    std::printf("white border lossless on %d of %d readable fixtures\n", borderLossless, readable);
    return 0;
}
