#include "night/night_options.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "pipeline/setting_declarations.h"

namespace pyrelume {

const std::vector<std::string>& resultFormatWords() {
    // Made on first use: the declarations and the format table live in other libraries, whose
    // statics may not be made yet.
    static const std::vector<std::string> words = [] {
        std::vector<std::string> words = settings::kSaveAs.words;
        for (const ImageFormatEntry& entry : imageFormats()) {
            const std::string name(entry.name);
            if (entry.writeFullDepth &&
                std::find(words.begin(), words.end(), name) == words.end()) {
                words.push_back(name);
            }
        }
        return words;
    }();
    return words;
}

bool isSaveAsItem(int item) {
    return item < static_cast<int>(settings::kSaveAs.words.size());
}

std::optional<ImageFormat> fullDepthFormatOfItem(int item) {
    const std::string& word = resultFormatWords().at(static_cast<std::size_t>(item));
    for (const ImageFormatEntry& entry : imageFormats()) {
        if (entry.writeFullDepth && entry.name == word) {
            return entry.format;
        }
    }
    return std::nullopt;
}

void setResultFormat(OutputSettings& output, std::optional<int> item, int depth) {
    if (item && isSaveAsItem(*item)) {
        output.saveAs = static_cast<SaveFormat>(*item);
    }
    if (depth == 16) {
        output.fullDepth = fullDepthFormatOfItem(item.value_or(kPngFormatItem));
    }
}

const std::vector<std::string>& colouredViewsWords() {
    static const std::vector<std::string> words = {"none", "source", "target", "both"};
    return words;
}

bool fitFramesToMovie(FrameSettings& frame, const AnimationSettings& movie) {
    if (movie.align == AlignMethod::Image) {
        frame.limb.closeUps = true;
        return false;
    }
    if (frame.orientation.size) {
        return false;
    }
    frame.orientation.size = kMovieFrameSize;
    return true;
}

std::string nightRecordKey(const std::string& settingsLine, const FrameSettings& frame,
                           const std::vector<Color32>& palette) {
    if (frame.colour.views == ColouredViews::None) {
        return settingsLine;
    }
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const Color32 colour : palette) {
        hash = (hash ^ static_cast<std::uint64_t>(colour)) * 1099511628211ull;
    }
    char text[32];
    std::snprintf(text, sizeof text, " palette %016llx", static_cast<unsigned long long>(hash));
    return settingsLine + text;
}

}  // namespace pyrelume
