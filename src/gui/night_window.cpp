/*
 * Runs a night from a window: takes frames from a folder, a choice of files or a drop, checks the
 * settings, and composes on a worker thread while the window stays live. start() has prepare()
 * build the night, then the worker goes through runNight() or, for a watched folder, watchNight().
 * News comes back through Progress as queued calls, so the widgets and the counts are touched on
 * the window's thread, while stop_ carries a cancel the other way. The worker's last post, to
 * runFinished() or watchEnded(), joins the thread and frees the controls.
 */
#include "night_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "colour/save_result.h"
#include "night/video_frame.h"
#include "pipeline/intake_steps.h"
#include "pipeline/setting_declarations.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;

QString qtPath(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// Drops the part of a second and pads the seconds: 65400 ms gives "1:05". Minutes are not turned
// into hours, so 3725000 ms gives "62:05".
std::string minutesAndSeconds(qint64 milliseconds) {
    const qint64 seconds = milliseconds / 1000;
    return std::to_string(seconds / 60) + ":" + (seconds % 60 < 10 ? "0" : "") +
           std::to_string(seconds % 60);
}

// The main window's stored settings, read as compose reads them.
StoredLookup storedBy(const SettingsFile& file) {
    // The lookup holds the file by reference and must not outlive it. A key stored with an empty
    // value is told apart from one that is absent, which gives nullopt.
    return
        [&file](const std::string& section, const std::string& key) -> std::optional<std::string> {
            const std::string absent = "\n";  // no line of the file holds a line break
            std::string text = file.readString(section, key, absent);
            return text == absent ? std::nullopt : std::optional(std::move(text));
        };
}

// What the main window stored of the settings the form has no control for.
bool notInTheForm(const Setting& setting) {
    return setting.nightRow.empty();
}

// The main window's UTC offset, for the times the list shows before a run; one the night cannot
// take shows them as if there were none, and the run says what is wrong with it.
CaptureTimeSettings listedTimes(const SettingsFile& file) {
    RunChoices stored;
    if (takeWindowsStoredSettings(storedBy(file), stored, notInTheForm)) {
        return {};
    }
    return stored.frame.capture;
}

}  // namespace

// Hands the run's news from its thread to the window's, where the widgets live.
class NightWindow::Progress : public WatchProgress {
public:
    // Lives on the worker's stack for one run. The window outlives it, since the window's
    // destructor joins the worker.
    Progress(NightWindow& window, CaptureTimeSettings times) : window_(window), times_(times) {}

    void fileTaken(const std::string& file) override {
        // The file is read here, on the run's thread, so the window gets the facts ready to show.
        const FrameFacts facts = readFrameFacts(file, times_);
        post([file, facts](NightWindow& window) { window.frameArrived(file, facts); });
    }
    void watchLine(const std::string& line) override {
        post([line](NightWindow& window) {
            window.showMessage(QString::fromStdString(line), false);
        });
    }
    void movieMade(const StepResult<MovieSummary>& made,
                   const std::vector<fs::path>& pictures) override {
        post([made, pictures](NightWindow& window) { window.movieGrew(made, pictures); });
    }

    void frameComposed(const std::string& file, const FrameOutcome& outcome) override {
        // The picture is loaded and scaled on the run's thread, which leaves the window only to
        // put it up. A frame with no result for the movie sends a null image, and the preview then
        // stays as it is.
        const std::optional<std::string> shown = movieResultOf(outcome.results);
        const QImage preview = shown ? previewOf(resultFolder(file) / *shown) : QImage();
        post([file, outcome, preview](NightWindow& window) {
            window.frameEnded(file, outcome, preview);
        });
    }
    void frameSkipped(const std::string& file) override {
        // The missing outcome is what marks a skipped frame in frameEnded(), which counts it like
        // a composed one.
        post([file](NightWindow& window) { window.frameEnded(file, std::nullopt, {}); });
    }
    void videoStacking(const std::string& file) override {
        post([file](NightWindow& window) { window.frames_->stacking(file); });
    }
    void leftOutOfMovie(const std::string& file, const std::string& reason) override {
        post([file, reason](NightWindow& window) {
            window.showMessage(QString::fromStdString(fs::path(file).filename().string() +
                                                      " is left out of the movie: " + reason),
                               true);
        });
    }
    // Hands `work` to the window's thread, where it runs later, in the order posted: the end of a
    // run, posted last, comes after the news of its frames. `work` must hold copies of what it
    // needs, as the caller has moved on by then.
    template <typename Work>
    void post(Work work) {
        // The window's pointer is captured rather than this object, which may be gone from the
        // worker's stack when the call runs. With the window as context, Qt drops calls still
        // queued when it is destroyed.
        NightWindow* window = &window_;
        QMetaObject::invokeMethod(
            window, [window, work] { work(*window); }, Qt::QueuedConnection);
    }

private:
    NightWindow& window_;
    CaptureTimeSettings times_;
};

