#pragma once

#include <chrono>
#include <string>

namespace pixwork {

// text as one log line: its line breaks inside become "; " and it ends with
// exactly one "\n", however many it had.
std::string asOneLine(const std::string &text);

// Writes text to standard output as one line (see asOneLine). Lines of
// concurrent callers, on either stream, never run into each other.
void printLine(const std::string &text);

// Writes "YYYY/MM/DD HH:MM:SS <text>\n" to standard error (local time), as one line.
void printFailureLine(const std::string &text);

// The shortest decimal form of a duration with its unit: "1.5s", "12.345ms", "850µs", "1m30s".
std::string formatElapsed(std::chrono::nanoseconds elapsed);

class StepClock {
public:
    StepClock() : _start(std::chrono::steady_clock::now()) {}
    std::string elapsedText() const {
        return formatElapsed(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - _start));
    }

private:
    std::chrono::steady_clock::time_point _start;
};

}  // namespace pixwork
