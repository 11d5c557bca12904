#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QWidget>
#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "night/night_preparation.h"
#include "night/night_run.h"
#include "night_desktop.h"
#include "night_form.h"
#include "night_frame_list.h"
#include "night_player.h"
#include "shell/program_folders.h"
#include "shell/settings_file.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace pyrelume {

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
    // Starts composing the listed frames, or with "Watch the folder" ticked the frames of the
    // folder taken last and each new one as it is captured, until Cancel; false, with the
    // reason shown, when it cannot.
    bool start();
    // Frames not yet begun are left alone, and no movie is made.
    void cancel();
    bool running() const { return worker_.joinable(); }

    QTreeWidget& frameList() const;
    QString message() const;
    // The pictures the movie player shows, in the movie's order.
    const std::vector<std::filesystem::path>& movieFrames() const;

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
    // The run's settings from the form and the main window's stored ones, prepared as compose
    // prepares its own; the reason a person reads when they cannot make a run.
    StepResult<PreparedNight> prepare();
    QWidget* buildSourcesRow();
    QWidget* buildRunRow();
    void listFrames(std::vector<std::string> files);
    void showMessage(const QString& text, bool isError);
    void setRunning(bool on);
    void frameEnded(const std::string& file, const std::optional<FrameOutcome>& outcome,
                    const QImage& preview);
    void runFinished(const NightOrder& order, const std::optional<StepResult<MovieSummary>>& movie);
    void frameArrived(const std::string& file, const FrameFacts& facts);
    void movieGrew(const StepResult<MovieSummary>& made,
                   const std::vector<std::filesystem::path>& pictures);
    void watchEnded();
    void showProgress();
    std::filesystem::path resultsFolder() const;

    ProgramFolders folders_;
    SettingsFile settingsFile_;
    NightDesktop desktop_;

    NightFrameList* frames_ = nullptr;
    NightForm* form_ = nullptr;
    NightPlayer* player_ = nullptr;
    QCheckBox* watch_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* timing_ = nullptr;
    QTimer* timingTicks_ = nullptr;
    QLabel* message_ = nullptr;

    std::vector<std::string> files_;
    std::optional<std::filesystem::path> folder_;    // the listed frames are its own
    std::optional<StepResult<MovieSummary>> movie_;  // the watched night's, as last made
    int framesEnded_ = 0;
    QElapsedTimer elapsed_;

    std::atomic<bool> stop_{false};
    std::thread worker_;
};

}  // namespace pyrelume
