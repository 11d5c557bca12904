#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "fixture_files.h"
#include "shell/controls.h"
#include "shell/scripted_host.h"
#include "shell/solar_image_processor_form.h"

namespace pyrelume::fixtures {

// A scripted Host that also keeps the texts of the refusals among its messages.
class RefusalNotingHost : public ScriptedHost {
public:
    using ScriptedHost::ScriptedHost;
    std::vector<std::string> refusals;
    void refuse(const std::string& text) override {
        refusals.push_back(text);
        ScriptedHost::refuse(text);
    }
};

// A main window with a scripted Host whose events are collected as lines.
struct FormHarness {
    TempFolder home;
    std::vector<std::string> lines;
    RefusalNotingHost host{[this](const std::string& line) { lines.push_back(line); }};
    Controls controls;
    SolarImageProcessorForm form{controls, host, home.path()};

    // Chooses `path` in the load dialog and presses "Load Image".
    void load(const std::string& path) {
        host.queueDialog(path);
        form.ButtonLoadSplitClick();
    }
    bool saw(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> found;
        for (const std::string& line : lines) {
            if (line.starts_with("message: ")) {
                found.push_back(line.substr(9));
            }
        }
        return found;
    }
};

}  // namespace pyrelume::fixtures
