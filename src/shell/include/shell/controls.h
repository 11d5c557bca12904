#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "shell/control_catalog.h"

namespace pyrelume {

// The state of the main window's controls, independent of any toolkit: what
// the handlers read and write, and what a front end mirrors into its widgets.
// A fresh model holds the design defaults of every control.
class Controls {
public:
    // Told the name of a control whose state changed ("" for the window caption).
    using Listener = std::function<void(const std::string& name)>;

    Controls();

    bool has(std::string_view name) const;
    const ControlDesign& design(std::string_view name) const;

    // The text of an edit or the caption of any other control.
    const std::string& text(std::string_view name) const;
    void setText(std::string_view name, std::string text);

    int itemIndex(std::string_view name) const;
    void setItemIndex(std::string_view name, int index);

    bool checked(std::string_view name) const;
    void setChecked(std::string_view name, bool checked);

    bool enabled(std::string_view name) const;
    void setEnabled(std::string_view name, bool enabled);

    const std::string& windowCaption() const { return windowCaption_; }
    void setWindowCaption(std::string caption);

    void setListener(Listener listener) { listener_ = std::move(listener); }

private:
    struct State {
        const ControlDesign* design;
        std::string text;
        int itemIndex;
        bool checked;
        bool enabled;
    };

    State& state(std::string_view name);
    const State& state(std::string_view name) const;
    void changed(const std::string& name);

    std::map<std::string, State, std::less<>> states_;
    std::string windowCaption_{kWindowCaption};
    Listener listener_;
};

}  // namespace pyrelume
