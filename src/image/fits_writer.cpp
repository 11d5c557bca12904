#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fits_library.h"
#include "image/atomic_file.h"
#include "image/errors.h"
#include "image/result_facts.h"
#include "image/writer16.h"

namespace pyrelume {
namespace {

// cfitsio's reason for a failed write, told with the file's name once the writing is given up.
struct FitsWriteFailure {
    std::string reason;
};

void check(int status) {
    if (status != 0) {
        char text[FLEN_STATUS] = {};
        fitsLibrary().getErrorStatus(status, text);
        fitsLibrary().clearErrorMessages();
        throw FitsWriteFailure{text};
    }
}

// cfitsio grows the file in a buffer of its own through realloc, and leaves it to its caller
// when the file is closed.
struct FitsBuffer {
    void* data = nullptr;
    std::size_t size = 0;

    FitsBuffer() = default;
    FitsBuffer(const FitsBuffer&) = delete;
    FitsBuffer& operator=(const FitsBuffer&) = delete;
    ~FitsBuffer() { std::free(data); }
};

struct FitsCloser {
    void operator()(fitsfile* fits) const {
        int status = 0;
        fitsLibrary().closeFile(fits, &status);
    }
};

// A FITS file in memory. The buffer is declared first so the file is closed before it is freed.
struct MemoryFits {
    FitsBuffer buffer;
    std::unique_ptr<fitsfile, FitsCloser> fits;

    MemoryFits() {
        constexpr std::size_t kRecord = 2880;
        fitsfile* raw = nullptr;
        int status = 0;
        fitsLibrary().createMemoryFile(&raw, &buffer.data, &buffer.size, kRecord, std::realloc,
                                       &status);
        fits.reset(raw);
        check(status);
    }

    // The whole file, once everything is written.
    std::vector<std::uint8_t> close() {
        int status = 0;
        LONGLONG headerStart = 0, dataStart = 0, dataEnd = 0;
        fitsLibrary().flushFile(fits.get(), &status);
        fitsLibrary().getHduAddress(fits.get(), &headerStart, &dataStart, &dataEnd, &status);
        fitsLibrary().closeFile(fits.release(), &status);
        check(status);
        const auto* bytes = static_cast<const std::uint8_t*>(buffer.data);
        return {bytes, bytes + dataEnd};
    }
};

// A card's room for a string value between the quotes that open and close it.
constexpr std::size_t kCardLength = 80;
constexpr std::size_t kStringRoom = kCardLength - std::string_view("KEYWORD = ''").size();

std::size_t quotedLength(std::string_view text) {
    return text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\''));
}

// A string longer than one card once its quotes are doubled, in the long-string convention FITS
// readers follow: cut between characters into pieces that fill a card each, every piece but the
// last ending in '&' and going on in a CONTINUE card. (cfitsio's own writer of it cuts through
// a doubled quote, and loops for ever on a text of quotes alone.)
std::vector<std::string> continuedCards(const std::string& key, std::string_view value,
                                        const std::string& comment) {
    std::vector<std::string> cards;
    std::size_t at = 0;
    do {
        std::string piece;
        // One place kept for the '&' of a piece that goes on.
        for (; at < value.size() && piece.size() + quotedLength(value.substr(at, 1)) < kStringRoom;
             ++at) {
            piece += value[at] == '\'' ? "''" : std::string(1, value[at]);
        }
        const bool last = at == value.size();
        std::string card =
            cards.empty() ? key + std::string(8 - std::min<std::size_t>(8, key.size()), ' ') + "= '"
                          : std::string("CONTINUE  '");
        card += piece + (last ? "'" : "&'");
        if (last && !comment.empty()) {
            card += " / " + comment;
        }
        card.resize(kCardLength, ' ');
        cards.push_back(std::move(card));
    } while (at < value.size());
    return cards;
}

void writeString(fitsfile* fits, const std::string& key, const std::string& value,
                 const std::string& comment, int* status) {
    const FitsLibrary& library = fitsLibrary();
    if (quotedLength(value) <= kStringRoom) {
        library.writeKeyString(fits, key.c_str(), value.c_str(), comment.c_str(), status);
        return;
    }
    for (const std::string& card : continuedCards(key, value, comment)) {
        library.writeRecord(fits, card.c_str(), status);
    }
}

