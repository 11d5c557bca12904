/*
 * Plays a script against the program's form, line by line, and prints what the lines ask for or
 * cause. run splits each line and execute picks the action by its first word, which works on the
 * controls, the form or the host's queues of dialog and button answers. A misused line throws
 * LineError, which ends the run with 2; a disabled control or an empty image is only reported. The
 * form and its controls are rebuilt when the host asks for a restart, while the host and its
 * queued answers stay.
 */
#include "cli/session_runner.h"

#include <algorithm>
#include <cstdio>
#include <istream>
#include <ostream>

#include "image/atomic_file.h"
#include "image/png_writer.h"
#include "pipeline/number_text.h"
#include "shell/general_error_box.h"

namespace pyrelume {
namespace {

std::string flag(bool value) {
    return value ? "1" : "0";
}

std::string pointText(const Point& p) {
    return std::to_string(p.X) + "," + std::to_string(p.Y);
}

}  // namespace

// The host prints through emit and so needs out_. The session starts in the body, when host_ and
// folders_ are ready to be handed to the form.
SessionRunner::SessionRunner(ProgramFolders folders, std::ostream& out, std::ostream& err)
    : folders_(std::move(folders)),
      out_(out),
      err_(err),
      host_([this](const std::string& line) { emit(line); }) {
    startSession();
}

SessionRunner::~SessionRunner() = default;

// Used for the first start and for restarts. The old form goes first because it was built on the
// old controls, which the next line destroys; the new form then gets the new ones.
void SessionRunner::startSession() {
    form_.reset();
    controls_ = std::make_unique<Controls>();
    form_ = std::make_unique<SolarImageProcessorForm>(*controls_, host_, folders_);
}

void SessionRunner::emit(const std::string& line) {
    out_ << line << '\n';
}

// Returns 0 when the script was read to its end and 2 at the first line that cannot be carried
// out; the lines after that one are not run. Only LineError is caught here.
int SessionRunner::run(std::istream& script) {
    std::string line;
    for (int number = 1; std::getline(script, line); ++number) {
        const std::size_t first = line.find_first_not_of(" \t\r");
        // The trimmed text and its number are kept for reportUnusedAnswers, so "  answer yes " is
        // stored as "answer yes". A blank line is handled apart, as substr would throw for a start
        // of npos.
        line_ = {first == std::string::npos
                     ? std::string()
                     : line.substr(first, line.find_last_not_of(" \t\r") - first + 1),
                 number};
        try {
            const auto words = splitScriptLine(line);
            if (!words) {
                throw LineError{"unterminated quote"};
            }
            // Blank lines and comments go straight to the next line but still count, so the
            // numbers in messages match the script.
            if (words->empty() || (*words)[0].text.starts_with('#')) {
                continue;
            }
            execute(*words);
            // What a line made the window show is out before the next line is read, also
            // into a pipe: a script fed line by line is answered line by line.
            out_.flush();
        } catch (const LineError& error) {
            // Puts the output of earlier lines ahead of the error when both streams go to one
            // place.
            out_.flush();
            err_ << "script: line " << number << ": " << error.why << '\n';
            return 2;
        }
        // Asked only after execute has returned: startSession destroys the form, which must not
        // happen while one of its handlers is still running.
        if (host_.takeRestartRequest()) {
            startSession();
        }
    }
    out_.flush();
    reportUnusedAnswers();
    return 0;
}

// Tells on err about answers the script queued that nothing asked for, a sign that the session
// went another way than the script expected. The exit status stays 0. A run stopped by a bad line
// does not get here.
void SessionRunner::reportUnusedAnswers() {
    // dialogLines_ and answerLines_ grow by one entry per queued answer and are not shortened when
    // one is used. As answers are used in the order queued, the unused ones are the last entries:
    // with 3 dialog lines and 1 still queued, the third is reported.
    std::vector<NumberedLine> unused(dialogLines_.end() - host_.queuedDialogs(),
                                     dialogLines_.end());
    unused.insert(unused.end(), answerLines_.end() - host_.queuedAnswers(), answerLines_.end());
    if (unused.empty()) {
        return;
    }
    // The two lists were joined one after the other; sorting by number brings them back into
    // script order.
    std::sort(unused.begin(), unused.end(),
              [](const NumberedLine& a, const NumberedLine& b) { return a.number < b.number; });
    std::string lines;
    for (const NumberedLine& line : unused) {
        lines += (lines.empty() ? "" : "; ") + line.text + ", line " + std::to_string(line.number);
    }
    err_ << "pyrelume-cli script: " << unused.size()
         << (unused.size() == 1 ? " queued answer was" : " queued answers were") << " never used ("
         << lines << ")" << std::endl;
}

// Expects at least one word, which run ensures by skipping blank lines. Words in excess or missing
// throw LineError before the command has any effect.
void SessionRunner::execute(const std::vector<ScriptWord>& words) {
    const std::string& command = words[0].text;
    const auto argument = [&](std::size_t index) -> const std::string& {
        if (index >= words.size()) {
            throw LineError{"missing argument to " + command};
        }
        return words[index].text;
    };
    // The count includes the command itself: expectWords(3) asks for two arguments, and "set Name"
    // fails with "set takes 2 argument(s)".
    const auto expectWords = [&](std::size_t count) {
        if (words.size() != count) {
            throw LineError{command + " takes " + std::to_string(count - 1) + " argument(s)"};
        }
    };

    if (command == "echo") {
        std::string text;
        for (std::size_t i = 1; i < words.size(); ++i) {
            text += (i > 1 ? " " : "") + words[i].text;
        }
        emit("echo: " + text);
    } else if (command == "set") {
        expectWords(3);
        set(argument(1), argument(2));
    } else if (command == "click" || command == "leave") {
        expectWords(2);
        const std::string& name = argument(1);
        // A disabled control gets no event, as in a window, and the script goes on.
        if (enabledControl(name)) {
            runWithErrorBox(host_,
                            [&] { command == "click" ? form_->click(name) : form_->leave(name); });
        }
    } else if (command == "mouse") {
        mouse(words);
    } else if (command == "dialog") {
        expectWords(2);
        // The unquoted word cancels the dialog; "cancel" in quotes is an answer with that very
        // text.
        const bool cancel = argument(1) == "cancel" && !words[1].quoted;
        host_.queueDialog(cancel ? std::nullopt : std::optional<std::string>(argument(1)));
        // Must add one entry for each dialog queued, or reportUnusedAnswers would name the wrong
        // lines.
        dialogLines_.push_back(line_);
    } else if (command == "answer") {
        expectWords(2);
        queueAnswer(argument(1));
        // Reached only when queueAnswer accepted the word, so the list and the host's queue stay
        // in step.
        answerLines_.push_back(line_);
    } else if (command == "print") {
        expectWords(2);
        print(argument(1));
    } else if (command == "caption") {
        expectWords(1);
        emit("caption: " + quoteForPrint(controls_->windowCaption()));
    } else if (command == "state") {
        expectWords(1);
        printState();
    } else if (command == "dump") {
        expectWords(3);
        dump(argument(1), argument(2));
    } else {
        throw LineError{"unknown command " + command};
    }
}

// An unknown name is a mistake in the script and throws. A disabled control is a state the session
// can be in, so it is printed and the caller does nothing.
bool SessionRunner::enabledControl(const std::string& name) {
    if (!controls_->has(name)) {
        throw LineError{"unknown control " + name};
    }
    if (!controls_->enabled(name)) {
        emit("disabled: " + name);
        return false;
    }
    return true;
}

// Text and radio choices are only stored in the controls; a check box also tells the form, through
// toggled.
void SessionRunner::set(const std::string& name, const std::string& value) {
    if (!enabledControl(name)) {
        return;
    }
    const ControlDesign& design = controls_->design(name);
    switch (design.kind) {
        case ControlKind::Edit:
            controls_->setText(name, value);
            return;
        case ControlKind::RadioGroup: {
            // The value -1 is allowed and means no item chosen. With 3 items the range is -1 to 2,
            // and text that is no integer gives the same error.
            const auto index = parseEditInteger(value);
            if (!index || *index < -1 || *index >= static_cast<int>(design.items.size())) {
                throw LineError{"item index " + value + " out of range for " + name};
            }
            controls_->setItemIndex(name, *index);
            return;
        }
        case ControlKind::CheckBox:
            if (value != "0" && value != "1") {
                throw LineError{"a check box takes 0 or 1, not " + value};
            }
            // Setting the state a box already has is no event. Otherwise the new state is stored
            // first, so that toggled finds it in the controls.
            if (controls_->checked(name) != (value == "1")) {
                controls_->setChecked(name, value == "1");
                runWithErrorBox(host_, [&] { form_->toggled(name); });
            }
            return;
        default:
            throw LineError{name + " has no value to set"};
    }
}

// Takes the command plus four words, or five when the last is "shift"; a sixth word that is
// anything else is refused.
void SessionRunner::mouse(const std::vector<ScriptWord>& words) {
    if (words.size() != 5 && !(words.size() == 6 && words[5].text == "shift")) {
        throw LineError{"mouse takes VIEW BUTTON X Y [shift]"};
    }
    const std::string& viewName = words[1].text;
    if (viewName != "ImageHigh" && viewName != "ImageLow") {
        throw LineError{"unknown image view " + viewName};
    }
    const std::string& buttonName = words[2].text;
    MouseButton button;
    if (buttonName == "left") {
        button = MouseButton::Left;
    } else if (buttonName == "right") {
        button = MouseButton::Right;
    } else if (buttonName == "middle") {
        button = MouseButton::Middle;
    } else {
        throw LineError{"a mouse button is left, right or middle, not " + buttonName};
    }
    // Only the form of the number is checked here; the form gets the position as written, negative
    // or beyond the picture too.
    const auto x = parseEditInteger(words[3].text);
    const auto y = parseEditInteger(words[4].text);
    if (!x || !y) {
        throw LineError{"a mouse position takes two integers"};
    }
    // The view name was checked above, so whatever is not ImageHigh is ImageLow.
    const View view = viewName == "ImageHigh" ? View::Left : View::Right;
    runWithErrorBox(host_, [&] { form_->mouseDown(view, button, *x, *y, words.size() == 6); });
}

// Throws on a word it does not know without queueing anything.
void SessionRunner::queueAnswer(const std::string& answer) {
    if (answer == "yes") {
        host_.queueAnswer(Answer::Yes);
    } else if (answer == "no") {
        host_.queueAnswer(Answer::No);
    } else if (answer == "cancel") {
        host_.queueAnswer(Answer::Cancel);
    } else {
        throw LineError{"answer takes yes, no or cancel, not " + answer};
    }
}

void SessionRunner::print(const std::string& name) {
    if (name == "ImageHigh" || name == "ImageLow") {
        // Both names used here are in imageNamed's table, so the result is not null. The views are
        // no controls and are handled before the control lookup.
        const Bitmap32& image = *imageNamed(name == "ImageHigh" ? "left" : "right");
        emit(name + ": width=" + std::to_string(image.width()) +
             " height=" + std::to_string(image.height()));
        return;
    }
    if (!controls_->has(name)) {
        throw LineError{"unknown control " + name};
    }
    // Disabled controls can be printed too, so this uses has() instead of enabledControl.
    const std::string enabled = " enabled=" + flag(controls_->enabled(name));
    switch (controls_->design(name).kind) {
        case ControlKind::Edit:
            emit(name + ": text=" + quoteForPrint(controls_->text(name)) + enabled);
            break;
        case ControlKind::RadioGroup:
            emit(name + ": index=" + std::to_string(controls_->itemIndex(name)) + enabled);
            break;
        case ControlKind::CheckBox:
            emit(name + ": checked=" + flag(controls_->checked(name)) + enabled);
            break;
        case ControlKind::Button:
        case ControlKind::Panel:
            emit(name + ": caption=" + quoteForPrint(controls_->text(name)) + enabled);
            break;
    }
}

// Prints one field per line in a fixed order. Points are joined by semicolons, as in
// ClickPoints=10,20;30,40, and with no points nothing follows the equals sign.
void SessionRunner::printState() {
    const WindowState& s = form_->state();
    std::string points;
    for (const Point& p : s.ClickPoints) {
        points += (points.empty() ? "" : ";") + pointText(p);
    }
    // Always six decimals, so 1.5 prints as 1.500000; snprintf cuts off what does not fit the
    // buffer.
    char kmPix[64];
    std::snprintf(kmPix, sizeof kmPix, "%.6f", s.KmPix);
    emit("ClickCount=" + std::to_string(s.ClickCount));
    emit("ClickPoints=" + points);
    emit("CircleCenter=" + pointText(s.CircleCenter));
    emit("CircleRadius=" + std::to_string(s.CircleRadius));
    emit("CircleDrawn=" + flag(s.CircleDrawn));
    emit(std::string("KmPix=") + kmPix);
    emit("WindowSurface=" + std::to_string(s.WindowSurface));
    emit("FlagLeft=" + flag(s.FlagLeft));
    emit("FlagRight=" + flag(s.FlagRight()));
    emit("FlagStretch=" + flag(s.FlagStretch));
    emit("BGVal=" + std::to_string(s.BGVal));
    emit("SFX=" + s.SFX);
    emit("LoadedImagePath=" + s.LoadedImagePath);
}

// Returns null for an unknown name. The picture belongs to the current form, so the pointer must
// not be kept past the next startSession.
const Bitmap32* SessionRunner::imageNamed(const std::string& name) const {
    if (name == "background") {
        return &form_->background();
    }
    const WindowState& s = form_->state();
    const std::pair<const char*, const Bitmap32*> images[] = {
        {"left", &s.ImageHigh},
        {"right", &s.ImageLow},
        {"HighLayerBitmap", &s.HighLayerBitmap},
        {"LowLayerBitmap", &s.LowLayerBitmap},
        {"HighLayerBitmapBKP", &s.HighLayerBitmapBKP},
        {"HighLayerBitmapBKPOrig", &s.HighLayerBitmapBKPOrig},
        {"LowLayerBitmapBKP", &s.LowLayerBitmapBKP},
        {"LowLayerBitmapBKPOrig", &s.LowLayerBitmapBKPOrig},
        {"viewer", &s.DebugImage},
        {"planet", &s.PlanetImage},
    };
    for (const auto& [imageName, image] : images) {
        if (name == imageName) {
            return image;
        }
    }
    return nullptr;
}

// An unknown image name ends the script, while an image without pixels is only reported and no
// file is written.
void SessionRunner::dump(const std::string& image, const std::string& path) {
    const Bitmap32* bitmap = imageNamed(image);
    if (!bitmap) {
        throw LineError{"unknown image " + image};
    }
    if (bitmap->empty()) {
        emit("empty: " + image);
        return;
    }
    // Written with the alpha channel, and in one piece, so that a failed write does not leave half
    // a picture under the given path.
    runWithErrorBox(host_,
                    [&] { writeFileAtomically(path, encodePng(*bitmap, PngChannels::Rgba)); });
}

}  // namespace pyrelume
