#include "pipeline/setting_declarations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "fixture_files.h"
#include "shell/control_catalog.h"

namespace pyrelume {
namespace {

// What the window starts with, in the form its settings file stores.
std::string storedFormOfDefault(const ControlDesign& control) {
    switch (control.kind) {
        case ControlKind::RadioGroup:
            return std::to_string(control.itemIndex);
        case ControlKind::CheckBox:
            return control.checked ? "1" : "0";
        default:
            return control.caption;
    }
}

// The declarations and the window's controls describe the same settings: a stored setting
// names a control, starts where it starts, offers no more choices, and takes the value the
// window starts with.
TEST(SettingDeclarations, AgreeWithTheWindowsControls) {
    for (const Setting& setting : runSettings()) {
        if (!setting.storedByWindow() || setting.window == WindowStore::ByHand) {
            EXPECT_EQ(findControlDesign(setting.storedKey), nullptr) << setting.option;
            continue;
        }
        const ControlDesign* control = findControlDesign(setting.storedKey);
        ASSERT_NE(control, nullptr) << setting.option;
        EXPECT_EQ(storedFormOfDefault(*control), setting.windowDefault) << setting.option;
        // The window offers the first of a choice's words; the commands may offer more.
        if (control->kind == ControlKind::RadioGroup) {
            EXPECT_LE(control->items.size(), setting.words.size()) << setting.option;
        }
        RunChoices choices;
        EXPECT_EQ(takeStoredText(setting, choices, setting.windowDefault), "") << setting.option;
    }
}

// Each setting has one name: no two share an option, a negation, a stored key or a name in the
// Night window's section, and an earlier name of the Night window names nothing else.
TEST(SettingDeclarations, EachNameNamesOneSetting) {
    std::map<std::string, std::string> owner;
    const auto claim = [&owner](std::string name, const std::string& option) {
        std::ranges::transform(name, name.begin(), [](unsigned char c) { return std::tolower(c); });
        if (name.empty()) {
            return;
        }
        const auto [found, added] = owner.emplace(name, option);
        EXPECT_TRUE(added || found->second == option)
            << name << " names " << found->second << " and " << option;
    };
    for (const Setting& setting : runSettings()) {
        EXPECT_TRUE(setting.option.starts_with("--")) << setting.option;
        claim(setting.option, setting.option);
        claim(setting.negation, setting.option);
        claim(setting.storedKey, setting.option);
        claim(setting.name(), setting.option);
        claim(setting.formerNightKey, setting.option);
        EXPECT_TRUE(setting.values && setting.take) << setting.option << " is bound to no field";
        EXPECT_EQ(setting.kind == SettingKind::Choice, !setting.words.empty()) << setting.option;
    }
}

// Every setting's value reads back as it was typed, so that a record, a stored value and an
// option mean the same wherever they are read.
TEST(SettingDeclarations, ValuesReadBackAsTyped) {
    const std::map<std::string, std::vector<std::string>> typed = {
        {"--camera-bit", {"12"}},
        {"--bg", {"30"}},
        {"--intensity", {"extreme"}},
        {"--colorize", {"both"}},
        {"--negative", {"1"}},
        {"--palette", {"InvBG"}},
        {"--format", {"fits"}},
        {"--depth", {"32"}},
        {"--denoise", {"0"}},
        {"--limb", {"10,20,30,40,50,-60"}},
        {"--round-disk", {"1"}},
        {"--blend", {"0"}},
        {"--composite", {"seamless"}},
        {"--feather", {"7.5"}},
        {"--limb-offset", {"-3"}},
        {"--flat-disk", {"1"}},
        {"--disk-contrast", {"2.5"}},
        {"--prominence-contrast", {"4"}},
        {"--disk-curve", {"0,0 0.25,0.35 1,1"}},
        {"--prominence-curve", {"gamma:0.6"}},
        {"--suffix", {"night"}},
        {"--sharpen", {"0"}},
        {"--lr", {"1.5:30"}},
        {"--unsharp", {"2:0.5", "8:0.25:0.1"}},
        {"--deringing", {"0"}},
        {"--north-up", {"1"}},
        {"--camera-angle", {"-12.25"}},
        {"--flip", {"hv"}},
        {"--time", {"2024-08-05T09:40:18Z"}},
        {"--utc-offset", {"5.5"}},
        {"--time-from-mtime", {"1"}},
        {"--crop", {"1.3"}},
        {"--size", {"512"}},
        {"--annotate", {"1"}},
        {"--instrument", {"Lunt 60, ASI 174"}},
        {"--observer", {"A. Observer"}},
        {"--site", {"St. John's College"}},
        {"--jobs", {"3"}},
        {"--skip-existing", {"1"}},
        {"--shard", {"2/5"}},
        {"--watch", {"/tmp/capture"}},
        {"--settle", {"0.5"}},
        {"--until", {"06:05"}},
        {"--idle", {"12.5"}},
        {"--animate", {"/tmp/night.mp4"}},
        {"--fps", {"12.5"}},
        {"--quality", {"30"}},
        {"--keep", {"12.5"}},
        {"--point-size", {"64"}},
        {"--bounce", {"1"}},
        {"--align", {"image"}},
    };
    RunChoices choices;
    for (const Setting& setting : runSettings()) {
        const auto values = typed.find(setting.option);
        ASSERT_NE(values, typed.end()) << setting.option << " is missing from this table";
        for (const std::string& value : values->second) {
            EXPECT_EQ(setting.take(choices, value), "") << setting.option << " " << value;
        }
        EXPECT_EQ(setting.values(choices), values->second) << setting.option;
        // The settings file's form reads back too.
        RunChoices again;
        EXPECT_EQ(takeStoredText(setting, again, storedTextOf(setting, choices)), "")
            << setting.option;
        EXPECT_EQ(setting.values(again), values->second) << setting.option;
    }
}

struct Refused {
    const char* option;
    const char* text;
    const char* why;
};

// A value a setting cannot take is refused with why, and leaves the choices as they were.
TEST(SettingDeclarations, RefuseWhatTheyCannotTake) {
    const Refused cases[] = {
        {"--camera-bit", "11", "\"11\" is not one of 8, 10, 12, 14, 16"},
        {"--bg", "300", "\"300\" is not a whole number from 0 to 255"},
        {"--bg", "2.5", "\"2.5\" is not a whole number from 0 to 255"},
        {"--feather", "nan", "\"nan\" is not a number from 0 to 500"},
        {"--feather", "1e9", "\"1e9\" is not a number from 0 to 500"},
        {"--intensity", "loud", "\"loud\" is not one of standard, bright, extreme, none"},
        {"--format", "gif", "\"gif\" is not one of jpg+png, jpg, png, bmp, tif, fits"},
        {"--north-up", "maybe", "\"maybe\" is neither on (1) nor off (0)"},
        {"--limb", "1,2,3", "\"1,2,3\" is neither auto nor six integers"},
        {"--lr", "two", "\"two\""},
        {"--suffix", "a/b", "holds a /"},
        {"--time", "yesterday", "\"yesterday\" is no date and time"},
        {"--shard", "3/2", "\"3/2\" is not K/N with 1 <= K <= N"},
        {"--disk-curve", "0,0 0.5", "\"0.5\" is no point IN,OUT"},
        {"--prominence-curve", "@/nonexistent/p.curve", "cannot read the curve file"},
        {"--disk-contrast", "50", "\"50\" is not a number from 0 to 20"},
        {"--until", "24:00", "\"24:00\" is no time of day hh:mm"},
        {"--until", "6:5", "\"6:5\" is no time of day hh:mm"},
        {"--until", "06", "\"06\" is no time of day hh:mm"},
    };
    for (const Refused& c : cases) {
        RunChoices choices;
        const std::string before = recordText(choices);
        const std::string why = settingOf(c.option).take(choices, c.text);
        EXPECT_NE(why.find(c.why), std::string::npos) << c.option << " " << c.text << ": " << why;
        EXPECT_EQ(recordText(choices), before) << c.option;
    }
}

// A curve given as "@FILE" is the curve the file holds, and is recorded as its text, so that the
// record tells the curve whatever becomes of the file.
TEST(SettingDeclarations, ACurveFileGivesTheCurveItHolds) {
    fixtures::TempFolder folder;
    const ToneCurve curve = parseToneCurve("straight:0,0.1 0.4,0.5 1,1");
    writeToneCurveFile((folder / "disk.curve").string(), curve);
    RunChoices choices;
    const Setting& setting = settingOf("--disk-curve");
    EXPECT_EQ(setting.take(choices, "@" + (folder / "disk.curve").string()), "");
    EXPECT_EQ(choices.frame.finish.diskCurve, curve);
    EXPECT_EQ(setting.values(choices), std::vector<std::string>{"straight:0,0.1 0.4,0.5 1,1"});
}

// A record reads back as the choices it was made of, and so do the lines the program's earlier
// versions recorded: the same choices are up to date whichever front end made them.
TEST(SettingDeclarations, RecordsReadBackAsTheirChoices) {
    RunChoices changed;
    for (const auto& [option, value] :
         std::vector<std::pair<const char*, const char*>>{{"--composite", "seamless"},
                                                          {"--format", "png"},
                                                          {"--depth", "16"},
                                                          {"--colorize", "both"},
                                                          {"--north-up", "1"},
                                                          {"--site", "St. John's College"},
                                                          {"--lr", "1.5:5"},
                                                          {"--unsharp", "2:0.5"}}) {
        ASSERT_EQ(settingOf(option).take(changed, value), "") << option;
    }
    settleChoices(changed);
    const std::optional<RunChoices> read = choicesOfRecord(recordText(changed));
    ASSERT_TRUE(read);
    EXPECT_EQ(recordText(*read), recordText(changed));

    RunChoices plain;
    settleChoices(plain);
    const std::string released =
        "--camera-bit 14 --bg 5 --intensity bright --denoise --limb auto --blend --composite "
        "paste --colorize none --palette Bright --format jpg --depth 8 --suffix -";
    const std::optional<RunChoices> fromCompose = choicesOfRecord(released);
    ASSERT_TRUE(fromCompose);
    EXPECT_EQ(recordText(*fromCompose), recordText(plain));

    const std::string nightWindow =
        "night window CameraBit=14 BG=5 RadioGroup1=1 CheckBoxGaussian=1 Instrument= Observer= "
        "Site=St. John's College EditUtcOffset=0 Composite=1 Format=2 Depth=1 Colouring=3 "
        "Palette=0 Sharpen=1 LucyRichardson=1.5:5 UnsharpMasks=2:0.5 NorthUp=1 CameraAngle=0 "
        "Flip=0 Crop= Size= Annotate=0 Movie= Fps=10";
    const std::optional<RunChoices> fromNightWindow = choicesOfRecord(nightWindow);
    ASSERT_TRUE(fromNightWindow);
    EXPECT_EQ(recordText(*fromNightWindow), recordText(changed));

    EXPECT_FALSE(choicesOfRecord("--camera-bit 14 --warp 9"));
    EXPECT_FALSE(choicesOfRecord("--bg 900"));
}

}  // namespace
}  // namespace pyrelume
