#pragma once

#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

#include "image/errors.h"

namespace pyrelume {

// What kind of thing went wrong in a step; the reason says the rest in the words of the
// library that found it.
enum class FailureKind {
    Unreadable,      // the source cannot be decoded
    LossyFrame,      // a JPEG given as a frame, which no command reads as one
    OutOfMemory,     // a picture larger than the memory can hold
    EmptyImage,      // the source holds no pixel
    BadSetting,      // a setting the step cannot use
    NoDisk,          // no solar disk or no usable limb
    NoCircle,        // limb points that fix no circle
    PaletteMissing,  // the palette strip cannot be read
    Unwritable,      // a result cannot be written
    NoSpace,         // a result does not fit on its device
    OutOfRange,      // a value beyond what the arithmetic of a step can hold
    NoCaptureTime,   // nothing tells when the frame was taken
    Unaligned,       // the frame cannot be placed on the others
    Cancelled,       // the person asked to stop; nothing of the work is kept
};

struct StepFailure {
    FailureKind kind;
    std::string reason;
};

// A step's result or why there is none. Front ends that report a failure by throwing (the
// window's handlers keep their error boxes) call valueOrThrow.
template <typename T>
class [[nodiscard]] StepResult {
public:
    StepResult(T value) : outcome_(std::move(value)) {}
    StepResult(StepFailure failure) : outcome_(std::move(failure)) {}

    bool ok() const { return std::holds_alternative<T>(outcome_); }
    explicit operator bool() const { return ok(); }
    T& operator*() { return std::get<T>(outcome_); }
    const T& operator*() const { return std::get<T>(outcome_); }
    T* operator->() { return &std::get<T>(outcome_); }
    const T* operator->() const { return &std::get<T>(outcome_); }
    const StepFailure& failure() const { return std::get<StepFailure>(outcome_); }

    T valueOrThrow() &&;

private:
    std::variant<T, StepFailure> outcome_;
};

// A step that makes nothing but may fail.
struct Done {};

// A failure carried through code that reports errors by exception; what() is the reason.
class StepError : public std::runtime_error {
public:
    explicit StepError(StepFailure failure)
        : std::runtime_error(failure.reason), failure_(std::move(failure)) {}
    const StepFailure& failure() const { return failure_; }

private:
    StepFailure failure_;
};

template <typename T>
T StepResult<T>::valueOrThrow() && {
    if (!ok()) {
        throw StepError(failure());
    }
    return std::move(std::get<T>(outcome_));
}

namespace detail {
template <typename T>
struct AsStepResult {
    using type = StepResult<T>;
};
template <typename T>
struct AsStepResult<StepResult<T>> {
    using type = StepResult<T>;
};
}  // namespace detail

// Runs work, turning what the libraries throw into a failure of `kind` with their own
// reason; a shortage of memory is always OutOfMemory, "Out of memory", and a full device
// always NoSpace with the writer's reason. Work may return a value or a StepResult of its own.
template <typename Work>
auto attemptStep(FailureKind kind, Work&& work) ->
    typename detail::AsStepResult<decltype(work())>::type {
    try {
        return work();
    } catch (const StepError& error) {
        return error.failure();
    } catch (const std::bad_alloc&) {
        return StepFailure{FailureKind::OutOfMemory, "Out of memory"};
    } catch (const WriteError& error) {
        return StepFailure{error.fault() == WriteFault::NoSpace ? FailureKind::NoSpace : kind,
                           error.what()};
    } catch (const std::exception& error) {
        return StepFailure{kind, error.what()};
    }
}

}  // namespace pyrelume
