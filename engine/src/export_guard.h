#pragma once
// Every exported function runs its body through guardExport, so that no C++
// exception ever crosses the C boundary: an exception becomes the export's own
// failure answer.

#include <exception>
#include <new>
#include <string>

#include "engine_error.h"

namespace pixwork {

// Runs body(); on any exception calls onFailure(reason) and returns its value.
// onFailure must not throw (it only writes out-parameters).
template <typename Body, typename OnFailure>
auto guardExport(Body &&body, OnFailure &&onFailure) noexcept -> decltype(body()) {
    try {
        return body();
    } catch (const EngineError &error) {
        return onFailure(error);
    } catch (const std::bad_alloc &) {
        return onFailure(EngineError(FailureStep::None, "out of memory"));
    } catch (const std::exception &error) {
        return onFailure(EngineError(FailureStep::None, error.what()));
    } catch (...) {
        return onFailure(EngineError(FailureStep::None, "unknown error"));
    }
}

}  // namespace pixwork
