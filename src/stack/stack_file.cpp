/*
 * Names a stacked picture after its video and capture time, and saves it with a small text record
 * of how the stack went. The record's path derives from the picture's path alone, so it can be
 * found again without the stack's results.
 */
#include "stack/stack_file.h"

#include "image/atomic_file.h"

namespace pyrelume {

std::filesystem::path stackedName(const std::filesystem::path& video,
                                  const std::optional<StackTime>& middle, ImageFormat format) {
    std::string stamp;
    if (middle) {
        // "2024-08-05T09:40:34.950" -> "20240805T094034Z"
        for (const char c : isoTimeText(*middle).substr(0, 19)) {
            // Colons cannot stand in Windows file names; the cut at 19 characters has already
            // dropped the fraction of a second.
            if (c != '-' && c != ':') {
                stamp += c;
            }
        }
        stamp += "Z-";
    }
    // With no middle time, "moon.avi" gives "Stacked-moon" and the format's first extension.
    return "Stacked-" + stamp + video.stem().string() +
           std::string(imageFormatEntry(format).extensions.front());
}

std::filesystem::path stackRecordOf(const std::filesystem::path& path) {
    // The picture's extension stays in the name, "out/moon.png" giving "out/.moon.png.stack", so
    // pictures differing only in format keep separate records.
    return path.parent_path() / ("." + path.filename().string() + ".stack");
}

void writeStacked(const std::filesystem::path& path, const StackedVideo& stacked, int frames,
                  ImageFormat format, const std::string& settingsLine) {
    ResultFacts facts;
    facts.observedUtc = stacked.middle;
    // The picture goes first: if writing it throws, no new record is left describing it.
    imageFormatEntry(format).writeFullDepth(path, stacked.image, facts);
    std::string record = "frames: " + std::to_string(stacked.framesUsed) + " of " +
                         std::to_string(frames) +
                         "\npoints: " + std::to_string(stacked.points.size()) +
                         "\nfailed shifts: " + std::to_string(stacked.shiftsFailed) + " of " +
                         std::to_string(stacked.shiftsMeasured) + "\n";
    if (stacked.middle) {
        record += "middle: " + isoTimeText(*stacked.middle) + "Z\n";
    }
    record += "settings: " + settingsLine + "\n";
    writeFileAtomically(stackRecordOf(path).string(),
                        {reinterpret_cast<const std::uint8_t*>(record.data()), record.size()});
}

}  // namespace pyrelume
