#pragma once

#include <QGroupBox>
#include <map>
#include <string>

#include "pipeline/run_choices.h"
#include "pipeline/setting.h"
#include "shell/settings_file.h"

namespace pyrelume {

// The Night window's settings: a control for each setting the declarations place in its form,
// on the form's rows, each starting from what the night kept, else from what the main window
// stored, else from its default, and kept in the settings file's [Night] section (under the
// setting's name) as it changes.
class NightForm : public QGroupBox {
    Q_OBJECT
public:
    // The section of the settings file the form keeps its values in.
    static constexpr const char* kSection = "Night";

    NightForm(const SettingsFile& settingsFile, QWidget* parent);

    // The control of the setting of `option` ("--fps").
    QWidget& control(const std::string& option) const;

    // Takes every control's value into `choices`; "" when all are taken, else why one is not,
    // naming its row.
    std::string takeInto(RunChoices& choices) const;

signals:
    // A control changed, and its value was kept; `problem` says why it could not be ("" when
    // kept).
    void stored(const QString& problem);

private:
    QWidget* makeControl(const Setting& setting);
    // The control's value as it would be typed, and as the settings file keeps it.
    std::string typedText(const Setting& setting) const;
    std::string storedText(const Setting& setting) const;
    void show(const Setting& setting, const std::string& storedText);
    // What the control starts with, in the stored form.
    std::string startingText(const Setting& setting) const;
    void storeWhenChanged(const Setting& setting);

    SettingsFile settingsFile_;
    std::map<std::string, QWidget*> controls_;  // by option
};

}  // namespace pyrelume
