#include "main_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "image_view.h"
#include "panel.h"
#include "shell/general_error_box.h"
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
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QFont controlFont(const ControlDesign& design) {
    return windowFont(design.fontPixels, design.bold);
}

QRect bounds(const ControlRect& r) {
    return QRect(r.left, r.top, r.width, r.height);
}

}  // namespace

MainWindow::MainWindow(Host& host, const std::filesystem::path& homeDir)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      host_(host) {
    setObjectName("SolarImageProcessorForm");
    setFixedSize(kWindowClientWidth, kWindowClientHeight);
    move(245, 32);
    setFont(windowFont(12));
    QPalette silver = palette();
    silver.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(silver);
    setAutoFillBackground(true);

    buildControls();
    controls_.setListener([this](const std::string& name) { showControlState(name); });
    form_ = std::make_unique<SolarImageProcessorForm>(controls_, host_, homeDir);
    buildViews();
    viewer_ = new ViewerWindow(form_->state().DebugImage, this);
    setWindowTitle(QString::fromStdString(controls_.windowCaption()));

    syncTimer_ = new QTimer(this);
    syncTimer_->setInterval(50);
    connect(syncTimer_, &QTimer::timeout, this, [this] { SynchronizeScrollPositions(); });
    syncTimer_->start();

    setTabOrder();
    control("ButtonLoadImage")->setFocus();
}

MainWindow::~MainWindow() {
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
        QWidget* widget = control(name);
        auto* item = widget->findChild<QRadioButton*>();
        return item ? static_cast<QWidget*>(item) : widget;
    };
    for (std::size_t i = 1; i < std::size(kTabOrder); ++i) {
        QWidget::setTabOrder(focusTarget(kTabOrder[i - 1]), focusTarget(kTabOrder[i]));
    }
}

QWidget* MainWindow::control(const std::string& name) const {
    const auto found = widgets_.find(name);
    return found == widgets_.end() ? nullptr : found->second;
}

ImageView& MainWindow::view(View view) const {
    return view == View::Left ? *imageHigh_ : *imageLow_;
}

QScrollArea& MainWindow::scrollBox(View view) const {
    return view == View::Left ? *scrollBox1_ : *scrollBox2_;
}

void MainWindow::buildViews() {
    const auto makeBox = [this](const char* name, QRect place) {
        auto* box = new QScrollArea(this);
        box->setObjectName(name);
        box->setGeometry(place);
        box->setWidgetResizable(false);
        box->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return box;
    };
    scrollBox1_ = makeBox("ScrollBox1", {8, 155, 750, 740});
    scrollBox2_ = makeBox("ScrollBox2", {764, 156, 753, 740});
    scrollBox1_->verticalScrollBar()->setStyleSheet(
        "QScrollBar:vertical { background: blue; width: 16px; }"
        "QScrollBar::handle:vertical { background: #e0e0e0; min-height: 24px; margin: 1px; }");

    const auto makeView = [](const char* name, const Bitmap32& bitmap, QScrollArea* box) {
        auto* view = new ImageView(bitmap, ImageView::Sizing::FollowBitmap, box);
        view->setObjectName(name);
        view->setGeometry(3, 3, 720, 720);
        box->setWidget(view);
        return view;
    };
    imageHigh_ = makeView("ImageHigh", form_->state().ImageHigh, scrollBox1_);
    imageLow_ = makeView("ImageLow", form_->state().ImageLow, scrollBox2_);
    scrollBox1_->installEventFilter(this);
    for (const View which : {View::Left, View::Right}) {
        connect(&view(which), &ImageView::mousePressed, this,
                [this, which](Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers keys) {
                    const MouseButton pressed = button == Qt::RightButton    ? MouseButton::Right
                                                : button == Qt::MiddleButton ? MouseButton::Middle
                                                                             : MouseButton::Left;
                    dispatch([&] {
                        form_->mouseDown(which, pressed, at.x(), at.y(),
                                         keys.testFlag(Qt::ShiftModifier));
                    });
                });
    }

    image321_ = new ImageView(form_->state().Image321, ImageView::Sizing::FollowBitmap, this);
    image321_->setObjectName("Image321");
    image321_->setGeometry(0, 0, kWindowClientWidth, kWindowClientHeight);
    image321_->lower();
}

