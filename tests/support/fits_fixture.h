#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace pyrelume::fixtures {

// A FITS file written by cfitsio. `values` are physical values, plane after plane, row by
// row with the first row first; cfitsio stores them as `bitpix` says, in its own codes
// (BYTE_IMG, SHORT_IMG, USHORT_IMG as 16 bits with BZERO 32768, FLOAT_IMG...).
struct FitsFixture {
    int bitpix = 20;  // USHORT_IMG
    std::vector<long> axes = {4, 3};
    std::vector<double> values;
    bool inExtension = false;  // after a primary HDU that holds only keywords
    bool tileCompressed = false;
    std::vector<std::pair<std::string, std::string>> textKeys =
        {};  // written into the image's header
};
void writeFits(const std::filesystem::path& path, const FitsFixture& fits);

// What cfitsio would not write: a header of the given keywords and values, in fixed
// format, padded to 2880 bytes after END, followed by `data` as is.
struct FitsCard {
    std::string keyword;
    std::string value;
};
std::vector<std::uint8_t> handMadeFits(const std::vector<FitsCard>& cards,
                                       const std::vector<std::uint8_t>& data = {});

}  // namespace pyrelume::fixtures
