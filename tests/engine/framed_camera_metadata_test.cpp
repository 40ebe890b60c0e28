// Every shared camera photo, framed on each path the engine has (its own JPEG
// data kept, re-encoded, drawn at another size), as exiftool reads the result:
// under "all" its EXIF and maker notes are the photo's apart from orientation,
// pixel size and thumbnail, with no new warning; under "no-location" no tag
// of any group says where the photo was taken.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine_calls.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

struct FramingPath {
    const char *name;
    int encoding;
    int longEdge;  // 0: the photo's own size
};

const FramingPath kPaths[] = {
    {"lossless", PIXWORK_ENCODING_LOSSLESS, 0},
    {"reencode", PIXWORK_ENCODING_REENCODE, 0},
    {"long_edge_2048", PIXWORK_ENCODING_LOSSLESS, 2048},
};

std::vector<fs::path> cameraPhotos() {
    std::vector<fs::path> photos;
    for (const auto &entry : fs::directory_iterator(fixturesDir() + "/photos")) {
        std::string extension = entry.path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
        if (extension == ".jpg" || extension == ".jpeg") photos.push_back(entry.path());
    }
    std::sort(photos.begin(), photos.end());
    return photos;
}

// A white band below the upright photo, at its own size or with its long edge given.
PixworkFrame bandBelow(const Bytes &photo, const FramingPath &path, int metadata) {
    const ImageInfo header = inspect(photo);
    const bool turned = header.orientation >= 5 && header.orientation <= 8;
    int width = turned ? header.height : header.width, height = turned ? header.width : header.height;
    PixworkFrame frame{};
    if (path.longEdge > 0) {
        const double scale = double(path.longEdge) / std::max(width, height);
        width = std::max(1, int(std::lround(width * scale)));
        height = std::max(1, int(std::lround(height * scale)));
        frame.photoWidth = width;
        frame.photoHeight = height;
    }
    frame.frameTemplate = PIXWORK_FRAME_BOTTOM;
    frame.canvasWidth = width;
    frame.canvasHeight = height + std::max(16, height / 10);
    frame.metadata = metadata;
    frame.encoding = path.encoding;
    return frame;
}

void writeFile(const fs::path &path, const Bytes &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// exiftool's lines ("[Family0:Family1] Tag : value") for each of files, read in one run.
std::map<std::string, std::vector<std::string>> exiftoolLines(const std::vector<fs::path> &files,
                                                              const std::string &options, const fs::path &folder) {
    const fs::path list = folder / "exiftool-list.txt";
    {
        std::ofstream out(list);
        for (const fs::path &file : files) out << file.string() << '\n';
    }
    std::map<std::string, std::vector<std::string>> lines;
    const std::string command = "exiftool -a -s -charset filename=utf8 " + options + " -@ '" + list.string() + "'";
    FILE *pipe = ::popen(command.c_str(), "r");
    if (!pipe) return lines;
    // Each file's lines follow a "======== path" line.
    std::string current;
    char buffer[8192];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        if (line.starts_with("======== ")) {
            current = line.substr(9);
        } else {
            lines[current].push_back(line);
        }
    }
    ::pclose(pipe);
    fs::remove(list);
    return lines;
}

// The EXIF IFDs and maker notes, but for what framing changes and what the
// framed file never carries (a maker's trailer after the image data).
std::vector<std::string> comparedTags(const std::vector<std::string> &lines) {
    static const std::regex compared(R"(^\[(EXIF:(IFD0|ExifIFD|GPS|InteropIFD)|MakerNotes:[^\]]*)\] +(\S+) )");
    static const std::set<std::string> changed = {"Orientation",     "ImageWidth",       "ImageHeight",
                                                  "ExifImageWidth",  "ExifImageHeight",  "ThumbnailImage",
                                                  "ThumbnailOffset", "ThumbnailLength"};
    std::vector<std::string> kept;
    for (const std::string &line : lines) {
        std::smatch match;
        if (!std::regex_search(line, match, compared) || changed.count(match[3].str())) continue;
        // Samsung's time stamp is read from its trailer, which a framed file leaves out.
        if (match[1].str() == "MakerNotes:Samsung" && match[3].str() == "TimeStamp") continue;
        kept.push_back(line);
    }
    return kept;
}