void MainWindow::buildControls() {
    for (const ControlDesign& design : mainWindowControls()) {
        QWidget* widget = nullptr;
        const std::string name = design.name;
        switch (design.kind) {
            case ControlKind::Button: {
                auto* button = new QPushButton(qtCaption(design.caption), this);
                connect(button, &QPushButton::clicked, this,
                        [this, name] { dispatch([this, name] { form_->click(name); }); });
                widget = button;
                break;
            }
            case ControlKind::Panel: {
                auto* panel = new Panel(QString::fromStdString(design.caption), this);
                if (design.clickable) {
                    connect(panel, &Panel::clicked, this,
                            [this, name] { dispatch([this, name] { form_->click(name); }); });
                }
                widget = panel;
                break;
            }
            case ControlKind::Edit: {
                auto* edit = new QLineEdit(QString::fromStdString(design.caption), this);
                connect(edit, &QLineEdit::textEdited, this, [this, name](const QString& text) {
                    controls_.setText(name, text.toStdString());
                });
                edit->installEventFilter(this);
                widget = edit;
                break;
            }
            case ControlKind::RadioGroup: {
                auto* group = new QGroupBox(qtCaption(design.caption), this);
                auto* layout = new QVBoxLayout(group);
                layout->setContentsMargins(6, 2, 2, 2);
                layout->setSpacing(0);
                auto* buttons = new QButtonGroup(group);
                for (int i = 0; i < static_cast<int>(design.items.size()); ++i) {
                    auto* item = new QRadioButton(qtCaption(design.items[i]), group);
                    item->setFont(controlFont(design));
                    buttons->addButton(item, i);
                    layout->addWidget(item);
                }
                if (design.itemIndex >= 0) {
                    buttons->button(design.itemIndex)->setChecked(true);
                }
                connect(buttons, &QButtonGroup::idClicked, this,
                        [this, name](int id) { controls_.setItemIndex(name, id); });
                widget = group;
                break;
            }
            case ControlKind::CheckBox: {
                auto* box = new QCheckBox(qtCaption(design.caption), this);
                box->setChecked(design.checked);
                connect(box, &QCheckBox::toggled, this, [this, name](bool on) {
                    if (controls_.checked(name) != on) {
                        controls_.setChecked(name, on);
                        dispatch([this, name] { form_->toggled(name); });
                    }
                });
                widget = box;
                break;
            }
        }
        widget->setObjectName(QString::fromStdString(name));
        widget->setGeometry(bounds(design.bounds));
        widget->setFont(controlFont(design));
        widget->setEnabled(design.enabled);
        if (design.kind == ControlKind::Panel) {
            widget->setFocusPolicy(Qt::NoFocus);
        }
        widgets_.emplace(name, widget);
    }
}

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
            static_cast<Panel*>(widget)->setText(text);
            break;
        case ControlKind::Edit: {
            auto* edit = static_cast<QLineEdit*>(widget);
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
    if (watched == scrollBox1_ && event->type() == QEvent::Resize) {
        ScrollBoxResize(scrollBox1_);
    } else if (event->type() == QEvent::FocusOut) {
        const std::string name = watched->objectName().toStdString();
        dispatch([this, name] { form_->leave(name); });
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::dispatch(const std::function<void()>& handler) {
    runWithErrorBox(host_, handler);
    refreshView(View::Left);
    refreshView(View::Right);
}

void MainWindow::refreshView(View which) {
    if (imageHigh_) {
        view(which).bitmapChanged();
    }
}

void MainWindow::setupViews() {
    for (QScrollArea* box : {scrollBox1_, scrollBox2_}) {
        box->widget()->move(0, 0);
        box->horizontalScrollBar()->setValue(0);
        box->verticalScrollBar()->setValue(0);
    }
    scrollBox2_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollBox2_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBoxResize(scrollBox1_);
}

void MainWindow::ScrollBoxResize(QScrollArea* sender) {
    if (sender == scrollBox1_) {
        scrollBox2_->horizontalScrollBar()->setValue(scrollBox1_->horizontalScrollBar()->value());
    } else if (sender == scrollBox2_) {
        scrollBox1_->horizontalScrollBar()->setValue(scrollBox2_->horizontalScrollBar()->value());
    }
}

void MainWindow::SynchronizeScrollPositions() {
    if (controls_.checked("CheckBoxDesync")) {
        return;
    }
    for (auto bar : {&QScrollArea::horizontalScrollBar, &QScrollArea::verticalScrollBar}) {
        QScrollBar* left = (scrollBox1_->*bar)();
        QScrollBar* right = (scrollBox2_->*bar)();
        if (right->value() != left->value()) {
            right->setValue(left->value());
        }
    }
}

}  // namespace pyrelume
