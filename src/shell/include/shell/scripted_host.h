#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "shell/host.h"

namespace pyrelume {

// A Host that answers dialogs from queued answers and reports every event as
// one line of text ("message: ...", "error: ...", "restart"). It serves the
// session-script runner and the tests, so no one ever waits for a person.
class ScriptedHost : public HeadlessHost {
public:
    using LineSink = std::function<void(const std::string& line)>;

    explicit ScriptedHost(LineSink sink) : sink_(std::move(sink)) {}

    // The answer to the next file or folder dialog; nothing stands for cancel.
    void queueDialog(std::optional<std::string> answer) { dialogs_.push_back(std::move(answer)); }
    // The answer to the next Yes/No box.
    void queueAnswer(Answer answer) { answers_.push_back(answer); }

    // How many queued answers are still waiting for their dialog or box.
    std::size_t queuedDialogs() const { return dialogs_.size(); }
    std::size_t queuedAnswers() const { return answers_.size(); }

    // True once after the window asked for a restart.
    bool takeRestartRequest() { return std::exchange(restartRequested_, false); }

    void showMessage(const std::string& text) override { sink_("message: " + text); }
    void showError(const std::string& text) override { sink_("error: " + text); }
    Answer confirm(const std::string& text) override;
    std::optional<std::string> chooseFile(const OpenFileRequest&) override { return nextDialog(); }
    std::optional<std::string> chooseFolder(const FolderRequest&) override { return nextDialog(); }
    void openFolder(const std::string& path) override { sink_("folder-opened: " + path); }
    void restart() override;

private:
    std::optional<std::string> nextDialog();

    LineSink sink_;
    std::deque<std::optional<std::string>> dialogs_;
    std::deque<Answer> answers_;
    bool restartRequested_ = false;
};

}  // namespace pyrelume