void writeCards(fitsfile* fits, int height, const ResultFacts& facts) {
    int status = 0;
    const FitsLibrary& library = fitsLibrary();
    library.writeKeyString(fits, kCreatorKey, kWrittenBy, "program that wrote this file", &status);
    library.writeKeyString(fits, kRowOrderKey, kBottomUp, "first row is the picture's bottom",
                           &status);
    for (const FactCard& card : factCards(facts, height)) {
        if (const auto* word = std::get_if<std::string>(&card.value)) {
            writeString(fits, card.key, *word, card.comment, &status);
        } else {
            library.writeKeyFixedDouble(fits, card.key.c_str(), std::get<double>(card.value),
                                        card.decimals, card.comment.c_str(), &status);
        }
    }
    if (facts.observedUtc) {
        library.writeKeyString(fits, "TIMESYS", "UTC", "time scale of DATE-OBS", &status);
    }
    check(status);
}

// One image of width x height (x 3 planes for colour), its rows bottom up so a FITS viewer
// shows the picture upright; each sample converted by `convert` to cfitsio's `dataType`.
template <typename Sample, typename Convert>
std::vector<std::uint8_t> encodeFits(const Image16& image, int bitpix, int dataType,
                                     const ResultFacts& facts, Convert&& convert) {
    MemoryFits file;
    const int channels = image.channels();
    std::vector<LONGLONG> axes = {image.width(), image.height()};
    if (channels == 3) {
        axes.push_back(3);
    }
    int status = 0;
    fitsLibrary().createImage(file.fits.get(), bitpix, static_cast<int>(axes.size()), axes.data(),
                              &status);
    check(status);
    writeCards(file.fits.get(), image.height(), facts);
    std::vector<Sample> row(static_cast<std::size_t>(image.width()));
    LONGLONG first = 1;
    for (int plane = 0; plane < channels; ++plane) {
        for (int y = image.height() - 1; y >= 0; --y, first += image.width()) {
            const std::uint16_t* samples = image.row(y);
            for (std::size_t x = 0; x < row.size(); ++x) {
                row[x] = convert(samples[x * static_cast<std::size_t>(channels) + plane]);
            }
            fitsLibrary().writeImage(file.fits.get(), dataType, first, image.width(), row.data(),
                                     &status);
            check(status);
        }
    }
    return file.close();
}

template <typename Encode>
void writeFits(const std::filesystem::path& path, const Image16& image, Encode&& encode) {
    const auto refuse = [&](const std::string& reason) {
        throw WriteError("Cannot create file " + path.string() + ": " + reason);
    };
    if (image.empty()) {
        refuse("an empty image cannot be written as FITS");
    }
    std::vector<std::uint8_t> bytes;
    try {
        bytes = encode();
    } catch (const FitsWriteFailure& failure) {
        refuse(failure.reason);
    } catch (const DecodeError& error) {  // cfitsio could not be opened
        refuse(error.what());
    }
    writeFileAtomically(path.string(), bytes);
}

}  // namespace

void writeFits16(const std::filesystem::path& path, const Image16& image,
                 const ResultFacts& facts) {
    writeFits(path, image, [&] {
        if (image.sourceBits() == 8) {
            return encodeFits<std::uint8_t>(image, BYTE_IMG, TBYTE, facts, reduceTo8Bits);
        }
        // cfitsio stores unsigned 16-bit samples as signed ones with BZERO 32768.
        return encodeFits<std::uint16_t>(image, USHORT_IMG, TUSHORT, facts,
                                         [](std::uint16_t sample) { return sample; });
    });
}

void writeFitsFloat(const std::filesystem::path& path, const Image16& image,
                    const ResultFacts& facts) {
    writeFits(path, image, [&] {
        return encodeFits<float>(image, FLOAT_IMG, TFLOAT, facts, [](std::uint16_t sample) {
            return static_cast<float>(sample / 65535.0);
        });
    });
}

}  // namespace pyrelume