NightWindow::NightWindow(const ProgramFolders& folders, NightDesktop desktop, QWidget* parent)
    : QWidget(parent, Qt::Window),
      folders_(folders),
      settingsFile_(folders.settingsFile()),
      desktop_(std::move(desktop)) {
    setObjectName("NightWindow");
    setWindowTitle("Night");
    setAcceptDrops(true);

    frames_ = new NightFrameList(this);
    connect(frames_, &NightFrameList::factsRead, this, &NightWindow::frameFactsRead);
    connect(frames_, &NightFrameList::resultChosen, this,
            [this](const std::string& file, const std::string& result) {
                desktop_.open(resultFolder(file) / result);
            });
    form_ = new NightForm(settingsFile_, this);
    connect(form_, &NightForm::stored, this, [this](const QString& problem) {
        if (!problem.isEmpty()) {
            showMessage(problem, true);
        }
    });
    // The player is given the control rather than a number, so each Play uses the rate the form
    // then shows. The form must therefore be built first.
    auto* fps = qobject_cast<QDoubleSpinBox*>(&form_->control("--fps"));
    player_ = new NightPlayer([fps] { return fps->value(); }, this);
    message_ = new QLabel(this);
    message_->setObjectName("Message");
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Room for two lines, so that a longer message does not push the buttons about.
    message_->setMinimumHeight(2 * message_->fontMetrics().lineSpacing());
    message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* left = new QVBoxLayout;
    left->addWidget(buildSourcesRow());
    left->addWidget(frames_, 1);
    left->addWidget(buildRunRow());
    left->addWidget(message_);

    auto* right = new QVBoxLayout;
    right->addWidget(form_);
    right->addWidget(player_, 1);

    auto* whole = new QHBoxLayout(this);
    whole->addLayout(left, 3);
    whole->addLayout(right, 2);
    // Roomy, yet within a small screen's room beside its title bar and panel.
    const QSize roomy(1200, 700);
    // Nine tenths of the free area bound each side: a free area of 1280 x 720 gives 1152 x 648,
    // and one of 1920 x 1080 leaves the full 1200 x 700.
    const QSize room = screen() ? screen()->availableGeometry().size() * 9 / 10 : roomy;
    resize(roomy.boundedTo(room));

    // Comes last because takeFolder() fills the list, the message and the run row's widgets made
    // above. A remembered folder that is gone is passed over.
    if (const std::string folder = settingsFile_.readString(NightForm::kSection, "Folder", "");
        !folder.empty() && fs::is_directory(folder)) {
        takeFolder(folder);
    }
}

QWidget* NightWindow::buildSourcesRow() {
    auto* row = new QWidget(this);
    auto* chooseFolder = new QPushButton("Folder...", row);
    // setRunning() finds this button and the one for files by these names, so a changed name must
    // be changed there too.
    chooseFolder->setObjectName("ChooseFolder");
    connect(chooseFolder, &QPushButton::clicked, this, [this] {
        if (const std::optional<fs::path> folder = desktop_.chooseFolder(this)) {
            takeFolder(*folder);
        }
    });
    auto* chooseFiles = new QPushButton("Files...", row);
    chooseFiles->setObjectName("ChooseFiles");
    connect(chooseFiles, &QPushButton::clicked, this, [this] {
        // An empty choice leaves the present listing alone.
        if (std::vector<std::string> files = desktop_.chooseFiles(this); !files.empty()) {
            takeFiles(files);
        }
    });
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chooseFolder);
    layout->addWidget(chooseFiles);
    layout->addWidget(new QLabel("or drop frames or a folder here", row), 1);
    return row;
}

