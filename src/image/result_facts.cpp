/*
 * Turns what is known about a result into keyword cards and renders them as text. factCards makes
 * the cards, FactCard::text prints a card's value, and factLines joins them into lines of key and
 * value. A missing fact or an empty word leaves no card, so no placeholder is ever written.
 * Observation texts can be checked here against the limits of a FITS header.
 */
#include "image/result_facts.h"

#include <algorithm>
#include <cstdio>

namespace pyrelume {
namespace {

std::string flipWord(const AppliedTurn& turn) {
    if (turn.mirroredLeftRight) {
        return turn.mirroredTopBottom ? "hv" : "h";
    }
    return turn.mirroredTopBottom ? "v" : "none";
}

}  // namespace

// An empty return means the text will do; otherwise it is the tail of a sentence whose subject the
// caller supplies. The length is tested first, so it is the fault told when both apply.
std::string observationTextFault(std::string_view text) {
    if (text.size() > kObservationTextLength) {
        return "is longer than " + std::to_string(kObservationTextLength) +
               " characters, which a FITS header cannot hold";
    }
    // Bytes above 127 fail whether char is signed or not: they are either negative, so below the
    // space, or greater than '~'. Accented UTF-8 letters are thus refused.
    const bool printable =
        std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c <= '~'; });
    return printable ? std::string()
                     : "holds a character beyond printable ASCII, which a FITS "
                       "header cannot hold";
}

std::string FactCard::text() const {
    if (const auto* word = std::get_if<std::string>(&value)) {
        return *word;
    }
    char number[64];
    // The decimals are fixed and zeros are kept: 7.25 with 4 decimals becomes 7.2500.
    std::snprintf(number, sizeof number, "%.*f", decimals, std::get<double>(value));
    return number;
}

std::vector<FactCard> factCards(const ResultFacts& facts, int height) {
    std::vector<FactCard> cards;
    const auto number = [&](const char* key, double value, int decimals, const char* comment) {
        cards.push_back({key, value, decimals, comment});
    };
    const auto word = [&](const char* key, const std::string& value, const char* comment) {
        if (!value.empty()) {
            // The 0 is only a filler, as text() ignores decimals for a word.
            cards.push_back({key, value, 0, comment});
        }
    };
    if (facts.observedUtc) {
        word("DATE-OBS", isoTimeText(*facts.observedUtc), "moment of the capture, UTC");
    }
    if (facts.sun) {
        number("SOLAR_P", facts.sun->p, 4, "[deg] position angle of solar north");
        number("SOLAR_B0", facts.sun->b0, 4, "[deg] heliographic latitude of disk centre");
        number("SOLAR_L0", facts.sun->l0, 4, "[deg] Carrington longitude of disk centre");
        number("CAR_ROT", facts.sun->carringtonRotation, 4, "Carrington rotation");
    }
    if (facts.disk) {
        // FITS pixels are numbered from 1 at the centre of the first pixel, rows from the bottom.
        // Not CRPIX: without the plate scale no world coordinates can be claimed.
        number("CENTER_X", facts.disk->centreX + 1, 2, "[pixel] disk centre, column");
        // With rows counted from 0 at the top and a height of 100, centreY 0 gives 100 and centreY
        // 99 gives 1.
        number("CENTER_Y", height - facts.disk->centreY, 2, "[pixel] disk centre, row from bottom");
        number("SOLAR_R", facts.disk->radius, 2, "[pixel] disk radius");
    }
    if (facts.turn) {
        number("ROTATION", facts.turn->clockwiseDegrees, 4, "[deg] frame turned clockwise");
        // flipWord never returns an empty string, so a turn without mirroring still gets its card,
        // with "none".
        word("FLIP", flipWord(*facts.turn), "frame mirrored before the turn");
    }
    word("INSTRUME", facts.observation.instrument, "instrument");
    word("OBSERVER", facts.observation.observer, "observer");
    word("OBSERVAT", facts.observation.site, "site of the observation");
    return cards;
}

std::string factLines(const std::vector<FactCard>& cards) {
    std::string lines;
    for (const FactCard& card : cards) {
        // The card's comment is left out, and the last line ends in a newline too; no cards give
        // an empty string.
        lines += card.key + "=" + card.text() + "\n";
    }
    return lines;
}

std::string isoTimeText(std::chrono::sys_time<std::chrono::milliseconds> utc) {
    using namespace std::chrono;
    // floor rounds towards the past, so the time of day is never negative: 1 ms before 1970 gives
    // 1969-12-31T23:59:59.999.
    const sys_days day = floor<days>(utc);
    const year_month_day date(day);
    const hh_mm_ss<milliseconds> time(utc - day);
    char text[32];
    std::snprintf(
        text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03d", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
        static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
        static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
    return text;
}

}  // namespace pyrelume
