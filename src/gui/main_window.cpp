/*
 * Builds the main window from the control catalog and joins it to the form that does the work.
 * What a person does is first stored in controls_ and, where it calls for work, handed to the form
 * through dispatch, which closes the input gate, runs the handler and refreshes both views.
 * Changes the form makes to controls_ come back through the listener, showControlState, which
 * copies them to the widgets. The build order matters: widgets before the form, the form before
 * the views that show its bitmaps. In a window narrower than its design, the band of controls
 * scrolls sideways.
 */
#include "main_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "control_dialog.h"
#include "image_view.h"
#include "night_window.h"
#include "panel.h"
#include "pipeline/setting_declarations.h"
#include "shell/general_error_box.h"
#include "view_pair.h"
#include "viewer_window.h"

namespace pyrelume {
namespace {

// Qt takes a single '&' as a keyboard accelerator mark.
QString qtCaption(const std::string& caption) {
    return QString::fromStdString(caption).replace('&', "&&");
}

// "Segoe UI" where installed; otherwise a sans serif of about its width.
QFont windowFont(int pixels, bool bold = false) {
    QFont font;
    font.setFamilies({"Segoe UI", "Liberation Sans", "Arial"});
    font.setStyleHint(QFont::SansSerif);
    // Sized in pixels like the catalog's bounds, so the text keeps its proportion to the controls
    // around it.
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QFont controlFont(const ControlDesign& design) {
    return windowFont(design.fontPixels, design.bold);
}

// The band of controls ends where the views begin.
constexpr int kBandHeight = 155;
// Room for the views and the band's scroll bar on the smallest screens, also at twice the
// usual scale.
constexpr QSize kMinimumClientSize(560, 330);

// The one free corner of the band: right of "FIT", above the km per pixel.
constexpr QRect kNightButtonPlace(1489, 4, 35, 33);

// The largest free cell of the band, between the planet's reminder and "Clear Right Image to
// black": the opener of the North Up dialog.
constexpr QRect kNorthUpButtonPlace(1297, 133, 35, 22);
// Between "Insert Sun Disk" and the composite's check boxes: the opener of the Finish dialog.
constexpr QRect kFinishButtonPlace(844, 17, 24, 16);
constexpr int kCurveColumns = 36;
// The panel whose text the North Up button repeats in its tip; showControlState watches for this
// name.
constexpr const char* kCaptureTimePanel = "PanelCaptureTime";
constexpr const char* kNorthUpButtonTip =
    "North Up: the capture time, the Sun's P and B0 angles and how the results are saved "
    "turned solar north up, in a dialog of their own";

QRect bounds(const ControlRect& r) {
    return QRect(r.left, r.top, r.width, r.height);
}

// A small panel of the band, outside the catalog, that opens another window.
Panel* bandOpener(const QString& caption, const char* name, const QRect& place, int fontPixels,
                  QWidget* window) {
    auto* opener = new Panel(caption, window);
    opener->setObjectName(name);
    opener->setGeometry(place);
    opener->setFont(windowFont(fontPixels));
    // Without focus of its own, a click on the opener doesn't take the focus from an edit and so
    // doesn't set off the edit's leave handler.
    opener->setFocusPolicy(Qt::NoFocus);
    return opener;
}

bool inBand(const ControlDesign& design) {
    return design.place == ControlPlace::Band;
}

// A dialog's fuller caption stands for the designed one; a text the program sets shows as is.
const std::string& shownCaption(const ControlDesign& design, const std::string& caption) {
    const bool designed = caption == design.caption && !design.dialogCaption.empty();
    return designed ? design.dialogCaption : caption;
}

}  // namespace

MainWindow::MainWindow(Host& host, const ProgramFolders& folders)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                           Qt::WindowCloseButtonHint),
      host_(host),
      folders_(folders) {
    setObjectName("SolarImageProcessorForm");
    // Qt holds back the resize event of a hidden widget until it is shown, so layOut doesn't run
    // before views_ exists.
    resize(kWindowClientWidth, kWindowClientHeight);
    setMinimumSize(kMinimumClientSize);
    move(245, 32);
    setFont(windowFont(12));
    QPalette silver = palette();
    silver.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(silver);
    setAutoFillBackground(true);
    setAcceptDrops(true);

    // The widgets and the listener come before the form, so a control the form changes from its
    // constructor on finds its widget ready to show it.
    buildControls();
    controls_.setListener([this](const std::string& name) { showControlState(name); });
    // The form gets host_, the wrapper, and not the host passed in: that is how a dropped file can
    // answer the form's file dialog.
    form_ = std::make_unique<SolarImageProcessorForm>(controls_, host_, folders);
    buildViews();
    buildZoomShortcuts();
    buildNightButton();
    buildNorthUp();
    buildFinish();
    viewer_ = new ViewerWindow(form_->state().DebugImage, this);
    setWindowTitle(QString::fromStdString(controls_.windowCaption()));

    // Follows the focus throughout the application, so moving by Tab to a control scrolled out of
    // sight brings it into view.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* focused) { revealControl(focused); });

    syncTimer_ = new QTimer(this);
    // Twenty times a second the views' scroll positions are brought into line.
    syncTimer_->setInterval(50);
    connect(syncTimer_, &QTimer::timeout, this, [this] { views_->SynchronizeScrollPositions(); });
    syncTimer_->start();

    setTabOrder();
    control("ButtonLoadImage")->setFocus();
}

MainWindow::~MainWindow() {
    // Cut off first, so nothing that happens to controls_ while the form is destroyed reaches
    // showControlState. The form goes next, while the controls and the host it works with still
    // exist.
    controls_.setListener(nullptr);
    form_.reset();
}

void MainWindow::setTabOrder() {
    static constexpr const char* kTabOrder[] = {"ButtonLoadImage",
                                                "CameraBit",
                                                "BG",
                                                "ButtonCopyHighToLow",
                                                "CopyUndo",
                                                "ButtonMove",
                                                "EditXMove",
                                                "EditYMove",
                                                "TNegClz",
                                                "TColorization",
                                                "StartClick",
                                                "RadioGroup1",
                                                "CheckBoxGaussian",
                                                "CheckBoxBlendH2L",
                                                "CheckBoxSeamless",
                                                "RadioGroupSavings",
                                                "EditSuffix",
                                                "RadioGroupPalettes",
                                                "ButtonGammaplus",
                                                "LoadProms",
                                                "CheckBoxDesync",
                                                "ButtonGammaMoins",
                                                "SColorization",
                                                "SNegClz",
                                                "ButtonJustSave",
                                                "RadioGroupAddPlanet",
                                                "EditKmPix",
                                                "CheckBoxSharpen",
                                                "EditSharpenLR",
                                                "EditSharpenUnsharp"};
    // A radio group takes the focus through its items.
    const auto focusTarget = [this](const char* name) {
        // Each name in kTabOrder has to be a catalog control, since the result of the lookup is
        // used unchecked.
        QWidget* widget = control(name);
        auto* item = widget->findChild<QRadioButton*>();
        return item ? static_cast<QWidget*>(item) : widget;
    };
    // Each call puts the second widget right after the first, so the pairs have to be linked from
    // the front of the list to its end.
    for (std::size_t i = 1; i < std::size(kTabOrder); ++i) {
        QWidget::setTabOrder(focusTarget(kTabOrder[i - 1]), focusTarget(kTabOrder[i]));
    }
}

// Gives null for a name without a widget. Controls that were moved to a dialog are still found
// here, as widgets_ keeps their pointers.
QWidget* MainWindow::control(const std::string& name) const {
    const auto found = widgets_.find(name);
    return found == widgets_.end() ? nullptr : found->second;
}

ImageView& MainWindow::view(View view) const {
    return views_->view(view);
}

QScrollArea& MainWindow::scrollBox(View view) const {
    return views_->box(view);
}

void MainWindow::buildViews() {
    // The views show bitmaps that belong to the form's state. The last argument is a function and
    // not a value, so the check box can be read afresh each time the pair asks.
    views_ = new ViewPair(this, form_->state().ImageHigh, form_->state().ImageLow,
                          [this] { return !controls_.checked("CheckBoxDesync"); });
    connect(views_, &ViewPair::mousePressed, this,
            [this](View which, Qt::MouseButton button, QPoint pixel, Qt::KeyboardModifiers keys) {
                // Any button other than the right and middle ones counts as the left.
                const MouseButton pressed = button == Qt::RightButton    ? MouseButton::Right
                                            : button == Qt::MiddleButton ? MouseButton::Middle
                                                                         : MouseButton::Left;
                dispatch([&] {
                    form_->mouseDown(which, pressed, pixel.x(), pixel.y(),
                                     keys.testFlag(Qt::ShiftModifier));
                });
            });

    image321_ = new ImageView(form_->background(), ImageView::Sizing::FollowBitmap, this);
    image321_->setObjectName("Image321");
    image321_->setGeometry(0, 0, kWindowClientWidth, kWindowClientHeight);
    // Puts the background picture beneath its sibling widgets, so it shows only where they leave
    // room.
    image321_->lower();
}

void MainWindow::buildZoomShortcuts() {
    // While the views are synchronised a zoom acts on both; otherwise on the one the mouse
    // was over last.
    using Command = std::function<void(ViewPair&, View)>;
    // Ctrl+= stands beside the standard zoom-in key because on many keyboards '+' needs Shift.
    // These commands change only how the views show their pictures, so they run without dispatch
    // and the form.
    const std::pair<QKeySequence, Command> shortcuts[] = {
        {QKeySequence::ZoomIn, [](ViewPair& views, View which) { views.zoomIn(which); }},
        {QKeySequence(Qt::CTRL | Qt::Key_Equal),
         [](ViewPair& views, View which) { views.zoomIn(which); }},
        {QKeySequence::ZoomOut, [](ViewPair& views, View which) { views.zoomOut(which); }},
        {QKeySequence(Qt::CTRL | Qt::Key_0), &ViewPair::zoomToFit},
        {QKeySequence(Qt::CTRL | Qt::Key_1), &ViewPair::zoomToActualSize},
    };
    for (const auto& [keys, command] : shortcuts) {
        auto* shortcut = new QShortcut(keys, this);
        // The command is copied into the lambda, since the array it comes from ends with this
        // method.
        connect(shortcut, &QShortcut::activated, this, [this, command = command] {
            const View which = views_->lastHovered();
            command(*views_, which);
            views_->showZoomBriefly(which);
        });
    }
}

void MainWindow::buildNightButton() {
    nightButton_ = bandOpener("Night...", "ButtonNight", kNightButtonPlace, 9, this);
    nightButton_->setToolTip("Compose a whole night of frames and make a movie of them (Ctrl+N)");
    connect(nightButton_, &Panel::clicked, this, [this] { showNightWindow(); });
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
    connect(shortcut, &QShortcut::activated, this, [this] { showNightWindow(); });
}

// The window is made at the first call and used again after that. Showing alone would leave a
// window that is already open behind the others, so it is also raised and activated.
NightWindow& MainWindow::showNightWindow() {
    if (!night_) {
        night_ = new NightWindow(folders_, systemDesktop(), this);
    }
    night_->show();
    night_->raise();
    night_->activateWindow();
    return *night_;
}

// Collects the controls of one place in catalog order, which ControlDialog needs to pair labels
// with edits. They were made as children of this window by buildControls, which must have run; the
// dialog's layout takes them over as its own children.
ControlDialog* MainWindow::buildDialog(ControlPlace place, const QString& title,
                                       const QString& name) {
    std::vector<ControlDialog::Control> controls;
    for (const ControlDesign& design : mainWindowControls()) {
        if (design.place == place) {
            controls.emplace_back(&design, control(design.name));
        }
    }
    auto* dialog = new ControlDialog(title, name, controls, this);
    // A dialog is a window of its own to Qt, so the gate wouldn't cover its controls unless it is
    // named here, though they run the same handlers.
    gate_.guard(*dialog);
    return dialog;
}

void MainWindow::buildFinish() {
    // Room for a curve of four or five points.
    for (const char* option : {"--disk-curve", "--prominence-curve"}) {
        // The edit goes by the name under which its setting is stored. A curve such as "0,0
        // 0.25,0.2 0.5,0.6 0.75,0.85 1,1" has 34 characters and fits the 36 columns.
        QWidget& edit = *control(settingOf(option).storedKey);
        edit.setMinimumWidth(edit.fontMetrics().averageCharWidth() * kCurveColumns);
    }
    finish_ = buildDialog(ControlPlace::FinishDialog, "Finish", "FinishDialog");
    finishButton_ = bandOpener("Fin\u2026", "ButtonFinish", kFinishButtonPlace, 8, this);
    finishButton_->setToolTip(
        "Finish: the flat disk, local contrast and tone curves of the composite, at full depth, "
        "in a dialog of their own");
    // Opening the dialog runs no handler of the form, so it doesn't go through dispatch and the
    // gate stays open.
    connect(finishButton_, &Panel::clicked, this, [this] { showFinishDialog(); });
}

ControlDialog& MainWindow::showFinishDialog() {
    finish_->show();
    finish_->raise();
    finish_->activateWindow();
    return *finish_;
}

void MainWindow::buildNorthUp() {
    northUp_ = buildDialog(ControlPlace::NorthUpDialog, "North Up", "NorthUpDialog");

    northUpButton_ = bandOpener("N\u2191\u2026", "ButtonNorthUp", kNorthUpButtonPlace, 11, this);
    // Sets the tip for the text the panel has now; later changes come by way of showControlState.
    // The button has to exist by then, as its tip is what gets set.
    showNorthUpTip();
    connect(northUpButton_, &Panel::clicked, this, [this] { showNorthUpDialog(); });
}

void MainWindow::showNorthUpTip() {
    // The capture time and P are one hover away, beside the disk's figures.
    const std::string captureTime = controls_.text(kCaptureTimePanel);
    northUpButton_->setToolTip(
        kNorthUpButtonTip +
        QString::fromStdString(captureTime.empty() ? std::string() : "\n" + captureTime));
}

ControlDialog& MainWindow::showNorthUpDialog() {
    northUp_->show();
    northUp_->raise();
    northUp_->activateWindow();
    return *northUp_;
}

QWidget* MainWindow::makeRadioGroup(const ControlDesign& design) {
    auto* group = new QGroupBox(qtCaption(design.caption), this);
    auto* layout = new QVBoxLayout(group);
    // A narrow left margin leaves the longest item ("Standard") its last pixel.
    layout->setContentsMargins(4, 2, 2, 2);
    layout->setSpacing(0);
    // A child of the group box, which is how showControlState finds it again from the box alone.
    auto* buttons = new QButtonGroup(group);
    for (int i = 0; i < static_cast<int>(design.items.size()); ++i) {
        auto* item = new QRadioButton(qtCaption(design.items[i]), group);
        item->setFont(controlFont(design));
        // The button's id is the index of its item, so ids and controls_ item indices can be used
        // for each other without a table.
        buttons->addButton(item, i);
        layout->addWidget(item);
    }
    // A negative index in the design means that no item is chosen at the start.
    if (design.itemIndex >= 0) {
        buttons->button(design.itemIndex)->setChecked(true);
    }
    // idClicked comes from a person's click and not from setChecked, so an index shown by
    // showControlState isn't written back. The choice is only stored; no handler of the form runs.
    connect(buttons, &QButtonGroup::idClicked, this,
            [this, name = design.name](int id) { controls_.setItemIndex(name, id); });
    return group;
}

// Makes the widget for one catalog entry and wires it. Buttons and clickable panels run the form's
// click handler, while edits and radio groups just store their new value in controls_. The lambdas
// hold the name by value, as they outlive this call.
QWidget* MainWindow::makeWidget(const ControlDesign& design) {
    const std::string name = design.name;
    switch (design.kind) {
        case ControlKind::Button: {
            auto* button = new QPushButton(qtCaption(design.caption), this);
            connect(button, &QPushButton::clicked, this,
                    [this, name] { dispatch([this, name] { form_->click(name); }); });
            return button;
        }
        case ControlKind::Panel: {
            auto* panel =
                new Panel(QString::fromStdString(shownCaption(design, design.caption)), this);
            if (design.clickable) {
                connect(panel, &Panel::clicked, this,
                        [this, name] { dispatch([this, name] { form_->click(name); }); });
            }
            return panel;
        }
        case ControlKind::Edit: {
            auto* edit = new QLineEdit(QString::fromStdString(design.caption), this);
            // A file dropped on an edit loads, as anywhere on the window.
            edit->setAcceptDrops(false);
            // textEdited fires for a person's typing and not for setText, so text the program puts
            // there isn't stored a second time.
            connect(edit, &QLineEdit::textEdited, this, [this, name](const QString& text) {
                controls_.setText(name, text.toStdString());
            });
            // Lets eventFilter see the edit lose the focus, which is when the form's leave handler
            // runs.
            edit->installEventFilter(this);
            return edit;
        }
        case ControlKind::RadioGroup:
            return makeRadioGroup(design);
        case ControlKind::CheckBox:
            break;
    }
    auto* box = new QCheckBox(qtCaption(shownCaption(design, design.caption)), this);
    // Set before the signal is connected, so the designed state doesn't run the handler.
    box->setChecked(design.checked);
    connect(box, &QCheckBox::toggled, this, [this, name](bool on) {
        // toggled also fires when the program sets the box. In that case controls_ already holds
        // the new state and the handler is skipped; only a person's click finds the two different.
        // The state is stored before the handler runs, so the handler reads the new value.
        if (controls_.checked(name) != on) {
            controls_.setChecked(name, on);
            dispatch([this, name] { form_->toggled(name); });
        }
    });
    return box;
}

void MainWindow::buildControls() {
    for (const ControlDesign& design : mainWindowControls()) {
        QWidget* widget = makeWidget(design);
        // The object name is the catalog name; eventFilter and revealControl use it to get from a
        // widget back to its control.
        widget->setObjectName(QString::fromStdString(design.name));
        widget->setGeometry(bounds(design.bounds));
        widget->setFont(controlFont(design));
        widget->setEnabled(design.enabled);
        widget->setToolTip(QString::fromStdString(design.hint));
        if (design.kind == ControlKind::Panel) {
            widget->setFocusPolicy(Qt::NoFocus);
        }
        widgets_.emplace(design.name, widget);
    }
}

// The listener of controls_: copies one control's state to its widget. An empty name stands for
// the window's caption. It must not set off the handlers that a person's input does, which the
// choice of signals and the comparison in makeWidget see to.
void MainWindow::showControlState(const std::string& name) {
    if (name.empty()) {
        setWindowTitle(QString::fromStdString(controls_.windowCaption()));
        return;
    }
    QWidget* widget = control(name);
    const ControlDesign& design = controls_.design(name);
    widget->setEnabled(controls_.enabled(name));
    const QString text = QString::fromStdString(controls_.text(name));
    switch (design.kind) {
        case ControlKind::Button:
            static_cast<QPushButton*>(widget)->setText(qtCaption(controls_.text(name)));
            break;
        case ControlKind::Panel:
            static_cast<Panel*>(widget)->setText(
                QString::fromStdString(shownCaption(design, controls_.text(name))));
            if (name == kCaptureTimePanel) {
                showNorthUpTip();
            }
            break;
        case ControlKind::Edit: {
            auto* edit = static_cast<QLineEdit*>(widget);
            // While a person types, the edit already holds the same text; setting it again would
            // throw the cursor to the start after each key.
            if (edit->text() != text) {
                edit->setText(text);
                // Show the start of a long text the program put there, not its end.
                edit->setCursorPosition(0);
            }
            break;
        }
        case ControlKind::RadioGroup: {
            auto* buttons = widget->findChild<QButtonGroup*>();
            const int index = controls_.itemIndex(name);
            if (index < 0) {
                // An exclusive group doesn't let its checked button be unchecked, so the rule is
                // lifted while all items are cleared.
                buttons->setExclusive(false);
                for (QAbstractButton* b : buttons->buttons()) {
                    b->setChecked(false);
                }
                buttons->setExclusive(true);
            } else {
                buttons->button(index)->setChecked(true);
            }
            break;
        }
        case ControlKind::CheckBox:
            static_cast<QCheckBox*>(widget)->setChecked(controls_.checked(name));
            break;
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // A dialog a handler opens takes the focus from the edit without the person leaving it.
    if (event->type() == QEvent::FocusOut && gate_.open()) {
        const std::string name = watched->objectName().toStdString();
        dispatch([this, name] { form_->leave(name); });
    }
    // The event goes on to the edit, which has to handle the loss of focus itself as well.
    return QWidget::eventFilter(watched, event);
}

// The way into the form's handlers for clicks, toggles, mouse presses and leaving an edit. The
// gate stays closed until the end of this method, so a person's input can't start a second handler
// inside the first, not even during the refresh. Both views are refreshed because a handler may
// have changed either picture.
void MainWindow::dispatch(const std::function<void()>& handler) {
    const InputGate::Closed closed(gate_);
    runWithErrorBox(host_, handler);
    refreshView(View::Left);
    refreshView(View::Right);
}

void MainWindow::refreshView(View which) {
    // The form is made before the views, so a repaint asked for that early has nothing to refresh
    // and is dropped.
    if (views_) {
        views_->refresh(which);
    }
}

void MainWindow::setupViews() {
    views_->setup();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

QScrollBar& MainWindow::bandScrollBar() {
    if (!bandScroll_) {
        // Made when the window first gets narrower than its band, so a window at its design
        // size holds only its designed widgets.
        bandScroll_ = new QScrollBar(Qt::Horizontal, this);
        bandScroll_->setObjectName("BandScrollBar");
        bandScroll_->hide();
        connect(bandScroll_, &QScrollBar::valueChanged, this,
                [this](int offset) { scrollBand(offset); });
    }
    return *bandScroll_;
}

// Runs at each resize. In a window narrower than the design, the scroll bar appears under the band
// and the views move down by its height; in a wide enough window the shift is 0.
void MainWindow::layOut() {
    int bandShift = 0;
    if (width() < kWindowClientWidth) {
        bandScrollBar();
        bandShift = bandScroll_->sizeHint().height();
        // The range is the part of the band that doesn't fit. When the window widens, Qt pulls the
        // value back into the smaller range, and the signal from that moves the band along.
        bandScroll_->setRange(0, kWindowClientWidth - width());
        bandScroll_->setPageStep(width());
        bandScroll_->setGeometry(0, kBandHeight, width(), bandShift);
        bandScroll_->show();
    } else if (bandScroll_) {
        // Going back to 0 moves the controls to their designed places by way of scrollBand. Hiding
        // the bar alone would leave them shifted.
        bandScroll_->setValue(0);
        bandScroll_->hide();
    }
    views_->place(size(), bandShift);
}

// Positions are worked out from the designed ones and not from where the widgets are now, so
// repeated scrolling adds up no error: at offset 200 the night button stands at 1489 - 200 = 1289.
// Controls in the dialogs are left to their layouts.
void MainWindow::scrollBand(int offset) {
    for (const ControlDesign& design : mainWindowControls()) {
        if (inBand(design)) {
            control(design.name)->move(design.bounds.left - offset, design.bounds.top);
        }
    }
    // The openers aren't in the catalog, so the loop misses them. Another opener placed in the
    // band would need its own line here.
    nightButton_->move(kNightButtonPlace.left() - offset, kNightButtonPlace.top());
    northUpButton_->move(kNorthUpButtonPlace.left() - offset, kNorthUpButtonPlace.top());
    finishButton_->move(kFinishButtonPlace.left() - offset, kFinishButtonPlace.top());
}

void MainWindow::revealControl(QWidget* focused) {
    if (!bandScroll_ || !bandScroll_->isVisible()) {
        return;
    }
    // Climbs from the focused widget because the focus may sit inside a control, as on a radio
    // button within its group box. Comparing with control() makes sure that the widget found is
    // the catalog's own and not one that merely shares its name. With no focused widget the loop
    // doesn't run.
    for (QWidget* widget = focused; widget && widget != this; widget = widget->parentWidget()) {
        const ControlDesign* design = findControlDesign(widget->objectName().toStdString());
        if (design && inBand(*design) && control(design->name) == widget) {
            const int margin = 8;
            const int left = design->bounds.left - margin;
            const int right = design->bounds.left + design->bounds.width + margin;
            const int offset = bandScroll_->value();
            // Scrolls just far enough to show the control with its margin. In a window 800 wide at
            // offset 0, a control at 900 with width 50 ends at 958 with the margin, so the bar
            // goes to 158. A value below 0, from a control near the left edge, is held at 0 by the
            // bar.
            if (left < offset) {
                bandScroll_->setValue(left);
            } else if (right > offset + width()) {
                bandScroll_->setValue(right - width());
            }
            return;
        }
    }
}

namespace {

// The one local file a drag carries, if it carries exactly one.
std::optional<std::string> draggedFile(const QMimeData* data) {
    // Several files, or an address that isn't a local file, give nothing, and the drag is then not
    // accepted.
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) {
        return std::nullopt;
    }
    return urls.front().toLocalFile().toStdString();
}

}  // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // A drag that isn't accepted here gets no drop event, so the pointer already shows that no
    // picture can be loaded now.
    if (draggedFile(event->mimeData()) && controls_.enabled("ButtonLoadImage")) {
        event->acceptProposedAction();
    }
}

void MainWindow::dropEvent(QDropEvent* event) {
    if (const std::optional<std::string> file = draggedFile(event->mimeData())) {
        event->acceptProposedAction();
        loadFile(*file);
    }
}

// Loads a file without a dialog by pressing the load button on the person's behalf. The order is
// fixed: the file is handed over before the click, whose file dialog it answers, and dispatch
// returns only when the handler has ended.
void MainWindow::loadFile(const std::string& file) {
    // One picture a run: once loaded, as with the button, only "Start!" leads to the next.
    if (!controls_.enabled("ButtonLoadImage")) {
        return;
    }
    host_.handOver(file);
    dispatch([this] { form_->click("ButtonLoadImage"); });
    // If the command ended before it asked for a file, the name would otherwise answer some later,
    // unrelated file dialog.
    host_.clear();
}

}  // namespace pyrelume
