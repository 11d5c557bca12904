#pragma once

#include <QGroupBox>
#include <QImage>
#include <filesystem>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QSlider;
class QTimer;

namespace pyrelume {

// A result as the preview shows it: read and brought down to the preview's largest side, on
// whichever thread calls it, so the window's thread only puts it up.
QImage previewOf(const std::filesystem::path& picture);

// The last frame's result while a night runs, then its movie, played from the results it was
// made of at the movie's frames a second.
class NightPlayer : public QGroupBox {
    Q_OBJECT
public:
    NightPlayer(std::function<double()> framesPerSecond, QWidget* parent);

    void showPreview(const QImage& image);
    void pause();
    // Pauses and lets nothing be played until the run ends.
    void runStarted();
    // The pictures the movie shows, in its order: the player stands at its end.
    void setFrames(std::vector<std::filesystem::path> frames);
    const std::vector<std::filesystem::path>& frames() const { return frames_; }

private:
    void showFrame(int index);

    std::function<double()> framesPerSecond_;
    QLabel* preview_ = nullptr;
    QSlider* slider_ = nullptr;
    QPushButton* play_ = nullptr;
    QTimer* playTimer_ = nullptr;
    std::vector<std::filesystem::path> frames_;
};

}  // namespace pyrelume