QWidget* NightWindow::buildRunRow() {
    auto* row = new QWidget(this);
    start_ = new QPushButton("Start", row);
    start_->setObjectName("Start");
    start_->setDefault(true);
    connect(start_, &QPushButton::clicked, this, [this] { start(); });
    cancel_ = new QPushButton("Cancel", row);
    cancel_->setObjectName("Cancel");
    cancel_->setEnabled(false);
    connect(cancel_, &QPushButton::clicked, this, [this] { cancel(); });
    auto* openFolder = new QPushButton("Open Folder", row);
    openFolder->setObjectName("OpenFolder");
    connect(openFolder, &QPushButton::clicked, this, [this] {
        // resultsFolder() looks at the first file, so there must be one.
        if (!files_.empty()) {
            desktop_.open(resultsFolder());
        }
    });
    watch_ = new QCheckBox("Watch the folder", row);
    watch_->setObjectName("Watch");
    watch_->setToolTip(
        "Compose the folder's frames, then each new one as it is captured, until Cancel; the "
        "movie is made again after each");
    // Stays off until takeFolder() has a folder to watch.
    watch_->setEnabled(false);
    progress_ = new QProgressBar(row);
    progress_->setObjectName("Progress");
    progress_->setFormat("%v of %m frames");
    // A range of 0 to 0 would make Qt show a busy bar, so the empty window starts with 0 to 1.
    progress_->setRange(0, 1);
    progress_->setValue(0);
    timing_ = new QLabel(row);
    timing_->setObjectName("Timing");
    // The elapsed time goes on between frames, however long one takes.
    timingTicks_ = new QTimer(this);
    timingTicks_->setInterval(1000);
    connect(timingTicks_, &QTimer::timeout, this, [this] { showProgress(); });
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(start_);
    layout->addWidget(cancel_);
    layout->addWidget(watch_);
    layout->addWidget(progress_, 1);
    layout->addWidget(timing_);
    layout->addWidget(openFolder);
    return row;
}

// The flag goes up before the join, so that the wait can end before the whole night is composed.
// The join must come before the members are destroyed, as the worker reads stop_ and posts to this
// window.
NightWindow::~NightWindow() {
    stop_ = true;
    if (worker_.joinable()) {
        worker_.join();
    }
}

QTreeWidget& NightWindow::frameList() const {
    return *frames_;
}

const std::vector<fs::path>& NightWindow::movieFrames() const {
    return player_->frames();
}

QString NightWindow::message() const {
    return message_->text();
}

void NightWindow::showMessage(const QString& text, bool isError) {
    message_->setStyleSheet(isError ? "color: #a00000;" : "");
    message_->setText(text);
}

void NightWindow::takeFolder(const fs::path& folder) {
    // The listing must not change under a run, whose reports are matched to its rows by file.
    if (running()) {
        return;
    }
    std::vector<std::string> files = framesIn(folder);
    // A folder without frames leaves the present listing and folder as they were.
    if (files.empty()) {
        showMessage("No frames in " + qtPath(folder) +
                        ": the night takes TIFF, PNG and FITS frames and SER videos.",
                    true);
        return;
    }
    try {
        settingsFile_.writeString(NightForm::kSection, "Folder", folder.string());
    } catch (const std::exception& error) {
        showMessage(QString::fromStdString(error.what()), true);
    }
    listFrames(std::move(files));
    // Kept beside the file list because a watch needs the folder itself; prepare() passes it on
    // when the box is ticked.
    folder_ = folder;
    watch_->setEnabled(true);
}

// A folder among the files is replaced by the frames inside it, and what is neither a picture nor
// a video the night takes is passed over without a message. The whole is refused when nothing is
// left.
void NightWindow::takeFiles(const std::vector<std::string>& files) {
    if (running()) {
        return;
    }
    std::vector<std::string> frames;
    for (const std::string& file : files) {
        if (fs::is_directory(file)) {
            const std::vector<std::string> inside = framesIn(file);
            frames.insert(frames.end(), inside.begin(), inside.end());
        } else if (isLoadableFrame(file) || isVideoFile(file)) {
            frames.push_back(file);
        }
    }
    if (frames.empty()) {
        showMessage(
            "None of these is a frame: the night takes TIFF, PNG and FITS frames and SER videos.",
            true);
        return;
    }
    listFrames(std::move(frames));
    // Loose files have no one folder to watch, so an earlier folder is forgotten and the box
    // cleared with it.
    folder_.reset();
    watch_->setChecked(false);
    watch_->setEnabled(false);
}

// Both ways of taking frames end here, so the bar, the timing and the message start afresh with
// each listing. files_ keeps the order given, which is also the order a run without a movie hands
// to runNight().
void NightWindow::listFrames(std::vector<std::string> files) {
    files_ = std::move(files);
    frames_->list(files_, listedTimes(settingsFile_));
    progress_->setRange(0, static_cast<int>(files_.size()));
    progress_->setValue(0);
    timing_->clear();
    showMessage(QString("%1 frames").arg(files_.size()), false);
}

