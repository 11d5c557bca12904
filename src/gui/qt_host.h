#pragma once

#include <QString>

#include "shell/host.h"

namespace pyrelume {

class MainWindow;

// The Host of the desktop program: real dialogs and message boxes over the
// main window, and a restart that starts this executable anew.
class QtHost : public Host {
public:
    void attach(MainWindow* window) { window_ = window; }

    void showMessage(const std::string& text) override;
    void showError(const std::string& text) override;
    Answer confirm(const std::string& text) override;
    std::optional<std::string> chooseFile(const OpenFileRequest& request) override;
    std::optional<std::string> chooseFolder(const FolderRequest& request) override;
    void openFolder(const std::string& path) override;
    void setupViews(int width, int height) override;
    void repaint(View view) override;
    int viewerWidth() override;
    int viewerHeight() override;
    void showViewer() override;
    void processEvents() override;
    void pause(int milliseconds) override;
    void restart() override;

private:
    MainWindow* window_ = nullptr;
};

// "PNG Files (*.png)|*.png|All Files (*.*)|*.*" in the form of a Qt file dialog:
// "PNG Files (*.png);;All Files (*)".
QString qtFileFilter(const std::string& filter);

}  // namespace pyrelume
