#include "fits_library.h"

#include <dlfcn.h>

#include <string>
#include <type_traits>

#include "image/errors.h"

namespace pyrelume {
namespace {

// fitsio.h names most functions through macros (fits_read_img is ffgpv); the symbol to look
// up is the name the macro stands for.
#define PYRELUME_SYMBOL_TEXT(name) #name
#define PYRELUME_SYMBOL_NAME(name) PYRELUME_SYMBOL_TEXT(name)

FitsLibrary openFitsLibrary() {
    // The handle is kept for the life of the process: the functions are used until exit.
    void* handle = dlopen(PYRELUME_CFITSIO_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        throw DecodeError(std::string("FITS files need the cfitsio library, which cannot be "
                                      "loaded: ") +
                          dlerror());
    }
    const auto resolve = [handle](auto& function, const char* name) {
        function =
            reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
        if (function == nullptr) {
            throw DecodeError(std::string(PYRELUME_CFITSIO_SONAME " lacks ") + name);
        }
    };
    FitsLibrary library{};
#define PYRELUME_RESOLVE(member, function) resolve(library.member, PYRELUME_SYMBOL_NAME(function))
    PYRELUME_RESOLVE(getErrorStatus, fits_get_errstatus);
    PYRELUME_RESOLVE(clearErrorMessages, fits_clear_errmsg);
    PYRELUME_RESOLVE(openDiskFile, fits_open_diskfile);
    PYRELUME_RESOLVE(openMemoryFile, fits_open_memfile);
    PYRELUME_RESOLVE(closeFile, fits_close_file);
    PYRELUME_RESOLVE(moveToHdu, fits_movabs_hdu);
    PYRELUME_RESOLVE(getImageDimensions, fits_get_img_dim);
    PYRELUME_RESOLVE(getImageSize, fits_get_img_sizell);
    PYRELUME_RESOLVE(isCompressedImage, fits_is_compressed_image);
    PYRELUME_RESOLVE(getHduAddress, fits_get_hduaddrll);
    PYRELUME_RESOLVE(getImageType, fits_get_img_type);
    PYRELUME_RESOLVE(getImageEquivalentType, fits_get_img_equivtype);
    PYRELUME_RESOLVE(readImage, fits_read_img);
    PYRELUME_RESOLVE(readKeyString, fits_read_key_str);
    PYRELUME_RESOLVE(createMemoryFile, fits_create_memfile);
    PYRELUME_RESOLVE(createImage, fits_create_imgll);
    PYRELUME_RESOLVE(writeKeyString, fits_write_key_str);
    PYRELUME_RESOLVE(writeRecord, fits_write_record);
    PYRELUME_RESOLVE(writeKeyFixedDouble, fits_write_key_fixdbl);
    PYRELUME_RESOLVE(writeImage, fits_write_img);
    PYRELUME_RESOLVE(flushFile, fits_flush_file);
#undef PYRELUME_RESOLVE
    return library;
}

}  // namespace

const FitsLibrary& fitsLibrary() {
    // A static whose initialiser throws is tried again on the next call, so a failed attempt
    // gives the next FITS file the same message.
    static const FitsLibrary library = openFitsLibrary();
    return library;
}

}  // namespace pyrelume
