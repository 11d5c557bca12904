/*
 * Prints a table of the main window's controls for writers of session scripts, one line a control
 * in catalogue order. A first pass finds the longest name and a second prints the padded columns,
 * with the matching compose option at the end where there is one.
 */
#include "cli/controls_command.h"

#include <algorithm>
#include <ostream>

#include "cli/command_line.h"
#include "cli/script_line.h"
#include "pipeline/setting_declarations.h"
#include "shell/control_catalog.h"

namespace pyrelume {
namespace {

const char* kindName(ControlKind kind) {
    switch (kind) {
        case ControlKind::Button:
            return "button";
        case ControlKind::Panel:
            return "panel";
        case ControlKind::Edit:
            return "edit";
        case ControlKind::RadioGroup:
            return "radio-group";
        // Check boxes leave the switch for the return below, so the function ends in a value
        // without a default case.
        case ControlKind::CheckBox:
            break;
    }
    return "check-box";
}

std::string acceptedValues(const ControlDesign& control) {
    switch (control.kind) {
        case ControlKind::Edit:
            return "set: any text";
        case ControlKind::CheckBox:
            return "set: 0 or 1";
        case ControlKind::RadioGroup: {
            // Items "Bright" and "Dark" give "set: -1 (none), 0 (Bright), 1 (Dark)": a script sets
            // the index, not the text.
            std::string values = "set: -1 (none)";
            for (std::size_t i = 0; i < control.items.size(); ++i) {
                values += ", " + std::to_string(i) + " (" + control.items[i] + ")";
            }
            return values;
        }
        case ControlKind::Button:
        case ControlKind::Panel:
            break;
    }
    // Buttons and panels take no value; "-" marks one that cannot be clicked either.
    return control.clickable ? "click" : "-";
}

// The command-line option that sets what the control stores, for the lines of those that have one.
std::string optionOf(const ControlDesign& control) {
    // The control's name is the key its setting is stored under; null means no setting has that
    // key.
    const Setting* setting = settingStoredAs(control.name);
    return setting != nullptr ? "  (option " + setting->option + ")" : std::string();
}

}  // namespace

int controlsCommand(const std::vector<std::string>& arguments, const ProgramFolders&, bool,
                    std::ostream& out, std::ostream& err) {
    CLI::App app(
        "Lists every control a session script can name: name, kind, caption and\n"
        "what `set` or `click` accepts, and the option of compose that sets the same value.",
        "pyrelume-cli controls");
    // A status comes back after the help as well as after an error, and either ends the command.
    if (const auto status = parseArguments(app, arguments, out, err)) {
        return *status;
    }
    const auto controls = mainWindowControls();
    std::size_t nameWidth = 0;
    for (const ControlDesign& control : controls) {
        nameWidth = std::max(nameWidth, control.name.size());
    }
    for (const ControlDesign& control : controls) {
        std::string name = control.name;
        std::string kind = kindName(control.kind);
        // Two spaces follow the longest name: if it has 20 letters, all are padded to 22.
        name.resize(nameWidth + 2, ' ');
        // 13 is "radio-group", the longest kind with 11 letters, and two spaces. resize also
        // shortens, so a longer kind name would be cut.
        kind.resize(13, ' ');
        out << name << kind << quoteForPrint(control.caption) << "  " << acceptedValues(control)
            << optionOf(control) << '\n';
    }
    return 0;
}

}  // namespace pyrelume
