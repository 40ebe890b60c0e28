// The engine's texts: elapsed times, JSON documents and the export guard.

#include <gtest/gtest.h>

#include "engine_log.h"
#include "export_guard.h"
#include "metadata_document.h"

using namespace pixwork;
using namespace std::chrono_literals;

namespace {

TEST(FormatElapsed, PrintsTheShortestFormWithItsUnit) {
    const std::pair<std::chrono::nanoseconds, const char *> cases[] = {
        {0ns, "0s"},      {850ns, "850ns"}, {850us, "850µs"}, {1500ns, "1.5µs"}, {12345us, "12.345ms"},
        {1500ms, "1.5s"}, {2s, "2s"},       {90s, "1m30s"},   {3723s, "1h2m3s"}, {61500ms, "1m1.5s"},
    };
    for (auto [elapsed, text] : cases) EXPECT_EQ(formatElapsed(elapsed), text);
}

TEST(CompactJson, EscapesMarkupAndReplacesInvalidUtf8) {
    nlohmann::json value = {{"b", "x<y>&z"}, {"a", std::string("ok\xff")}};
    EXPECT_EQ(compactJson(value), "{\"a\":\"ok\xEF\xBF\xBD\",\"b\":\"x\\u003cy\\u003e\\u0026z\"}");
}

TEST(ExportGuard, TurnsEveryExceptionIntoTheFailureAnswer) {
    auto failureText = [](auto body) {
        return guardExport(body, [](const EngineError &error) { return std::string("failed: ") + error.what(); });
    };
    EXPECT_EQ(failureText([]() -> std::string { throw std::bad_alloc(); }), "failed: out of memory");
    EXPECT_EQ(failureText([]() -> std::string { throw std::runtime_error("boom"); }), "failed: boom");
    EXPECT_EQ(failureText([]() -> std::string { throw 42; }), "failed: unknown error");
    EXPECT_EQ(failureText([]() -> std::string { return "fine"; }), "fine");

    EngineError load(FailureStep::Load, "bad file");
    EXPECT_EQ(load.reportText(), "加载图片失败: bad file");
    EXPECT_EQ(EngineError(FailureStep::ExportNative, "x").reportText(), "ExportNative 处理失败: x");
}

}  // namespace
