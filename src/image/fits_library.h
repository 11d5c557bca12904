#pragma once

#include <fitsio.h>

namespace pyrelume {

// The part of cfitsio the FITS reader and writer call. cfitsio brings libcurl and a TLS stack with
// it, whose loading costs more than the whole load of a small frame; so the library is
// opened the first time a FITS file is read or written, not when the program starts.
struct FitsLibrary {
    decltype(&fits_get_errstatus) getErrorStatus;
    decltype(&fits_clear_errmsg) clearErrorMessages;
    decltype(&fits_open_diskfile) openDiskFile;
    decltype(&fits_open_memfile) openMemoryFile;
    decltype(&fits_close_file) closeFile;
    decltype(&fits_movabs_hdu) moveToHdu;
    decltype(&fits_get_img_dim) getImageDimensions;
    decltype(&fits_get_img_sizell) getImageSize;
    decltype(&fits_is_compressed_image) isCompressedImage;
    decltype(&fits_get_hduaddrll) getHduAddress;
    decltype(&fits_get_img_type) getImageType;
    decltype(&fits_get_img_equivtype) getImageEquivalentType;
    decltype(&fits_read_img) readImage;
    decltype(&fits_read_key_str) readKeyString;
    decltype(&fits_create_memfile) createMemoryFile;
    decltype(&fits_create_imgll) createImage;
    decltype(&fits_write_key_str) writeKeyString;
    decltype(&fits_write_record) writeRecord;
    decltype(&fits_write_key_fixdbl) writeKeyFixedDouble;
    decltype(&fits_write_img) writeImage;
    decltype(&fits_flush_file) flushFile;
};

// The program's own files say who wrote them (CREATOR = kWrittenBy, image/result_facts.h) and
// store their rows bottom up, as FITS viewers and solar archives show them; ROWORDER is the key
// capture programs use to tell the same.
inline constexpr const char* kCreatorKey = "CREATOR";
inline constexpr const char* kRowOrderKey = "ROWORDER";
inline constexpr const char* kBottomUp = "BOTTOM-UP";

// Throws DecodeError naming the library when it cannot be opened or lacks a function.
const FitsLibrary& fitsLibrary();

}  // namespace pyrelume
