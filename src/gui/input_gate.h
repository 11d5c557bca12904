#pragma once

#include <QObject>
#include <vector>

class QWidget;

namespace pyrelume {

// Keeps a person's input away from one window while one of its handlers runs. A handler that
// lets the window repaint in its midst (a long command's progress) must not find another
// handler started inside it by a click, a key, a shortcut, a drop or a close meanwhile; the
// window's other windows (message boxes, dialogs, the progress of the work) answer as always.
class InputGate : public QObject {
public:
    explicit InputGate(const QWidget& window) : windows_{&window} {}

    // Keeps input also from another window whose controls run the window's handlers.
    void guard(const QWidget& window) { windows_.push_back(&window); }

    // Closes the gate for its own life; gates nest.
    class Closed {
    public:
        explicit Closed(InputGate& gate);
        ~Closed();
        Closed(const Closed&) = delete;
        Closed& operator=(const Closed&) = delete;

    private:
        InputGate& gate_;
    };

    bool open() const { return closings_ == 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<const QWidget*> windows_;
    int closings_ = 0;
};

}  // namespace pyrelume