// The first frame's result folder stands for the whole night, even when the files come from
// several folders. files_ must not be empty.
fs::path NightWindow::resultsFolder() const {
    return resultFolder(files_.front());
}

// Gathers the run's choices step by step and returns at the first refusal: no frames, a stored
// setting of the main window, a value in the form, then what prepareNight() itself refuses. Each
// refusal carries a text that start() shows as it is.
StepResult<PreparedNight> NightWindow::prepare() {
    const auto refused = [](std::string reason) {
        return StepFailure{FailureKind::BadSetting, std::move(reason)};
    };
    if (files_.empty()) {
        return refused(
            "No frames yet: choose a folder or files, or drop them here (TIFF, PNG, FITS, SER).");
    }
    RunChoices choices;
    // The filter limits what is taken from the main window to settings without a control here; the
    // form gives the others just below.
    if (const auto refusal =
            takeWindowsStoredSettings(storedBy(settingsFile_), choices, notInTheForm)) {
        return refused(storedRefusalText(*refusal, settingsFile_.path()) + ".");
    }
    if (const std::string why = form_->takeInto(choices); !why.empty()) {
        return refused(why + ".");
    }
    // A bare name goes beside the results, where "Open Folder" shows it; a folder made only for
    // it goes again when the night is refused.
    fs::path& movie = choices.animation.movie;
    bool madeFolder = false;
    if (!movie.empty()) {
        // `movie` refers into `choices`, so prepareNight() sees the completed path. With results
        // in /night/out, "june.mp4" becomes /night/out/june.mp4, while an absolute path stays as
        // typed.
        movie = movie.is_absolute() ? movie : resultsFolder() / movie;
        std::error_code ignored;
        // True only when the folder was made by this call, so one that stood there before is not
        // removed after a refusal.
        madeFolder = fs::create_directories(movie.parent_path(), ignored);
    }
    const bool watching = watch_->isChecked() && folder_;
    if (watching) {
        choices.watch.folder = *folder_;
    }
    // A watched night is given no files: the folder in choices.watch stands for them, and the
    // frames are reported through fileTaken() as they are taken.
    StepResult<PreparedNight> night = prepareNight(
        watching ? std::vector<std::string>() : files_, choices,
        [this](const std::string& name) { return folders_.asset(name); }, "process");
    if (!night) {
        if (madeFolder) {
            std::error_code ignored;
            // Removes the folder only while it is empty; the error code keeps a failure here from
            // hiding the reason for the refusal.
            fs::remove(movie.parent_path(), ignored);
        }
        return refused("Not started: " + night.failure().reason + ".");
    }
    return night;
}

// True once the worker is under way; false when a run is going already or prepare() refused, in
// which case the listing and the earlier results stay as they were.
bool NightWindow::start() {
    if (running()) {
        return false;
    }
    StepResult<PreparedNight> prepared = prepare();
    if (!prepared) {
        showMessage(QString::fromStdString(prepared.failure().reason), true);
        return false;
    }
    frames_->clearResults();
    framesEnded_ = 0;
    progress_->setRange(0, static_cast<int>(files_.size()));
    progress_->setValue(0);
    // Started before showProgress(), which reads it.
    elapsed_.start();
    showProgress();
    const NightSettings& settings = prepared->settings;
    showMessage(
        settings.animates()
            ? "Composing, then the movie " +
                  QString::fromStdString(
                      settings.animation.movie.filename().string() +
                      (prepared->alignment.empty() ? std::string() : "; " + prepared->alignment))
            : "Composing",
        false);
    setRunning(true);
    // Lowered before the worker starts, or the flag of an earlier cancel would stop the new run at
    // its beginning.
    stop_ = false;
    movie_.reset();
    if (prepared->watch) {
        showMessage("Watching " + qtPath(prepared->watch->folder) +
                        ": each new frame is composed once its writer is done with it",
                    false);
        // The night is moved into the thread's function, so the worker owns its settings and
        // palette to the end.
        worker_ = std::thread([this, night = std::move(*prepared)] {
            yieldToTheWindow();
            Progress progress(*this, night.settings.frame.capture);
            watchNight(*night.watch, night.settings, night.palette, progress, stop_);
            progress.post([](NightWindow& window) { window.watchEnded(); });
        });
        return true;
    }
    worker_ = std::thread([this, files = files_, night = std::move(*prepared)] {
        yieldToTheWindow();
        Progress progress(*this, night.settings.frame.capture);
        // Reading every frame's time takes a while on a long night: done here, not in the window.
        const NightOrder order = night.settings.animates()
                                     ? inNightOrder(files, night.settings.frame.capture)
                                     : NightOrder{files, {}};
        // Three endings travel in this one value: empty for no movie made, a failure, or the
        // summary of a finished movie. runFinished() tells them apart.
        std::optional<StepResult<MovieSummary>> movie;
        // An exception leaving a thread's function would end the program, so it becomes a failure
        // that the window can show.
        try {
            movie = runNight(order.files, night.settings, night.palette, progress, stop_);
        } catch (const std::exception& error) {
            movie = StepFailure{FailureKind::Unwritable, error.what()};
        }
        // The order goes along so that the window can list the pictures as the movie has them and
        // name the frames that share a time.
        progress.post([order, movie](NightWindow& window) { window.runFinished(order, movie); });
    });
    return true;
}

