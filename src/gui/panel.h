#pragma once

#include <QLabel>

namespace pyrelume {

// A flat raised panel with a centred plain-text caption. It serves as a label,
// and as a button where the window connects clicked().
class Panel : public QLabel {
    Q_OBJECT
public:
    Panel(const QString& caption, QWidget* parent);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace pyrelume
