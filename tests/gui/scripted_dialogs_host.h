#pragma once

#include "qt_host.h"
#include "shell/scripted_host.h"

namespace pyrelume {

// The desktop's own Host for everything the window does to itself (views, viewer,
// repaints), with every dialog and message box answered from a script.
class ScriptedDialogsHost : public QtHost {
public:
    explicit ScriptedDialogsHost(ScriptedHost& script) : script_(script) {}

    void showMessage(const std::string& text) override { script_.showMessage(text); }
    void showError(const std::string& text) override { script_.showError(text); }
    Answer confirm(const std::string& text) override { return script_.confirm(text); }
    std::optional<std::string> chooseFile(const OpenFileRequest& request) override {
        return script_.chooseFile(request);
    }
    std::optional<std::string> chooseFolder(const FolderRequest& request) override {
        return script_.chooseFolder(request);
    }
    void openFolder(const std::string& path) override { script_.openFolder(path); }
    void restart() override { script_.restart(); }

private:
    ScriptedHost& script_;
};

}  // namespace pyrelume
