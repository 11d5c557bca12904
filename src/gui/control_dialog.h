#pragma once

#include <QDialog>
#include <utility>
#include <vector>

#include "shell/control_catalog.h"

namespace pyrelume {

// Controls of the window at a readable size beside the band: how its saves are turned solar
// north up, how its composite is finished. Its widgets are the window's own controls, made and
// wired by the window as every other one: the dialog only lays them out and keeps them open to a
// person while the window works.
class ControlDialog : public QDialog {
    Q_OBJECT
public:
    using Control = std::pair<const ControlDesign*, QWidget*>;

    // Takes `controls` in their catalog order: a label just before an edit names it, any other
    // control has a row of its own.
    ControlDialog(const QString& title, const QString& name, const std::vector<Control>& controls,
                  QWidget* parent);
};

}  // namespace pyrelume
