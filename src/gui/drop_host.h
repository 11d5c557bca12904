#pragma once

#include <optional>
#include <string>

#include "shell/host.h"

namespace pyrelume {

// The window's Host, except that a file handed over without a dialog (dropped on the window
// or named on the command line) answers the next file dialog: the load command then runs as
// if the person had picked that file, with all its checks.
class DropHost : public Host {
public:
    explicit DropHost(Host& host) : host_(host) {}

    // The answer to the next file dialog, once.
    void handOver(std::string file) { handedOver_ = std::move(file); }
    // Forgets a file no dialog asked for.
    void clear() { handedOver_.reset(); }

    std::optional<std::string> chooseFile(const OpenFileRequest& request) override {
        if (handedOver_) {
            return std::exchange(handedOver_, std::nullopt);
        }
        return host_.chooseFile(request);
    }
    void showMessage(const std::string& text) override { host_.showMessage(text); }
    Answer confirm(const std::string& text) override { return host_.confirm(text); }
    void showError(const std::string& text) override { host_.showError(text); }
    std::optional<std::string> chooseFolder(const FolderRequest& request) override {
        return host_.chooseFolder(request);
    }
    void openFolder(const std::string& path) override { host_.openFolder(path); }
    void setupViews(int width, int height) override { host_.setupViews(width, height); }
    void repaint(View view) override { host_.repaint(view); }
    int viewerWidth() override { return host_.viewerWidth(); }
    int viewerHeight() override { return host_.viewerHeight(); }
    void showViewer() override { host_.showViewer(); }
    WorkAnswer progress(const WorkProgress& progress) override { return host_.progress(progress); }
    void workEnded() override { host_.workEnded(); }
    void pause(int milliseconds) override { host_.pause(milliseconds); }
    void restart() override { host_.restart(); }

private:
    Host& host_;
    std::optional<std::string> handedOver_;
};

}  // namespace pyrelume
