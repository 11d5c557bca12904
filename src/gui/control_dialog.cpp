/*
 * Lays out controls that already exist as a form with a Close button below it. The constructor
 * walks the list once and picks a row for each control by its design: a panel followed by an edit
 * shares a row with it, the others span the form. Labels lose the look they have in the band on
 * the way.
 */
#include "control_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pyrelume {
namespace {

// The band's panels are raised and centred; in a form a label reads as plain text.
void asFormText(QWidget& widget, Qt::Alignment alignment) {
    if (auto* label = qobject_cast<QLabel*>(&widget)) {
        label->setFrameStyle(QFrame::NoFrame);
        label->setAutoFillBackground(false);
        label->setAlignment(alignment);
    }
}

// Room for the longest capture-time line on one line.
constexpr int kTextColumns = 60;

}  // namespace

ControlDialog::ControlDialog(const QString& title, const QString& name,
                             const std::vector<Control>& controls, QWidget* parent)
    : QDialog(parent) {
    setObjectName(name);
    setWindowTitle(title);
    auto* form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const auto& [design, widget] = controls[i];
        const bool namesNext = design->kind == ControlKind::Panel && i + 1 < controls.size() &&
                               controls[i + 1].first->kind == ControlKind::Edit;
        if (namesNext) {
            // Stepping `i` here takes the edit out of the loop, or it would get a second row of
            // its own.
            QWidget* field = controls[++i].second;
            asFormText(*widget, Qt::AlignLeft | Qt::AlignVCenter);
            if (auto* label = qobject_cast<QLabel*>(widget)) {
                // A buddy ties the label to its edit, so a keyboard mark in the label leads to the
                // edit.
                label->setBuddy(field);
            }
            form->addRow(widget, field);
        } else if (design->clickable) {
            form->addRow(widget);
        } else {
            asFormText(*widget, Qt::AlignLeft | Qt::AlignTop);
            if (auto* label = qobject_cast<QLabel*>(widget)) {
                label->setTextInteractionFlags(Qt::TextSelectableByMouse);
                label->setMinimumWidth(label->fontMetrics().averageCharWidth() * kTextColumns);
            }
            form->addRow(widget);
        }
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, so it arrives here as `rejected`. Hiding keeps the
    // dialog and its widgets for the next time it is shown.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Keeps the dialog from being made smaller than its rows need.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
}

}  // namespace pyrelume
