#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pipeline/run_choices.h"
#include "pipeline/setting.h"

// The table of every setting of a run of frames, in the order the help, the Night window's
// form and the records show them. A front end loops over it: compose and sharpen make their
// options of it, the main window reads and stores its controls' values by it, the Night window
// builds its form and keeps its section of the settings file by it, and a frame's record is
// the text it gives of the run's choices.

namespace pyrelume {

std::span<const Setting> runSettings();

// The declaration of `option` ("--north-up"); throws std::out_of_range for none.
const Setting& settingOf(std::string_view option);
// The declaration the main window stores under `storedKey`; nothing for none.
const Setting* settingStoredAs(std::string_view storedKey);

// A value the settings file holds that its setting refuses.
struct StoredRefusal {
    std::string option;
    std::string key;
    std::string text;
    std::string why;
};
// "<file> stores <key>=<text>, which <option> refuses: <why>".
std::string storedRefusalText(const StoredRefusal& refusal, const std::filesystem::path& file);

// Reads a section's value; nothing when the file holds no such key.
using StoredLookup =
    std::function<std::optional<std::string>(const std::string& section, const std::string& key)>;

// Takes a value in the stored form of the main window (an item's index for a choice, 1 or 0
// for a flag, the text otherwise, a repeated setting's values joined by ";") into `choices`:
// "" when taken, else why not.
std::string takeStoredText(const Setting& setting, RunChoices& choices, std::string_view text);
// The setting's value in that stored form.
std::string storedTextOf(const Setting& setting, const RunChoices& choices);

// Takes the main window's stored value of each setting `wanted` picks that the main window
// keeps, as the main window would start with it; the first value the file holds that its
// setting refuses stops it.
std::optional<StoredRefusal> takeWindowsStoredSettings(
    const StoredLookup& stored, RunChoices& choices,
    const std::function<bool(const Setting&)>& wanted);

// The record of what makes a frame's results: every recorded setting's value as typed, in the
// table's order ("--camera-bit 14 --bg 5 --intensity bright --denoise ..."), of settled
// choices. Two runs whose records agree make the same results from the same frame.
std::string recordText(const RunChoices& choices);

// The choices a record tells, settled: one of recordText, or of the settings line an earlier
// compose wrote, or the "night window KEY=VALUE ..." line an earlier Night window wrote.
// Nothing for a text that is none of them.
std::optional<RunChoices> choicesOfRecord(std::string_view text);

}  // namespace pyrelume
