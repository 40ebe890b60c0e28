// The engine's texts: elapsed times, JSON documents and the export guard.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine_log.h"
#include "export_guard.h"
#include "metadata_document.h"

using namespace pixwork;
using namespace std::chrono_literals;

namespace {

TEST(FormatElapsed, PrintsTheShortestFormWithItsUnit) {
    // A value moves up a unit once it reaches it: 850ns stays, 1500ns becomes 1.5µs. From a minute
    // on it is split, so 3723s is 3600 + 120 + 3, or 1h2m3s, and a fraction stays with the
    // seconds, as in 1m1.5s.
    const std::pair<std::chrono::nanoseconds, const char *> cases[] = {
        {0ns, "0s"},      {850ns, "850ns"}, {850us, "850µs"}, {1500ns, "1.5µs"}, {12345us, "12.345ms"},
        {1500ms, "1.5s"}, {2s, "2s"},       {90s, "1m30s"},   {3723s, "1h2m3s"}, {61500ms, "1m1.5s"},
    };
    for (auto [elapsed, text] : cases) EXPECT_EQ(formatElapsed(elapsed), text);
}

TEST(CompactJson, EscapesMarkupAndReplacesInvalidUtf8) {
    // The byte 0xFF can't occur in UTF-8 and comes out as U+FFFD, the bytes EF BF BD. Keys are
    // given as b, a but expected as a, b, because the library's default object sorts them.
    nlohmann::json value = {{"b", "x<y>&z"}, {"a", std::string("ok\xff")}};
    EXPECT_EQ(compactJson(value), "{\"a\":\"ok\xEF\xBF\xBD\",\"b\":\"x\\u003cy\\u003e\\u0026z\"}");
}

TEST(ExportGuard, TurnsEveryExceptionIntoTheFailureAnswer) {
    // Hands each body to the guard with a handler that turns the EngineError it receives into
    // text. The bodies that only throw spell out their return type, which would otherwise be
    // deduced as void.
    auto failureText = [](auto body) {
        return guardExport(body, [](const EngineError &error) { return std::string("failed: ") + error.what(); });
    };
    EXPECT_EQ(failureText([]() -> std::string { throw std::bad_alloc(); }), "failed: out of memory");
    EXPECT_EQ(failureText([]() -> std::string { throw std::runtime_error("boom"); }), "failed: boom");
    EXPECT_EQ(failureText([]() -> std::string { throw 42; }), "failed: unknown error");
    EXPECT_EQ(failureText([]() -> std::string { return "fine"; }), "fine");

    // The step chooses the prefix of the report: Load has a Chinese phrase of its own, while
    // ExportNative appears by name.
    EngineError load(FailureStep::Load, "bad file");
    EXPECT_EQ(load.reportText(), "加载图片失败: bad file");
    EXPECT_EQ(EngineError(FailureStep::ExportNative, "x").reportText(), "ExportNative 处理失败: x");
}

TEST(EngineLogLinesRunTogether, EveryLineEndsWithExactlyOneLineBreak) {
    // Breaks at the end shrink to one and a carriage return there is dropped, but a trailing space
    // stays. A break inside the text becomes "; ", and empty text still gives a line.
    const std::pair<std::string, std::string> cases[] = {
        {"convertHeifToJpeg quality:100", "convertHeifToJpeg quality:100\n"},
        {"initializeVips done! \n", "initializeVips done! \n"},
        {"two breaks\n\n", "two breaks\n"},
        {"jpegload: bad\nVipsJpeg: worse\r\n", "jpegload: bad; VipsJpeg: worse\n"},
        {"", "\n"},
    };
    for (const auto &[text, line] : cases) EXPECT_EQ(asOneLine(text), line) << text;
}

TEST(EngineLogLinesRunTogether, ConcurrentWritersNeverShareALine) {
    constexpr int kThreads = 4, kLines = 200;
    ::testing::internal::CaptureStdout();
    std::vector<std::thread> writers;
    for (int thread = 0; thread < kThreads; ++thread) {
        writers.emplace_back([thread] {
            for (int line = 0; line < kLines; ++line) printLine("writer " + std::to_string(thread) + " says hello");
        });
    }
    // All writers must finish before the captured output is fetched, or lines would be missing.
    for (std::thread &writer : writers) writer.join();
    const std::string output = ::testing::internal::GetCapturedStdout();
    std::size_t lines = 0, start = 0;
    for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1, ++lines) {
        const std::string line = output.substr(start, end - start);
        // 19 is 7 for "writer ", 1 for the digit and 11 for " says hello", so more than ten
        // threads would break the check.
        EXPECT_TRUE(line.size() == 19 && line.starts_with("writer ") && line.ends_with(" says hello")) << line;
    }
    EXPECT_EQ(lines, std::size_t(kThreads * kLines));
}

}  // namespace
