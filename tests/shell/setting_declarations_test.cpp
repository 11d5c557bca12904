#include "pipeline/setting_declarations.h"

#include <gtest/gtest.h>

#include <algorithm>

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
// names a control, starts where it starts and offers as many choices.
TEST(SettingDeclarations, AgreeWithTheWindowsControls) {
    for (const SettingDeclaration* setting : settings::storedSettings()) {
        const ControlDesign* control = findControlDesign(setting->storedKey);
        ASSERT_NE(control, nullptr) << setting->option;
        EXPECT_EQ(storedFormOfDefault(*control), setting->windowDefault) << setting->option;
        if (control->kind == ControlKind::RadioGroup) {
            EXPECT_EQ(control->items.size(), setting->words.size()) << setting->option;
        }
        if (!setting->numbers.empty()) {
            EXPECT_NE(std::find(setting->numbers.begin(), setting->numbers.end(),
                                std::stoi(setting->windowDefault)),
                      setting->numbers.end())
                << setting->option;
        }
        if (setting->range) {
            const double windowDefault = std::stod(setting->windowDefault);
            EXPECT_TRUE(windowDefault >= setting->range->lowest &&
                        windowDefault <= setting->range->highest)
                << setting->option;
        }
    }
}

}  // namespace
}  // namespace pyrelume
