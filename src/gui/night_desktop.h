#pragma once

#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pyrelume {

// What the night window asks of the desktop around it: its file dialogs, and showing a result
// or a folder. Tests answer from a script, so that nothing opens outside the window.
struct NightDesktop {
    std::function<std::optional<std::filesystem::path>(QWidget* parent)> chooseFolder;
    std::function<std::vector<std::string>(QWidget* parent)> chooseFiles;
    std::function<void(const std::filesystem::path& path)> open;
};

// The desktop's own dialogs and file manager.
NightDesktop systemDesktop();

}  // namespace pyrelume
