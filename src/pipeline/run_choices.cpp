#include "pipeline/run_choices.h"

#include <algorithm>

#include "pipeline/composite_steps.h"

namespace pyrelume {

namespace {

// The window's "Save as ..." choices, by item. Made on first use, as the other words are.
const std::vector<std::string>& saveAsWords() {
    static const std::vector<std::string> words = {"jpg+png", "jpg", "png", "bmp"};
    return words;
}

}  // namespace

const std::vector<std::string>& resultFormatWords() {
    // Made on first use: the format table lives in another library, whose statics may not be
    // made yet.
    static const std::vector<std::string> words = [] {
        std::vector<std::string> words = saveAsWords();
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
    return item < static_cast<int>(saveAsWords().size());
}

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
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    }
    return text;
}

void setResultFormat(OutputSettings& output, std::optional<int> item, int depth) {
    if (item && isSaveAsItem(*item)) {
        output.saveAs = static_cast<SaveFormat>(*item);
    } else if (item) {
        output.eightBitAs = fullDepthFormatOfItem(*item, SampleKind::Integer);
    }
    if (depth > 8) {
        const SampleKind samples = samplesOfDepth(depth);
        output.fullDepth =
            fullDepthFormatOfItem(item.value_or(defaultFullDepthItem(samples)), samples);
        output.fullDepthSamples = samples;
    }
}

const std::vector<std::string>& colouredViewsWords() {
    static const std::vector<std::string> words = {"none", "source", "target", "both"};
    return words;
}

void settleChoices(RunChoices& choices) {
    // Sharpening with nothing is no sharpening, and one that is off has no guard to keep:
    // whichever way a front end says so, the results are the same.
    choices.sharpen = choices.sharpen && choices.frame.intake.sharpening.active();
    if (!choices.sharpen) {
        choices.frame.intake.sharpening = {};
    }
    // A finished composite is joined seamlessly, and its record says so.
    if (joinsSeamlessly(choices.frame.composite, choices.frame.finish)) {
        choices.frame.composite.kind = CompositeKind::Seamless;
    }
    // The window's save-as format, whether chosen or left to it.
    if (!choices.format && choices.depth == 8) {
        choices.format = static_cast<int>(SaveFormat::Jpg);
    }
    if (choices.animation.movie.empty()) {
        return;
    }
    if (choices.animation.align == AlignMethod::Disk && !choices.frame.orientation.size) {
        choices.frame.orientation.size = kMovieFrameSize;
    }
}

std::vector<std::string> Shard::of(const std::vector<std::string>& files) const {
    const auto boundary = [&](int k) {
        return files.begin() +
               static_cast<std::ptrdiff_t>(files.size() * static_cast<std::size_t>(k) /
                                           static_cast<std::size_t>(count));
    };
    return {boundary(index - 1), boundary(index)};
}

}  // namespace pyrelume
