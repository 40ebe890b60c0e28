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

#include "bench_photos.h"

using vips::VImage;
using bench::Bytes;
using bench::readFile;
using bench::takeBlob;
namespace fs = std::filesystem;

namespace {

constexpr int kLongEdge = 2048;

Bytes camera24MegapixelPhoto(const VImage &source, int variant) {
    const VImage photo = bench::cameraSizedPhoto(source, variant);
    VipsBlob *blob = nullptr;
    photo.jpegsave_buffer(VImage::option()->set("Q", 92)->set("buffer", &blob));
    return takeBlob(blob);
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

double cpuSecondsOf(const rusage &usage) {
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return cpuSecondsOf(usage);
}

struct ProgramRun {
    double seconds = 0;
    double cpuSeconds = 0;  // user and system: less shaken than the wall time by other work on the machine
    double peakMegabytes = 0;
    int status = -1;
};

// Starts programs for the bench from a process forked before the bench holds
// any photo: a child's peak memory counts what it held before its exec, so
// a program forked from the bench itself would be charged the bench's
// photos.
class Launcher {
public:
    Launcher() {
        int requests[2], answers[2];
        if (pipe(requests) != 0 || pipe(answers) != 0) std::abort();
        _pid = fork();
        if (_pid == 0) {
            close(requests[1]);
            close(answers[0]);
            serve(requests[0], answers[1]);
            _exit(0);
        }
        close(requests[0]);
        close(answers[1]);
        _requests = requests[1];
        _answers = answers[0];
    }

    // Runs arguments (the program first) with the environment's additions;
    // the time is from the program's start to its exit.
    ProgramRun run(const std::vector<std::string> &arguments) {
        std::string request;
        for (const std::string &argument : arguments) request += argument + '\0';
        if (write(_requests, request.data(), request.size()) != ssize_t(request.size())) std::abort();
        close(_requests);
        ProgramRun answer;
        if (read(_answers, &answer, sizeof answer) != ssize_t(sizeof answer)) std::abort();
        close(_answers);
        waitpid(_pid, nullptr, 0);
        return answer;
    }

private:
    static void serve(int requests, int answers) {
        std::string request;
        char buffer[4096];
        for (ssize_t got; (got = read(requests, buffer, sizeof buffer)) > 0;) request.append(buffer, std::size_t(got));
        std::vector<std::string> arguments;
        for (std::size_t at = 0; at < request.size();) {
            const std::size_t end = request.find('\0', at);
            arguments.push_back(request.substr(at, end - at));
            at = end + 1;
        }
        std::vector<char *> argv;
        for (std::string &argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = fork();
        if (child == 0) {
            execv(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        ProgramRun answer;
        answer.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        answer.peakMegabytes = double(usage.ru_maxrss) / 1024.0;
        answer.cpuSeconds = cpuSecondsOf(usage);
        answer.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (write(answers, &answer, sizeof answer) != ssize_t(sizeof answer)) _exit(1);
    }

    pid_t _pid = -1;
    int _requests = -1;
    int _answers = -1;
};

}  // namespace

int main(int argc, char **argv) {
    const std::string fixtures = argc > 1 ? argv[1] : LUMORA_FIXTURES_DIR;
    const int photos = argc > 2 ? std::max(2, std::atoi(argv[2])) : 20;
    const fs::path folder = fs::temp_directory_path() / ("lumora-resize-bench-" + std::to_string(getpid()));
    // The program's log goes to the bench's folder, never the user's.
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    Launcher launcher;
    if (VIPS_INIT(argv[0])) return 1;
    vips_concurrency_set(1);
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
    const double cpuBefore = processCpuSeconds();
    const double floor = floorSeconds(files);
    const double floorCpu = processCpuSeconds() - cpuBefore;
    std::printf("floor (full-size decode + quality-100 encode): %.2f s, %.2f s of processor time\n", floor, floorCpu);
    std::vector<std::string> arguments = {LUMORA_BATCH_PROGRAM, "--jobs", "2", "--long-edge", std::to_string(kLongEdge),
                                          "--output", (folder / "framed").string()};
    for (const fs::path &file : files) arguments.push_back(file.string());
    const ProgramRun run = launcher.run(arguments);
    std::printf("lumora-batch --jobs 2 --long-edge %d: %.2f s (exit %d), %.2f x the floor (target <= 0.6)\n", kLongEdge,
                run.seconds, run.status, run.seconds / floor);
    std::printf("processor time: %.2f s, %.2f x the floor's\n", run.cpuSeconds, run.cpuSeconds / floorCpu);
    std::printf("peak resident memory: %.0f MB (target <= 400)\n", run.peakMegabytes);
    fs::remove_all(folder);
    return run.status == 0 ? 0 : 1;
}
