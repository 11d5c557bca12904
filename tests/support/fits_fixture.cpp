/*
 * Makes FITS files in two ways: through cfitsio, or byte by byte for headers it would refuse.
 * cfitsio calls do nothing once the status is non-zero, so writeFits checks only after creating
 * the file and after closing it, and the first error survives in between.
 */
#include "fits_fixture.h"

#include <fitsio.h>

#include <cstdio>
#include <stdexcept>

namespace pyrelume::fixtures {
namespace {

void check(int status, const char* what) {
    if (status != 0) {
        char text[FLEN_STATUS] = {};
        fits_get_errstatus(status, text);
        // cfitsio keeps a global message stack; clearing it keeps this failure out of later
        // reports.
        fits_clear_errmsg();
        throw std::runtime_error(std::string("fixture: ") + what + ": " + text);
    }
}

}  // namespace

void writeFits(const std::filesystem::path& path, const FitsFixture& fits) {
    fitsfile* file = nullptr;
    int status = 0;
    // Takes the path literally, where the plain create call would interpret brackets and other
    // name syntax.
    fits_create_diskfile(&file, path.c_str(), &status);
    check(status, "cannot create the file");
    if (fits.inExtension) {
        fits_create_img(file, BYTE_IMG, 0, nullptr, &status);
    }
    if (fits.tileCompressed) {
        // Must come before the image is created, as it applies to images created afterwards.
        fits_set_compression_type(file, RICE_1, &status);
    }
    std::vector<long> axes = fits.axes;
    fits_create_img(file, fits.bitpix, static_cast<int>(axes.size()), axes.data(), &status);
    for (const auto& [key, value] : fits.textKeys) {
        fits_write_key_str(file, key.c_str(), value.c_str(), nullptr, &status);
    }
    std::vector<double> values = fits.values;
    if (!values.empty()) {
        fits_write_img(file, TDOUBLE, 1, static_cast<LONGLONG>(values.size()), values.data(),
                       &status);
    }
    fits_close_file(file, &status);
    check(status, "cannot write the image");
}

std::vector<std::uint8_t> handMadeFits(const std::vector<FitsCard>& cards,
                                       const std::vector<std::uint8_t>& data) {
    std::string header;
    for (const FitsCard& card : cards) {
        char text[81];
        // Each card fills exactly 80 characters: 8 + 2 + 20 + 50, plus the terminating null.
        std::snprintf(text, sizeof text, "%-8.8s= %20.20s%50s", card.keyword.c_str(),
                      card.value.c_str(), "");
        header += text;
    }
    header += "END";
    constexpr std::size_t kBlock = 2880;
    // Rounds up to whole blocks: two cards and END are 163 characters and become 2880.
    header.resize((header.size() + kBlock - 1) / kBlock * kBlock, ' ');
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

}  // namespace pyrelume::fixtures
