#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QWidget>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "night/night_run.h"
#include "pipeline/capture_steps.h"
#include "shell/program_folders.h"
#include "shell/settings_file.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace pyrelume {

// What the night window asks of the desktop around it: its file dialogs, and showing a result
// or a folder. Tests answer from a script, so that nothing opens outside the window.
struct NightDesktop {
    std::function<std::optional<std::filesystem::path>(QWidget* parent)> chooseFolder;
    std::function<std::vector<std::string>(QWidget* parent)> chooseFiles;
    std::function<void(const std::filesystem::path& path)> open;
};

// The desktop's own dialogs and file manager.
NightDesktop systemDesktop();

// A whole night of frames composed, as `compose` composes them, and made into a movie that
// plays in the window: for those who never open a terminal. The run goes on a thread of its
// own, so the window answers all along; its settings come from the main window's stored ones
// and come back next time from the settings file's [Night] section.
class NightWindow : public QWidget {
    Q_OBJECT
public:
    NightWindow(const ProgramFolders& folders, NightDesktop desktop, QWidget* parent = nullptr);
    // Stops the run and waits for the frame under way, whose results come whole or not at all.
    ~NightWindow() override;

    // Lists the frames of the folder, or those files, as the frames of the next run.
    void takeFolder(const std::filesystem::path& folder);
    void takeFiles(const std::vector<std::string>& files);
    // Starts composing the listed frames; false, with the reason shown, when it cannot.
    bool start();
    // Frames not yet begun are left alone, and no movie is made.
    void cancel();
    bool running() const { return worker_.joinable(); }

    QTreeWidget& frameList() const { return *frames_; }
    QString message() const;
    // The pictures the movie player shows, in the movie's order.
    const std::vector<std::filesystem::path>& movieFrames() const { return movieFrames_; }

signals:
    void runEnded();
    // Every listed frame's capture time and size are read and shown.
    void frameFactsRead();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    class Progress;
    // The run's settings from the controls and the main window's stored ones; throws
    // std::runtime_error with the reason a person reads when they cannot make a run.
    struct PreparedNight {
        NightSettings settings;
        std::vector<Color32> palette;
    };
    PreparedNight prepareNight();
    // Writes a value into the settings file's [Night] section; a failure is told in the window.
    void store(const std::string& key, const std::string& value);
    void storeWhenChanged(QWidget* control);

    QWidget* buildChoices();
    QWidget* buildPlayer();
    void listFrames(std::vector<std::string> files);
    // Reads the listed frames' capture times (naming no zone: `times` tells the offset) and
    // sizes on a thread of their own.
    void readFactsAside(const CaptureTimeSettings& times);
    void stopReadingFacts();
    void showMessage(const QString& text, bool isError);
    void setRunning(bool on);
    void frameEnded(const std::string& file, const std::optional<FrameOutcome>& outcome,
                    const QImage& preview);
    void runFinished(const std::vector<std::string>& order,
                     const std::optional<StepResult<MovieSummary>>& movie);
    void showProgress();
    void showPreview(const QImage& image);
    void showMovieFrame(int index);
    std::filesystem::path resultsFolder() const;

    ProgramFolders folders_;
    SettingsFile settingsFile_;
    NightDesktop desktop_;

    QTreeWidget* frames_ = nullptr;
    QComboBox* composite_ = nullptr;
    QComboBox* format_ = nullptr;
    QComboBox* depth_ = nullptr;
    QComboBox* colouring_ = nullptr;
    QComboBox* palette_ = nullptr;
    QCheckBox* sharpen_ = nullptr;
    QLineEdit* lucyRichardson_ = nullptr;
    QLineEdit* unsharpMasks_ = nullptr;
    QCheckBox* northUp_ = nullptr;
    QDoubleSpinBox* cameraAngle_ = nullptr;
    QComboBox* flip_ = nullptr;
    QLineEdit* crop_ = nullptr;
    QLineEdit* size_ = nullptr;
    QCheckBox* annotate_ = nullptr;
    QLineEdit* movie_ = nullptr;
    QDoubleSpinBox* fps_ = nullptr;
    QCheckBox* skipExisting_ = nullptr;
    // Every control of the run's settings, each named by its key in the settings file.
    std::vector<QWidget*> choices_;
    QPushButton* start_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* openFolder_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* timing_ = nullptr;
    QTimer* timingTicks_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* preview_ = nullptr;
    QSlider* movieSlider_ = nullptr;
    QPushButton* play_ = nullptr;
    QTimer* playTimer_ = nullptr;

    std::vector<std::string> files_;
    std::map<std::string, QTreeWidgetItem*> rows_;
    std::map<std::string, std::vector<std::string>> resultsOf_;
    std::vector<std::filesystem::path> movieFrames_;
    int framesEnded_ = 0;
    QElapsedTimer elapsed_;

    std::atomic<bool> stop_{false};
    std::thread worker_;
    // The listing whose facts are being read; a reader of an earlier one is no longer heard.
    int listing_ = 0;
    std::atomic<bool> stopReading_{false};
    std::thread factReader_;
};

}  // namespace pyrelume
