#pragma once

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

namespace pyrelume {

// A value that does not fit its target: a rounded result into a 32-bit
// integer, a channel value into a byte.
class RangeError : public std::runtime_error {
public:
    RangeError() : std::runtime_error("Range check error") {}
};

class OverflowError : public std::runtime_error {
public:
    OverflowError() : std::runtime_error("Integer overflow") {}
};

// Image dimensions beyond what the program accepts.
class ImageSizeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file that cannot be read as an image of its kind; the text says why.
class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Why a write failed, where the cause changes what a person can do about it.
enum class WriteFault {
    Other,
    NoSpace,  // the device, or the user's quota on it, is full
};

inline WriteFault writeFaultOf(int errorNumber) {
    return errorNumber == ENOSPC || errorNumber == EDQUOT ? WriteFault::NoSpace : WriteFault::Other;
}

inline WriteFault writeFaultOf(const std::error_code& error) {
    const bool fromTheSystem =
        error.category() == std::system_category() || error.category() == std::generic_category();
    return fromTheSystem ? writeFaultOf(error.value()) : WriteFault::Other;
}

// A file that cannot be written; the text names the file and the reason, the fault tells
// callers the cause without reading the text.
class WriteError : public std::runtime_error {
public:
    explicit WriteError(const std::string& text, WriteFault fault = WriteFault::Other)
        : std::runtime_error(text), fault_(fault) {}
    WriteFault fault() const { return fault_; }

private:
    WriteFault fault_;
};

}  // namespace pyrelume
