/*
 * Builds a form of widgets from the table of run settings and keeps it in step with the settings
 * file. Each widget starts from the stored text or a default, and each later change is written
 * back at once. A run reads the widgets themselves, not the file, so a failed write doesn't alter
 * what it gets. Widgets are found by the setting's option, so one must be registered before
 * anything shows, reads or watches it.
 */
#include "night_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "pipeline/number_text.h"
#include "pipeline/setting_declarations.h"

namespace pyrelume {
namespace {

// The rows of the form, in the order a night is thought through.
const char* const kRows[] = {"Composite",   "Finish", "Results",    "Colouring", "Sharpening",
                             "Orientation", "Crop",   "Annotation", "Movie",     "Run"};

// A row name given here must also be in kRows: otherwise no widget is made, and takeInto throws
// when it looks for one.
bool inForm(const Setting& setting) {
    return !setting.nightRow.empty();
}

// A number whose field may stay unset (the crop) is typed into an edit that may stay empty.
bool mayStayUnset(const Setting& setting) {
    return setting.values(RunChoices{}).empty();
}

// Captions win over numbers, and numbers over words. The order must match the setting's numbers or
// words, because typedText uses the chosen index to look up the value there.
QStringList itemsOf(const Setting& setting) {
    QStringList items;
    if (!setting.itemCaptions.empty()) {
        for (const std::string& caption : setting.itemCaptions) {
            items << QString::fromStdString(caption);
        }
    } else if (!setting.numbers.empty()) {
        for (const int number : setting.numbers) {
            items << QString::number(number);
        }
    } else {
        for (const std::string& word : setting.words) {
            items << QString::fromStdString(word);
        }
    }
    return items;
}

// The item a stored text names: its index, a word, or one of the numbers (which an earlier
// form kept by index).
std::optional<int> itemOf(const Setting& setting, const std::string& text) {
    const std::optional<int> number = parseEditInteger(text);
    if (!setting.numbers.empty()) {
        // A listed number wins over an index. With numbers 10, 20, 30, the text "20" gives item 1,
        // while "2" isn't listed and falls through to be read as index 2.
        const auto found =
            number ? std::ranges::find(setting.numbers, *number) : setting.numbers.end();
        if (found != setting.numbers.end()) {
            return static_cast<int>(found - setting.numbers.begin());
        }
    } else if (const auto word = setting_text::wordIndex(setting.words, text)) {
        return word;
    }
    // The larger size is that of the list in use when the other is empty. With three items, "3"
    // and "-1" are out of range and give nullopt.
    const int items = static_cast<int>(std::max(setting.words.size(), setting.numbers.size()));
    return number && *number >= 0 && *number < items ? number : std::nullopt;
}

}  // namespace

NightForm::NightForm(const SettingsFile& settingsFile, QWidget* parent)
    : QGroupBox("Settings", parent), settingsFile_(settingsFile) {
    auto* form = new QFormLayout(this);
    for (const char* row : kRows) {
        auto* line = new QHBoxLayout;
        bool onlyFlags = true;
        // The whole table is walked for each row, so settings within a row keep the table's order.
        for (const Setting& setting : runSettings()) {
            if (setting.nightRow != row) {
                continue;
            }
            QWidget* control = makeControl(setting);
            if (setting.kind != SettingKind::Flag && !setting.nightCaption.empty()) {
                line->addWidget(new QLabel(QString::fromStdString(setting.nightCaption), this));
            }
            line->addWidget(control, 1);
            onlyFlags = onlyFlags && setting.kind == SettingKind::Flag;
        }
        // Check boxes carry their own captions, so a row of nothing else gets no label at its
        // left.
        form->addRow(onlyFlags ? "" : row, line);
    }
}

// The order of the tests matters: a number with a fixed list becomes a combo box before the spin
// box is considered, and a number that may stay unset falls through to the line edit, since a spin
// box can't be empty.
QWidget* NightForm::makeControl(const Setting& setting) {
    QWidget* control = nullptr;
    if (setting.kind == SettingKind::Flag) {
        control = new QCheckBox(QString::fromStdString(setting.nightCaption), this);
    } else if (setting.kind == SettingKind::Choice || !setting.numbers.empty()) {
        auto* combo = new QComboBox(this);
        combo->addItems(itemsOf(setting));
        control = combo;
    } else if (setting.kind == SettingKind::Number && !mayStayUnset(setting)) {
        auto* spin = new QDoubleSpinBox(this);
        // The setting must have a range here. Range and decimals come before the value, because a
        // spin box clamps and rounds what it is given.
        spin->setRange(setting.range->lowest, setting.range->highest);
        spin->setDecimals(setting.range->whole ? 0 : 1);
        control = spin;
    } else {
        auto* edit = new QLineEdit(this);
        edit->setPlaceholderText(QString::fromStdString(setting.placeholder));
        // Wide enough to show what it asks for whole.
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(edit->placeholderText()) +
                              2 * edit->fontMetrics().averageCharWidth());
        control = edit;
    }
    control->setObjectName(QString::fromStdString(setting.name()));
    control->setToolTip(QString::fromStdString(setting.help));
    // Registered first, as the next two calls look the widget up. It is filled before its signal
    // is connected, so that opening the form writes nothing to the file.
    controls_.emplace(setting.option, control);
    show(setting, startingText(setting));
    storeWhenChanged(setting);
    return control;
}

