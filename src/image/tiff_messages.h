#pragma once

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

namespace pyrelume {

// libtiff's messages belong in the errors we throw, not on the terminal. The first error
// names the cause; the ones that follow are its consequences. userData is the std::string
// that keeps it.
inline int captureTiffError(TIFF*, void* userData, const char* module, const char* format,
                            va_list args) {
    auto& error = *static_cast<std::string*>(userData);
    if (error.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        error = module != nullptr ? std::string(module) + ": " + text : text;
    }
    return 1;
}

inline int ignoreTiffWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

using TiffOptions = std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)>;

// Open options that send errors into `error` and drop warnings.
inline TiffOptions tiffOptionsCapturing(std::string& error) {
    TiffOptions options(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
    if (!options) {
        throw std::bad_alloc();
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), captureTiffError, &error);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), ignoreTiffWarning, nullptr);
    return options;
}

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

}  // namespace pyrelume
