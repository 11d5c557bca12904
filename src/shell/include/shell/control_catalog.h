#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pyrelume {

enum class ControlKind { Button, Panel, Edit, RadioGroup, CheckBox };

// Where the desktop shows a control: at its bounds in the band over the views, or in the
// North Up or the Finish dialog, which lay their controls out by themselves in their catalog
// order.
enum class ControlPlace { Band, NorthUpDialog, FinishDialog };

struct ControlRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// What the main window shows of one control at start: kind, caption or text,
// place, font and default state. A control of a dialog has no bounds: the dialog places it. The
// front ends build their widgets from it and the controls model takes its start values from it.
struct ControlDesign {
    std::string name{};
    ControlKind kind;
    std::string caption{};  // the text of an edit, the caption of everything else
    ControlRect bounds{};
    int fontPixels = 12;
    bool bold = false;
    bool enabled = true;
    bool checked = false;
    std::vector<std::string> items{};  // radio groups only
    int itemIndex = -1;
    bool clickable = false;  // buttons and the panels that act as buttons
    // What a control is for, where the desktop shows it.
    std::string hint{};
    ControlPlace place = ControlPlace::Band;
    // The fuller caption a dialog has room for; empty: the caption.
    std::string dialogCaption{};
};

inline constexpr std::string_view kWindowCaption = "Pyrelume V1.41";
inline constexpr int kWindowClientWidth = 1525;
inline constexpr int kWindowClientHeight = 904;

std::span<const ControlDesign> mainWindowControls();
const ControlDesign* findControlDesign(std::string_view name);

}  // namespace pyrelume
