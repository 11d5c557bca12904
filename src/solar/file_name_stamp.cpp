#include <array>

#include "solar/capture_time.h"
#include "stamp_text.h"

namespace pyrelume {

namespace {

using stamp::Cursor;
using stamp::Fields;

// Each reader tries one stamp form at the cursor and says whether the text has that shape;
// whether it names a real moment is decided afterwards, so that a false match is skipped.
using StampReader = bool (*)(Cursor&, Fields&);

bool readIso(Cursor& c, Fields& f) {
    return stamp::readIsoDate(c, f) && stamp::readIsoTimeOfDay(c, f, stamp::IsoStyle::FileName);
}

// WinJUPOS' "YYYY-MM-DD-hhmm_t", t in tenths of a minute.
bool readDateHourMinuteTenth(Cursor& c, Fields& f) {
    if (!stamp::readIsoDate(c, f) || !c.literal('-')) {
        return false;
    }
    const auto h = c.number(2);
    const auto m = h ? c.number(2) : std::nullopt;
    if (!m) {
        return false;
    }
    f.hour = *h;
    f.minute = *m;
    Cursor tenth = c;
    if (tenth.literal('_')) {
        // "_12" is a counter, not a tenth.
        if (const auto t = tenth.number(1); t && !tenth.digitNext()) {
            f.second = *t * 6;
            c = tenth;
        }
    }
    return true;
}

// "hh_mm_ss_YYYYMMDD".
bool readTimeThenDate(Cursor& c, Fields& f) {
    const auto h = c.number(2);
    const auto m = h && c.literal('_') ? c.number(2) : std::nullopt;
    const auto s = m && c.literal('_') ? c.number(2) : std::nullopt;
    const auto y = s && c.literal('_') ? c.number(4) : std::nullopt;
    const auto mo = y ? c.number(2) : std::nullopt;
    const auto d = mo ? c.number(2) : std::nullopt;
    if (!d) {
        return false;
    }
    f = stamp::localDateTime(*y, *mo, *d, *h, *m, *s);
    return true;
}

// "YYYYMMDD_hhmmss" or "YYYYMMDD-hhmmss".
bool readCompactDateTime(Cursor& c, Fields& f) {
    const auto y = c.number(4);
    const auto mo = y ? c.number(2) : std::nullopt;
    const auto d = mo ? c.number(2) : std::nullopt;
    const auto h = d && c.oneOf("_-") ? c.number(2) : std::nullopt;
    const auto m = h ? c.number(2) : std::nullopt;
    const auto s = m ? c.number(2) : std::nullopt;
    if (!s) {
        return false;
    }
    f = stamp::localDateTime(*y, *mo, *d, *h, *m, *s);
    return true;
}

constexpr std::array<StampReader, 4> kReaders = {readIso, readDateHourMinuteTenth, readTimeThenDate,
                                                 readCompactDateTime};

std::string_view baseName(std::string_view path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

SolarResult<CaptureTime> captureTimeFromFileName(std::string_view path) {
    const std::string_view name = baseName(path);
    bool skippedImpossible = false;
    for (std::size_t at = 0; at < name.size(); ++at) {
        const Cursor start(name, at);
        // Digits on either side mean we are inside a longer number, not at a stamp.
        if (start.digitBefore()) {
            continue;
        }
        for (const StampReader read : kReaders) {
            Cursor c = start;
            Fields fields;
            if (!read(c, fields) || c.digitNext()) {
                continue;
            }
            const auto time = stamp::instant(fields);
            if (time) {
                return CaptureTime{*time, CaptureTimeSource::FileName,
                                   fields.offsetMinutes.has_value()};
            }
            skippedImpossible = true;
        }
    }
    return skippedImpossible ? SolarFailure::ImpossibleDate : SolarFailure::Absent;
}

}  // namespace pyrelume