QWidget& NightForm::control(const std::string& option) const {
    return *controls_.at(option);
}

// The newest place wins: the form's own key, then its former key, then the entry the setting is
// stored under elsewhere. Only then do the defaults count, the window's before the run's.
std::string NightForm::startingText(const Setting& setting) const {
    // An empty marker couldn't be told from an entry stored empty, and a cleared edit would then
    // fall back to an older key.
    const std::string absent = "\n";  // no line of the file holds a line break
    for (const auto& [section, key] :
         {std::pair<std::string, std::string>{kSection, setting.name()},
          {kSection, setting.formerNightKey},
          {setting.storedSection, setting.storedKey}}) {
        if (key.empty()) {
            continue;
        }
        if (std::string text = settingsFile_.readString(section, key, absent); text != absent) {
            return text;
        }
    }
    return setting.windowDefault.empty() ? storedTextOf(setting, RunChoices{})
                                         : setting.windowDefault;
}

void NightForm::show(const Setting& setting, const std::string& text) {
    QWidget& shown = control(setting.option);
    if (auto* box = qobject_cast<QCheckBox*>(&shown)) {
        // Any number but zero checks the box; text that is neither a number nor a flag word leaves
        // it clear.
        const auto number = parseEditInteger(text);
        box->setChecked(number ? *number != 0 : setting_text::flag(text).value_or(false));
    } else if (auto* combo = qobject_cast<QComboBox*>(&shown)) {
        const std::string fallback = storedTextOf(setting, RunChoices{});
        // Text that names no item falls back to the run's default, and failing that to the first
        // item.
        combo->setCurrentIndex(
            itemOf(setting, text).value_or(itemOf(setting, fallback).value_or(0)));
    } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(&shown)) {
        spin->setValue(parseEditNumber(text).value_or(spin->minimum()));
    } else {
        qobject_cast<QLineEdit*>(&shown)->setText(QString::fromStdString(text));
    }
}

std::string NightForm::typedText(const Setting& setting) const {
    QWidget& shown = control(setting.option);
    if (const auto* box = qobject_cast<const QCheckBox*>(&shown)) {
        return box->isChecked() ? "1" : "0";
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(&shown)) {
        // With nothing selected the index is -1, which becomes a huge number here, so at() throws
        // instead of reading outside the list.
        const auto item = static_cast<std::size_t>(combo->currentIndex());
        return setting.numbers.empty() ? setting.words.at(item)
                                       : std::to_string(setting.numbers.at(item));
    }
    if (const auto* spin = qobject_cast<const QDoubleSpinBox*>(&shown)) {
        return setting_text::number(spin->value());
    }
    return qobject_cast<const QLineEdit*>(&shown)->text().trimmed().toStdString();
}

// A choice is stored by index, so its second word is written as "1", and reordering the words
// would change what existing files mean. A number from a list is stored as itself; itemOf reads
// both forms back.
std::string NightForm::storedText(const Setting& setting) const {
    if (setting.kind == SettingKind::Choice) {
        return std::to_string(
            qobject_cast<const QComboBox*>(&control(setting.option))->currentIndex());
    }
    return typedText(setting);
}

void NightForm::storeWhenChanged(const Setting& setting) {
    // As the main window's controls do: each value is written as it changes, so that a run
    // starts without writing, and a choice outlives a run that was refused.
    const auto changed = [this, &setting] {
        try {
            settingsFile_.writeString(kSection, setting.name(), storedText(setting));
            // An empty message reports success; a failed write sends its error text the same way,
            // keeping the exception out of Qt's signal handling.
            emit stored({});
        } catch (const std::exception& error) {
            emit stored(QString::fromStdString(error.what()));
        }
    };
    QWidget* shown = &control(setting.option);
    if (auto* combo = qobject_cast<QComboBox*>(shown)) {
        connect(combo, &QComboBox::currentIndexChanged, this, changed);
    } else if (auto* box = qobject_cast<QCheckBox*>(shown)) {
        connect(box, &QCheckBox::toggled, this, changed);
    } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(shown)) {
        connect(spin, &QDoubleSpinBox::valueChanged, this, changed);
    } else {
        connect(qobject_cast<QLineEdit*>(shown), &QLineEdit::textChanged, this, changed);
    }
}

// Stops at the first refused setting and returns its row and reason, as in "Crop: " followed by
// the reason; empty means all were taken. After a refusal, `choices` already holds the settings
// that came earlier in the table.
std::string NightForm::takeInto(RunChoices& choices) const {
    for (const Setting& setting : runSettings()) {
        if (!inForm(setting)) {
            continue;
        }
        if (const std::string why = setting.take(choices, typedText(setting)); !why.empty()) {
            return setting.nightRow + ": " + why;
        }
    }
    return {};
}

}  // namespace pyrelume
