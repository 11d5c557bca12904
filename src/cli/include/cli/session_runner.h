#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "cli/script_line.h"
#include "shell/controls.h"
#include "shell/scripted_host.h"
#include "shell/solar_image_processor_form.h"

namespace pyrelume {

// Runs a session script against the main window's state and handlers, with
// no screen: every line is an event a person could cause, and everything the
// window shows is written to `out` one line an event.
class SessionRunner {
public:
    SessionRunner(ProgramFolders folders, std::ostream& out, std::ostream& err);
    ~SessionRunner();

    // Runs the script to its end; 0, or 2 after a line that cannot be read. A script that ends
    // with answers still queued is told so on `err`: an answer answers only a dialog or box
    // that comes after it, and one placed after its click answers nothing.
    int run(std::istream& script);

private:
    struct LineError {
        std::string why;
    };
    // A script line, as written, and its number.
    struct NumberedLine {
        std::string text;
        int number = 0;
    };

    void startSession();
    void execute(const std::vector<ScriptWord>& words);
    void set(const std::string& name, const std::string& value);
    void print(const std::string& name);
    void printState();
    void dump(const std::string& image, const std::string& path);
    void queueAnswer(const std::string& answer);
    void mouse(const std::vector<ScriptWord>& words);
    const Bitmap32* imageNamed(const std::string& name) const;
    // Checks the control exists and is enabled; false (and a line saying so) when disabled.
    bool enabledControl(const std::string& name);
    void emit(const std::string& line);
    void reportUnusedAnswers();

    ProgramFolders folders_;
    std::ostream& out_;
    std::ostream& err_;
    ScriptedHost host_;
    std::unique_ptr<Controls> controls_;
    std::unique_ptr<SolarImageProcessorForm> form_;
    NumberedLine line_;  // the line being run
    // Every line that queued an answer, in order: the host takes its answers first queued
    // first, so those still queued are the last of each.
    std::vector<NumberedLine> dialogLines_;
    std::vector<NumberedLine> answerLines_;
};

}  // namespace pyrelume
