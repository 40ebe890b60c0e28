// Framing at a chosen size through the real program: twenty 24-megapixel
// photos (6000 x 4000, made from the largest fixture, each a little
// different so that no cache helps) framed by `lumora-batch --jobs 2
// --long-edge 2048`, timed from its start to its exit, with its peak resident
// memory; against the floor, a full-size decode and quality-100 encode of the
// same files two at a time. Target: at most 0.6 times the floor, 400 MB peak.
// Usage: resize_bench [fixtures folder] [photos]

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vips/vips8>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using vips::VImage;
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

namespace {

constexpr int kLongEdge = 2048;

Bytes takeBlob(VipsBlob *blob) {
    size_t length = 0;
    auto *data = static_cast<const uint8_t *>(vips_blob_get(blob, &length));
    Bytes bytes(data, data + length);
    vips_area_unref(VIPS_AREA(blob));
    return bytes;
}

Bytes camera24MegapixelPhoto(const VImage &source, int variant) {
    VImage photo = source.resize(6000.0 / source.width(), VImage::option()->set("vscale", 4000.0 / source.height()));
    photo = (photo + variant).cast(VIPS_FORMAT_UCHAR).copy();
    VipsBlob *blob = nullptr;
    photo.jpegsave_buffer(VImage::option()->set("Q", 92)->set("buffer", &blob));
    return takeBlob(blob);
}

Bytes readFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The floor: each file decoded at full size and encoded at quality 100, two at a time.
double floorSeconds(const std::vector<fs::path> &files) {
    auto work = [&](std::size_t first) {
        for (std::size_t i = first; i < files.size(); i += 2) {
            const Bytes photo = readFile(files[i]);
            VImage image = VImage::new_from_buffer(photo.data(), photo.size(), "",
                                                   VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
            VipsBlob *blob = nullptr;
            image.jpegsave_buffer(VImage::option()->set("Q", 100)->set("buffer", &blob));
            vips_area_unref(VIPS_AREA(blob));
        }
    };
    const auto start = std::chrono::steady_clock::now();
    std::thread other(work, 1);
    work(0);
    other.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct ProgramRun {
    double seconds = 0;
    double peakMegabytes = 0;
    int status = -1;
};

// Runs lumora-batch over the files, from its start to its exit.
ProgramRun runBatch(const std::vector<fs::path> &files, const fs::path &output, const fs::path &home) {
    std::vector<std::string> arguments = {LUMORA_BATCH_PROGRAM, "--jobs",   "2", "--long-edge",
                                          std::to_string(kLongEdge), "--output", output.string()};
    for (const fs::path &file : files) arguments.push_back(file.string());
    std::vector<char *> argv;
    for (std::string &argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ProgramRun run;
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMegabytes = double(usage.ru_maxrss) / 1024.0;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace

int main(int argc, char **argv) {
    const std::string fixtures = argc > 1 ? argv[1] : LUMORA_FIXTURES_DIR;
    const int photos = argc > 2 ? std::max(2, std::atoi(argv[2])) : 20;
    if (VIPS_INIT(argv[0])) return 1;
    vips_concurrency_set(1);
    const fs::path folder = fs::temp_directory_path() / ("lumora-resize-bench-" + std::to_string(getpid()));
    fs::create_directories(folder / "photos");
    std::vector<fs::path> files;
    {
        const VImage source = VImage::new_from_file((fixtures + "/photos/Issue 266.jpg").c_str());
        for (int i = 0; i < photos; ++i) {
            const Bytes photo = camera24MegapixelPhoto(source, i % 7);
            files.push_back(folder / "photos" / ("IMG_" + std::to_string(1000 + i) + ".jpg"));
            std::ofstream(files.back(), std::ios::binary)
                .write(reinterpret_cast<const char *>(photo.data()), std::streamsize(photo.size()));
        }
    }
    std::printf("%d photos of 6000 x 4000, framed at long edge %d, two at a time\n", photos, kLongEdge);
    const double floor = floorSeconds(files);
    std::printf("floor (full-size decode + quality-100 encode): %.2f s\n", floor);
    const ProgramRun run = runBatch(files, folder / "framed", folder);
    std::printf("lumora-batch --jobs 2 --long-edge %d: %.2f s (exit %d), %.2f x the floor (target <= 0.6)\n", kLongEdge,
                run.seconds, run.status, run.seconds / floor);
    std::printf("peak resident memory: %.0f MB (target <= 400)\n", run.peakMegabytes);
    fs::remove_all(folder);
    return run.status == 0 ? 0 : 1;
}
