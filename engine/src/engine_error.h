#pragma once

#include <stdexcept>
#include <string>

namespace pixwork {

// The libvips step that failed; it selects the failure line written to standard error.
enum class FailureStep { None, Load, Resize, Encode, AutoRotate, ExportNative };

class EngineError : public std::runtime_error {
public:
    EngineError(FailureStep step, const std::string &detail) : std::runtime_error(detail), _step(step) {}

    FailureStep step() const { return _step; }

    // The failure text as the engine reports it, for example "加载图片失败: <libvips text>".
    std::string reportText() const;

private:
    FailureStep _step;
};

}  // namespace pixwork
