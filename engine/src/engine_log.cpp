/*
 * Words failures and durations, and writes log lines to standard output and standard error. Both
 * print functions fold their text with asOneLine and pass it to writeLine, where one shared lock
 * keeps lines whole. An EngineError's step only selects the prefix of its report. formatElapsed
 * touches no shared state and supplies the text for StepClock.
 */
#include "engine_log.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "engine_error.h"

namespace pixwork {

std::string EngineError::reportText() const {
    switch (_step) {
        case FailureStep::Load:
            return std::string("加载图片失败: ") + what();
        case FailureStep::Resize:
            return std::string("调整图片尺寸失败: ") + what();
        case FailureStep::Encode:
            return std::string("图片压缩失败: ") + what();
        case FailureStep::AutoRotate:
            return std::string("AutoRotate 处理失败: ") + what();
        case FailureStep::ExportNative:
            return std::string("ExportNative 处理失败: ") + what();
        case FailureStep::None:
            // A step of None adds no prefix; the detail alone is returned below.
            break;
    }
    return what();
}

namespace {

// One lock for both streams: a host that sends both to one log file gets
// whole lines from every thread.
std::mutex logLock;

// Writing and flushing under the same lock puts each line out before another thread's line can
// start, even across the two streams. The explicit length keeps zero bytes inside the text.
void writeLine(std::FILE *stream, const std::string &line) {
    std::lock_guard<std::mutex> lock(logLock);
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fflush(stream);
}

}  // namespace

std::string asOneLine(const std::string &text) {
    std::size_t end = text.find_last_not_of("\r\n");
    // Text that is empty or only line breaks has no last character to keep, and ends up as a bare
    // "\n".
    std::string body = end == std::string::npos ? std::string() : text.substr(0, end + 1);
    std::string line;
    line.reserve(body.size() + 1);
    for (std::size_t at = 0; at < body.size(); ++at) {
        if (body[at] != '\n' && body[at] != '\r') {
            line += body[at];
            continue;
        }
        while (at + 1 < body.size() && (body[at + 1] == '\n' || body[at + 1] == '\r')) ++at;
        // A whole run of breaks gives a single separator: "a\r\n\nb\n" becomes "a; b\n".
        line += "; ";
    }
    return line + "\n";
}

void printLine(const std::string &text) { writeLine(stdout, asOneLine(text)); }

void printFailureLine(const std::string &text) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills a local struct; localtime would share one buffer between threads, and this
    // runs before the lock is taken.
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &local);
    writeLine(stderr, asOneLine(std::string(stamp) + " " + text));
}

namespace {

// value / unit as a decimal with trailing zeros removed: (1500, 1000) -> "1.5".
std::string decimalFraction(std::uint64_t value, std::uint64_t unit) {
    std::string text = std::to_string(value / unit);
    std::uint64_t remainder = value % unit;
    if (remainder == 0) return text;
    std::string digits;
    // unit must be a power of ten. Digits come out from the highest place down, so inner zeros
    // survive: (1050, 1000) collects "050", trims it to "05" and gives "1.05".
    for (std::uint64_t scale = unit / 10; scale > 0; scale /= 10) {
        digits += char('0' + (remainder / scale) % 10);
    }
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    return text + "." + digits;
}

}  // namespace

std::string formatElapsed(std::chrono::nanoseconds elapsed) {
    std::int64_t signedNanos = elapsed.count();
    std::string sign = signedNanos < 0 ? "-" : "";
    // The magnitude is formatted unsigned and the sign put in front, so the thresholds below serve
    // both directions.
    std::uint64_t nanos = signedNanos < 0 ? std::uint64_t(-signedNanos) : std::uint64_t(signedNanos);
    constexpr std::uint64_t micro = 1000, milli = 1000 * micro, second = 1000 * milli;
    if (nanos == 0) return "0s";
    if (nanos < micro) return sign + std::to_string(nanos) + "ns";
    if (nanos < milli) return sign + decimalFraction(nanos, micro) + "µs";
    if (nanos < second) return sign + decimalFraction(nanos, milli) + "ms";
    std::uint64_t hours = nanos / (3600 * second);
    std::uint64_t minutes = nanos / (60 * second) % 60;
    std::string text = sign;
    if (hours > 0) text += std::to_string(hours) + "h";
    // Once hours appear, minutes do too, even when zero: 3600 seconds give "1h0m0s" and 90 seconds
    // "1m30s".
    if (hours > 0 || minutes > 0) text += std::to_string(minutes) + "m";
    return text + decimalFraction(nanos % (60 * second), second) + "s";
}

}  // namespace pixwork