// Asks for the stop and returns without waiting; the run is over when the worker's last post
// arrives. closeEvent() calls this whether or not a run is going, hence the early return.
void NightWindow::cancel() {
    if (!running()) {
        return;
    }
    stop_ = true;
    cancel_->setEnabled(false);
    showMessage("Stopping: the frame under way finishes, no other begins.", false);
}

void NightWindow::setRunning(bool on) {
    start_->setEnabled(!on);
    cancel_->setEnabled(on);
    // The box comes back only for a folder's listing, not for loose files.
    watch_->setEnabled(!on && folder_);
    // prepare() has read the form by now, so a change made during the run would not reach it.
    form_->setEnabled(!on);
    findChild<QPushButton*>("ChooseFolder")->setEnabled(!on);
    findChild<QPushButton*>("ChooseFiles")->setEnabled(!on);
    if (!on) {
        timingTicks_->stop();
    } else {
        timingTicks_->start();
        player_->runStarted();
    }
}

void NightWindow::frameEnded(const std::string& file, const std::optional<FrameOutcome>& outcome,
                             const QImage& preview) {
    // Skipped, failed and composed frames all count, so the bar reaches its end whatever became of
    // them.
    ++framesEnded_;
    showProgress();
    frames_->frameEnded(file, outcome);
    if (!preview.isNull()) {
        player_->showPreview(preview);
    }
}

// Closes a run that was not a watch, with one of four messages: stopped, movie failed, movie made,
// or composed without a movie.
void NightWindow::runFinished(const NightOrder& order,
                              const std::optional<StepResult<MovieSummary>>& movie) {
    // This call is the worker's last act, so the join hardly waits. Without it the thread would
    // stay joinable, and assigning the next one to worker_ would end the program.
    worker_.join();
    setRunning(false);
    showProgress();
    frames_->runEnded();
    const bool stopped = stop_;
    std::vector<fs::path> movieFrames;
    // With no movie the list stays empty and setFrames() leaves the player disabled. Otherwise the
    // pictures follow the night's order, and frames without a result for the movie are passed
    // over.
    for (const std::string& file : movie ? order.files : std::vector<std::string>()) {
        const std::vector<std::string>* results = frames_->resultsOf(file);
        if (results == nullptr) {
            continue;
        }
        if (const std::optional<std::string> shown = movieResultOf(*results)) {
            movieFrames.push_back(resultFolder(file) / *shown);
        }
    }
    player_->setFrames(std::move(movieFrames));
    const QString done = QString("%1 of %2 frames ended in %3")
                             .arg(framesEnded_)
                             .arg(files_.size())
                             .arg(QString::fromStdString(minutesAndSeconds(elapsed_.elapsed())));
    // A cancel after the last frame began stops nothing: the movie is made all the same.
    if (stopped && !movie) {
        // The advice depends on the setting: with it ticked, starting again is enough; without it,
        // the user is told to tick it first.
        const bool skipping =
            qobject_cast<QCheckBox*>(&form_->control("--skip-existing"))->isChecked();
        const QString goOn = skipping ? "Start again to go on: frames whose results are up to "
                                        "date are skipped."
                                      : "Start again with \"Skip frames whose results are up to "
                                        "date\" to go on.";
        showMessage("Stopped: " + done + "; no movie made. " + goOn, false);
    } else if (movie && !*movie) {
        showMessage(done + "; the movie failed: " + QString::fromStdString(movie->failure().reason),
                    true);
    } else if (movie) {
        // Frames that tell one time are shown in an order their names chose: said, as compose
        // says it.
        QString ties;
        // Each group of frames that share a time adds a sentence with its own leading space, so
        // the message ends cleanly when there are none.
        for (const std::vector<std::string>& tied : order.order.sameTime) {
            std::vector<std::string> names;
            for (const std::string& file : tied) {
                names.push_back(fs::path(file).filename().string());
            }
            ties += " " + QString::fromStdString(sameTimeText(names)) + ".";
        }
        // Frames left out turn the message red, although the movie was made.
        showMessage(QString("%1; the movie has %2 frames, %3 left out.%4")
                        .arg(done)
                        .arg((*movie)->frames)
                        .arg((*movie)->leftOut)
                        .arg(ties),
                    (*movie)->leftOut > 0);
    } else {
        showMessage(done + ".", false);
    }
    emit runEnded();
}

