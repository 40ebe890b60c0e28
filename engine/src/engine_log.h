#pragma once

#include <chrono>
#include <string>

namespace pixwork {

// Writes one progress line to standard output, exactly as given.
void printLine(const std::string &line);

// Writes "YYYY/MM/DD HH:MM:SS <text>\n" to standard error (local time).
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
