#pragma once

#include <stdexcept>
#include <string>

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

// A file that cannot be written; the text names the file and the reason.
class WriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace pyrelume
