/*
 * Turns the format, depth, movie and palette choices of a run into output settings, frame settings
 * and a record key. A format choice travels as an item, its position in the one list
 * resultFormatWords makes, and the other format functions go between that item and the image
 * format table. They agree only while the list keeps its order: save-as words first, then the
 * full-depth formats those lack. setResultFormat writes the outcome into the output settings.
 */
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
        // The save-as words must stay in front: isSaveAsItem compares an item with their count,
        // and setResultFormat casts the position straight to SaveFormat.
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

// Every depth but 32 counts as integer samples, 8 included.
SampleKind samplesOfDepth(int depth) {
    return depth == 32 ? SampleKind::Float : SampleKind::Integer;
}

namespace {

// Whether the format writes full-depth results of such samples.
bool writes(const ImageFormatEntry& entry, SampleKind samples) {
    return samples == SampleKind::Float ? entry.writeFloat != nullptr
                                        : entry.writeFullDepth != nullptr;
}

}  // namespace

// Nothing when the word's format cannot write such samples. An item outside the list makes at()
// throw, a negative one too, since the cast turns it into a huge index.
std::optional<ImageFormat> fullDepthFormatOfItem(int item, SampleKind samples) {
    const std::string& word = resultFormatWords().at(static_cast<std::size_t>(item));
    for (const ImageFormatEntry& entry : imageFormats()) {
        if (writes(entry, samples) && entry.name == word) {
            return entry.format;
        }
    }
    return std::nullopt;
}

int defaultFullDepthItem(SampleKind samples) {
    if (samples == SampleKind::Integer) {
        return kPngFormatItem;
    }
    // The first format in table order that writes floats. The table must hold one, with its name
    // among the words, for the position to be a valid item.
    const auto entry = std::find_if(imageFormats().begin(), imageFormats().end(),
                                    [](const ImageFormatEntry& e) { return e.writeFloat; });
    const auto word =
        std::find(resultFormatWords().begin(), resultFormatWords().end(), entry->name);
    return static_cast<int>(word - resultFormatWords().begin());
}

std::string namesOfFormatsWriting(SampleKind samples) {
    std::vector<std::string> names;
    for (std::size_t item = 0; item < resultFormatWords().size(); ++item) {
        if (fullDepthFormatOfItem(static_cast<int>(item), samples)) {
            names.push_back(resultFormatWords()[item]);
        }
    }
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // One name stands alone, two give "a or b", three give "a, b or c".
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    }
    return text;
}

void setResultFormat(OutputSettings& output, std::optional<int> item, int depth) {
    if (item && isSaveAsItem(*item)) {
        output.saveAs = static_cast<SaveFormat>(*item);
    } else if (item) {
        // An item past the save-as words names a full-depth format, and the 8-bit results then go
        // into that format as well.
        output.eightBitAs = fullDepthFormatOfItem(*item, SampleKind::Integer);
    }
    if (depth > 8) {
        const SampleKind samples = samplesOfDepth(depth);
        // With no item, depth 16 takes PNG and depth 32 the first format that writes floats. At
        // depth 8 fullDepth is left as it was.
        output.fullDepth =
            fullDepthFormatOfItem(item.value_or(defaultFullDepthItem(samples)), samples);
        output.fullDepthSamples = samples;
    }
}

const std::vector<std::string>& colouredViewsWords() {
    static const std::vector<std::string> words = {"none", "source", "target", "both"};
    return words;
}

// True only when the frame size was set here; a size already chosen is kept. An alignment still at
// Auto is treated like Disk, so it has to be chosen before.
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
    // Results of a format only full-depth results were once written in, from before the 8-bit
    // ones came in it too, are not those the run would write.
    const std::string key = frame.output.eightBitAs
                                ? settingsLine + " 8-bit results as " +
                                      std::string(imageFormatEntry(*frame.output.eightBitAs).name)
                                : settingsLine;
    // Without coloured views the palette stays out of the key, so another palette does not make
    // the results out of date.
    if (frame.colour.views == ColouredViews::None) {
        return key;
    }
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const Color32 colour : palette) {
        // Each step folds in a whole colour rather than a byte, and the order of the colours
        // counts.
        hash = (hash ^ static_cast<std::uint64_t>(colour)) * 1099511628211ull;
    }
    char text[32];
    std::snprintf(text, sizeof text, " palette %016llx", static_cast<unsigned long long>(hash));
    return key + text;
}

}  // namespace pyrelume