void NightWindow::frameArrived(const std::string& file, const FrameFacts& facts) {
    // A watch may report a frame the listing has already. Adding a new one to files_ and to the
    // rows together keeps the two in step, and gives frameEnded() the row it looks up later.
    if (std::ranges::find(files_, file) == files_.end()) {
        files_.push_back(file);
        frames_->add(file, facts);
    }
    progress_->setRange(0, static_cast<int>(files_.size()));
    showProgress();
}

void NightWindow::movieGrew(const StepResult<MovieSummary>& made,
                            const std::vector<fs::path>& pictures) {
    // Kept for watchEnded(), which tells of the last movie made. After a failure the player keeps
    // the pictures of the one before.
    movie_ = made;
    if (!made) {
        showMessage("The movie failed: " + QString::fromStdString(made.failure().reason), true);
        return;
    }
    player_->setFrames(pictures);
    showMessage(QString("The movie has %1 frames so far, %2 left out.")
                    .arg(made->frames)
                    .arg(made->leftOut),
                made->leftOut > 0);
}

void NightWindow::watchEnded() {
    // Joined first, as in runFinished(), so that another run can be started.
    worker_.join();
    setRunning(false);
    showProgress();
    frames_->runEnded();
    const QString done = QString("Watch ended: %1 frames ended in %2")
                             .arg(framesEnded_)
                             .arg(QString::fromStdString(minutesAndSeconds(elapsed_.elapsed())));
    if (movie_ && *movie_) {
        showMessage(QString("%1; the movie has %2 frames, %3 left out.")
                        .arg(done)
                        .arg((*movie_)->frames)
                        .arg((*movie_)->leftOut),
                    (*movie_)->leftOut > 0);
    } else {
        // Here movie_ is either empty, which is plain news, or holds a failure, which is shown in
        // red.
        showMessage(done + ".", movie_.has_value());
    }
    emit runEnded();
}

void NightWindow::showProgress() {
    progress_->setValue(framesEnded_);
    const qint64 spent = elapsed_.elapsed();
    const int total = static_cast<int>(files_.size());
    std::string text = minutesAndSeconds(spent) + " elapsed";
    // A stopped run has nothing left to wait for.
    if (running() && framesEnded_ > 0 && framesEnded_ < total) {
        // The mean time of the frames ended, times the frames to come: 4 of 10 ended after 120000
        // ms gives 30000 x 6, "3:00" left. The check for at least one ended frame also keeps the
        // division from zero.
        text +=
            ", about " + minutesAndSeconds(spent / framesEnded_ * (total - framesEnded_)) + " left";
    }
    timing_->setText(QString::fromStdString(text));
}

void NightWindow::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    // One item that is not a local file refuses the whole drag. Whether the files are frames is
    // looked at when they are dropped.
    if (!running() && !urls.isEmpty() &&
        std::ranges::all_of(urls, [](const QUrl& url) { return url.isLocalFile(); })) {
        event->acceptProposedAction();
    }
}

void NightWindow::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        paths.push_back(url.toLocalFile().toStdString());
    }
    event->acceptProposedAction();
    // A single folder goes to takeFolder(), so it is remembered and can be watched. Several
    // folders, or a folder among files, go to takeFiles(), which takes the frames out of them.
    if (paths.size() == 1 && fs::is_directory(paths.front())) {
        takeFolder(paths.front());
    } else {
        takeFiles(paths);
    }
}

void NightWindow::closeEvent(QCloseEvent* event) {
    // Does not wait for the frame under way, so the window closes at once; the worker is joined
    // later, by its last post or by the destructor.
    cancel();
    player_->pause();
    QWidget::closeEvent(event);
}

}  // namespace pyrelume
