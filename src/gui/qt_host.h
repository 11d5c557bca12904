#pragma once

#include <QString>
#include <memory>

#include "shell/host.h"

namespace pyrelume {

class MainWindow;
class WorkDialog;

// The Host of the desktop program: real dialogs and message boxes over the
// main window, and a restart that starts this executable anew.
//
// Long work runs on the window's thread, which repaints and answers whenever the work reports
// its progress: the handlers, the controls and the views then need no locks, and the work
// itself already takes every core. The window's own input waits meanwhile (MainWindow's
// InputGate), so a click never starts a handler inside another.
class QtHost : public Host {
public:
    QtHost();
    ~QtHost() override;
    QtHost(const QtHost&) = delete;
    QtHost& operator=(const QtHost&) = delete;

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
    // A busy cursor, and after a while a progress dialog over the window, with Cancel for
    // cancellable work.
    WorkAnswer progress(const WorkProgress& progress) override;
    void workEnded() override;
    void pause(int milliseconds) override;
    void restart() override;

private:
    MainWindow* window_ = nullptr;
    std::unique_ptr<WorkDialog> work_;
};

// "PNG Files (*.png)|*.png|All Files (*.*)|*.*" in the form of a Qt file dialog:
// "PNG Files (*.png);;All Files (*)".
QString qtFileFilter(const std::string& filter);

}  // namespace pyrelume