std::set<std::string> warnings(const std::vector<std::string> &lines) {
    std::set<std::string> found;
    for (const std::string &line : lines) {
        if (line.find("] Warning ") != std::string::npos) found.insert(line.substr(line.find(':') + 1));
    }
    return found;
}

// A tag that reads as a position, a place or a GPS altitude. Photoshop's
// GlobalAltitude is a lighting angle.
bool saysWhere(const std::string &line) {
    static const std::regex where(
        R"(^\[[^\]]*\] +\w*(GPS|Latitude|Longitude|Longtitude|Altitude|City|Country|Location|Hometown|Destination|Province|Sub-location|Sublocation|Landmark|Coverage)\w* )",
        std::regex::icase);
    return std::regex_search(line, where) && line.find("GlobalAltitude") == std::string::npos;
}

class EveryCameraPhoto : public testing::TestWithParam<FramingPath> {
protected:
    void SetUp() override {
        // A folder of this test's own: ctest runs the cases side by side.
        const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = test->name();
        std::replace(name.begin(), name.end(), '/', '-');
        folder = fs::temp_directory_path() / ("lumora-camera-metadata-" + name + "-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // The photos the engine frames (a damaged one is refused: other tests
    // see to that), each with its framed file.
    std::vector<std::pair<fs::path, fs::path>> framedFiles(int metadata) {
        std::vector<std::pair<fs::path, fs::path>> pairs;
        for (const fs::path &path : cameraPhotos()) {
            const Bytes photo = readFile(path.string());
            PixworkFrame frame;
            try {
                frame = bandBelow(photo, GetParam(), metadata);
            } catch (const std::exception &) {
                continue;
            }
            const EngineAnswer answer = callRenderFramed(photo, frame);
            if (!answer.image) continue;
            pairs.emplace_back(path, folder / (std::to_string(pairs.size()) + ".jpg"));
            writeFile(pairs.back().second, answer.bytes());
        }
        EXPECT_GT(pairs.size(), 50u);
        return pairs;
    }

    static std::vector<fs::path> photosOf(const std::vector<std::pair<fs::path, fs::path>> &pairs) {
        std::vector<fs::path> photos;
        for (const auto &pair : pairs) photos.push_back(pair.first);
        return photos;
    }
    static std::vector<fs::path> framedOf(const std::vector<std::pair<fs::path, fs::path>> &pairs) {
        std::vector<fs::path> framed;
        for (const auto &pair : pairs) framed.push_back(pair.second);
        return framed;
    }

    fs::path folder;
};

TEST_P(EveryCameraPhoto, MakerNotesAndExifAreKeptWholeUnderAll) {
    const auto pairs = framedFiles(PIXWORK_METADATA_ALL);
    const std::string options = "-G0:1 -validate -warning -EXIF:all -MakerNotes:all";
    auto before = exiftoolLines(photosOf(pairs), options, folder);
    auto after = exiftoolLines(framedOf(pairs), options, folder);
    for (const auto &[photo, framed] : pairs) {
        SCOPED_TRACE(photo.filename().string());
        const std::vector<std::string> &photoLines = before[photo.string()], &framedLines = after[framed.string()];
        ASSERT_FALSE(framedLines.empty());
        EXPECT_EQ(comparedTags(framedLines), comparedTags(photoLines));
        const std::set<std::string> photoWarnings = warnings(photoLines);
        for (const std::string &warning : warnings(framedLines))
            EXPECT_TRUE(photoWarnings.count(warning)) << "new warning:" << warning;
    }
}

TEST_P(EveryCameraPhoto, NoTagSaysWhereThePhotoWasTakenUnderNoLocation) {
    const auto pairs = framedFiles(PIXWORK_METADATA_NO_LOCATION);
    auto after = exiftoolLines(framedOf(pairs), "-G1", folder);
    for (const auto &[photo, framed] : pairs) {
        ASSERT_FALSE(after[framed.string()].empty()) << photo;
        for (const std::string &line : after[framed.string()])
            EXPECT_FALSE(saysWhere(line)) << photo.filename() << ": " << line;
    }
}

INSTANTIATE_TEST_SUITE_P(OnEachPath, EveryCameraPhoto, testing::ValuesIn(kPaths),
                         [](const testing::TestParamInfo<FramingPath> &info) { return std::string(info.param.name); });

}  // namespace
