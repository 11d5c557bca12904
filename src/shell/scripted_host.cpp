/*
 * Answers dialogs and confirmations from queues, front first, and reports confirmations and
 * restarts as text through sink_.
 */
#include "shell/scripted_host.h"

namespace pyrelume {

std::optional<std::string> ScriptedHost::nextDialog() {
    if (dialogs_.empty()) {
        return std::nullopt;
    }
    std::optional<std::string> answer = std::move(dialogs_.front());
    dialogs_.pop_front();
    return answer;
}

Answer ScriptedHost::confirm(const std::string& text) {
    Answer answer = Answer::Cancel;
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
    }
    // Indexed by the Answer's numeric value, so the words must stand in the enumerators' order.
    static constexpr const char* kWords[] = {"yes", "no", "cancel"};
    sink_("confirm: " + text + " -> " + kWords[static_cast<int>(answer)]);
    return answer;
}

void ScriptedHost::restart() {
    restartRequested_ = true;
    sink_("restart");
}

}  // namespace pyrelume
