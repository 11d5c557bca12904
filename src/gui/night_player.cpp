/*
 * Shows one picture at a time and plays a movie by stepping through its still pictures. The slider
 * holds the position: the timer moves it, and its valueChanged signal loads and shows the picture,
 * so playing and dragging take the same path. runStarted() empties the list and disables the
 * controls, and setFrames() with pictures enables them again.
 */
#include "night_player.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

namespace pyrelume {

// A 6000 x 4000 picture comes back as 720 x 480, and one that fits already is returned as read,
// not enlarged. An unreadable file gives a null image.
QImage previewOf(const std::filesystem::path& picture) {
    constexpr int kPreviewSide = 720;
    const QImage image(QString::fromStdString(picture.string()));
    return image.width() > kPreviewSide || image.height() > kPreviewSide
               ? image.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio,
                              Qt::SmoothTransformation)
               : image;
}

NightPlayer::NightPlayer(std::function<double()> framesPerSecond, QWidget* parent)
    : QGroupBox("Last frame, then the movie", parent),
      framesPerSecond_(std::move(framesPerSecond)) {
    preview_ = new QLabel(this);
    preview_->setObjectName("Preview");
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setMinimumSize(160, 120);
    // Ignored, so that a large picture's size does not push the window wider; the label takes the
    // room the layout leaves it.
    preview_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    play_ = new QPushButton("Play", this);
    play_->setObjectName("Play");
    play_->setEnabled(false);
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setObjectName("MovieSlider");
    slider_->setEnabled(false);
    playTimer_ = new QTimer(this);
    connect(slider_, &QSlider::valueChanged, this, [this](int index) { showFrame(index); });
    connect(playTimer_, &QTimer::timeout, this, [this] {
        // Wraps to the start: with 10 frames, 9 is followed by 0.
        slider_->setValue((slider_->value() + 1) % static_cast<int>(frames_.size()));
    });
    connect(play_, &QPushButton::clicked, this, [this] {
        if (playTimer_->isActive()) {
            playTimer_->stop();
            play_->setText("Play");
            return;
        }
        // The rate is asked for at each Play, so a changed one counts from the next: 25 frames a
        // second gives 40 ms.
        playTimer_->start(static_cast<int>(1000 / framesPerSecond_()));
        play_->setText("Pause");
    });
    auto* controls = new QHBoxLayout;
    controls->addWidget(play_);
    controls->addWidget(slider_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(preview_, 1);
    layout->addLayout(controls);
}

void NightPlayer::showPreview(const QImage& image) {
    // In the screen's own pixels, so that a scaled desktop shows it sharp.
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap = QPixmap::fromImage(
        image.scaled(preview_->size() * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    preview_->setPixmap(pixmap);
}

void NightPlayer::pause() {
    playTimer_->stop();
    play_->setText("Play");
}

void NightPlayer::runStarted() {
    frames_.clear();
    pause();
    play_->setEnabled(false);
    slider_->setEnabled(false);
}

void NightPlayer::setFrames(std::vector<std::filesystem::path> frames) {
    frames_ = std::move(frames);
    // Without pictures the controls stay as they were, and the slider is not given a maximum of
    // -1.
    if (frames_.empty()) {
        return;
    }
    // At the movie's end, which the preview shows already.
    const QSignalBlocker quiet(slider_);
    slider_->setRange(0, static_cast<int>(frames_.size()) - 1);
    slider_->setValue(slider_->maximum());
    slider_->setEnabled(true);
    play_->setEnabled(true);
}

void NightPlayer::showFrame(int index) {
    // The slider keeps its old range when runStarted() empties the list, so the index is checked
    // against the list itself.
    if (index >= 0 && index < static_cast<int>(frames_.size())) {
        showPreview(previewOf(frames_[static_cast<std::size_t>(index)]));
    }
}

}  // namespace pyrelume
