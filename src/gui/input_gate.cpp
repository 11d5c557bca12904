/*
 * Filters the application's events while at least one Closed object lives and swallows a person's
 * input to the guarded windows. An event passes if it is of another type, belongs to no widget, or
 * is for a window not on the list.
 */
#include "input_gate.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>

namespace pyrelume {
namespace {

// Painting, timers and resizing fall to the default, so a guarded window still redraws while the
// gate is closed.
bool isPersonsInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::Close:
            return true;
        default:
            return false;
    }
}

// The widget an event is for: the object itself, or for a shortcut the widget that owns it.
QWidget* widgetOf(QObject* object) {
    for (; object != nullptr; object = object->parent()) {
        if (object->isWidgetType()) {
            return static_cast<QWidget*>(object);
        }
    }
    return nullptr;
}

}  // namespace

InputGate::Closed::Closed(InputGate& gate) : gate_(gate) {
    // Only the outermost Closed installs the filter and only the last to go removes it; an inner
    // one just counts.
    if (gate_.closings_++ == 0) {
        qApp->installEventFilter(&gate_);
    }
}

InputGate::Closed::~Closed() {
    if (--gate_.closings_ == 0) {
        qApp->removeEventFilter(&gate_);
    }
}

bool InputGate::eventFilter(QObject* watched, QEvent* event) {
    if (!isPersonsInput(event->type())) {
        return false;
    }
    const QWidget* widget = widgetOf(watched);
    if (widget == nullptr ||
        std::find(windows_.begin(), windows_.end(), widget->window()) == windows_.end()) {
        return false;
    }
    // An ignored close event leaves the window open.
    event->ignore();
    return true;
}

}  // namespace pyrelume
