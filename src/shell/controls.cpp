/*
 * Keeps the current text, selection, tick and enabled state of the window's controls, keyed by
 * name and started from the catalogue's designs. Getters and setters go through one lookup that
 * throws for an unknown name. A setter tells the listener only when the value really changes, so a
 * listener that writes the same value back does not set off an endless round.
 */
#include "shell/controls.h"

#include <stdexcept>

namespace pyrelume {

Controls::Controls() {
    for (const ControlDesign& design : mainWindowControls()) {
        // emplace keeps the first entry, so a second design of the same name would be ignored.
        states_.emplace(design.name, State{&design, design.caption, design.itemIndex,
                                           design.checked, design.enabled});
    }
}

bool Controls::has(std::string_view name) const {
    return states_.find(name) != states_.end();
}

const ControlDesign& Controls::design(std::string_view name) const {
    return *state(name).design;
}

Controls::State& Controls::state(std::string_view name) {
    const auto found = states_.find(name);
    if (found == states_.end()) {
        throw std::out_of_range("unknown control " + std::string(name));
    }
    return found->second;
}

const Controls::State& Controls::state(std::string_view name) const {
    // Dropping const is harmless here, as the other overload only looks the entry up.
    return const_cast<Controls*>(this)->state(name);
}

void Controls::changed(const std::string& name) {
    if (listener_) {
        listener_(name);
    }
}

const std::string& Controls::text(std::string_view name) const {
    return state(name).text;
}

void Controls::setText(std::string_view name, std::string text) {
    State& s = state(name);
    if (s.text != text) {
        // Stored before the listener is told, so a listener that reads the control sees the new
        // text.
        s.text = std::move(text);
        changed(s.design->name);
    }
}

int Controls::itemIndex(std::string_view name) const {
    return state(name).itemIndex;
}

void Controls::setItemIndex(std::string_view name, int index) {
    State& s = state(name);
    if (s.itemIndex != index) {
        s.itemIndex = index;
        changed(s.design->name);
    }
}

bool Controls::checked(std::string_view name) const {
    return state(name).checked;
}

void Controls::setChecked(std::string_view name, bool checked) {
    State& s = state(name);
    if (s.checked != checked) {
        s.checked = checked;
        changed(s.design->name);
    }
}

bool Controls::enabled(std::string_view name) const {
    return state(name).enabled;
}

void Controls::setEnabled(std::string_view name, bool enabled) {
    State& s = state(name);
    if (s.enabled != enabled) {
        s.enabled = enabled;
        changed(s.design->name);
    }
}

void Controls::setWindowCaption(std::string caption) {
    if (windowCaption_ != caption) {
        windowCaption_ = std::move(caption);
        // The window itself has no control name, so the empty name stands for its caption.
        changed("");
    }
}

}  // namespace pyrelume
