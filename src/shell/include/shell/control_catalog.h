#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pyrelume {

enum class ControlKind { Button, Panel, Edit, RadioGroup, CheckBox };

struct ControlRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// What the main window shows of one control at start: kind, caption or text,
// place, font and default state. The front ends build their widgets from it
// and the controls model takes its start values from it.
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
    // What a control squeezed into a gap of the band is for, where the desktop shows it.
    std::string hint{};
};

inline constexpr std::string_view kWindowCaption = "Pyrelume V1.41";
inline constexpr int kWindowClientWidth = 1525;
inline constexpr int kWindowClientHeight = 904;

std::span<const ControlDesign> mainWindowControls();
const ControlDesign* findControlDesign(std::string_view name);

}  // namespace pyrelume
