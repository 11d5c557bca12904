#include "night_window.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <stdexcept>

#include "annotate/annotation.h"
#include "colour/palette.h"
#include "colour/save_result.h"
#include "image/fits_source.h"
#include "image/result_facts.h"
#include "image/tiff_source.h"
#include "night/night_options.h"
#include "pipeline/intake_steps.h"
#include "pipeline/setting_declarations.h"
#include "sharpen/sharpen_text.h"
#include "shell/edit_text.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;
namespace decl = settings;

const std::string kSection = "Night";

// The disk's figures run long: last, where the row has room for them.
enum Column { kName, kTaken, kSize, kResult, kDisk, kColumnCount };

QStringList qtWords(const std::vector<std::string>& words) {
    QStringList list;
    for (const std::string& word : words) {
        list << QString::fromStdString(word);
    }
    return list;
}

QString qtPath(const fs::path& path) {
    return QString::fromStdString(path.string());
}

std::string minutesAndSeconds(qint64 milliseconds) {
    const qint64 seconds = milliseconds / 1000;
    return std::to_string(seconds / 60) + ":" + (seconds % 60 < 10 ? "0" : "") +
           std::to_string(seconds % 60);
}

// The frames the load reads (TIFF, PNG, FITS) among the files of a folder, by name.
std::vector<std::string> framesIn(const fs::path& folder) {
    std::vector<std::string> files;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (entry.is_regular_file() && isLoadableFrame(entry.path().string())) {
            files.push_back(entry.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// "W x H" from the frame's header alone, or "" when it cannot be read.
QString frameSizeText(const std::string& file) {
    try {
        switch (frameFormatOf(file)) {
            case ImageFormat::Tiff: {
                const TiffDimensions size = readTiffDimensions(file);
                return QString("%1 x %2").arg(size.width).arg(size.height);
            }
            case ImageFormat::Fits: {
                const std::map<std::string, std::string> axes =
                    readFitsKeywords(file, {"NAXIS1", "NAXIS2"});
                return axes.size() == 2
                           ? QString::fromStdString(axes.at("NAXIS1") + " x " + axes.at("NAXIS2"))
                           : QString();
            }
            default: {
                const QSize size = QImageReader(QString::fromStdString(file)).size();
                return size.isValid() ? QString("%1 x %2").arg(size.width()).arg(size.height())
                                      : QString();
            }
        }
    } catch (const std::exception&) {
        return {};
    }
}

// On Linux a thread's niceness is its own and passes to the threads it starts: the night's
// work, its helpers and encoder included, gives way to the window's thread.
void yieldToTheWindow() {
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
}

// What the list shows of a frame before it is composed, read from the file alone.
struct FrameFacts {
    QString taken;
    QString size;
};

FrameFacts readFrameFacts(const std::string& file, const CaptureTimeSettings& times) {
    FrameFacts facts{.taken = {}, .size = frameSizeText(file)};
    // Read on a thread of its own, where an error let through would end the program: a file
    // that cannot tell its time shows none.
    try {
        if (const StepResult<FrameMoment> moment = frameMoment(file, times)) {
            facts.taken = QString::fromStdString(utcText(*moment));
        }
    } catch (const std::exception&) {
    }
    return facts;
}

// What the main window stored, read as the window reads it, each value noted on the run's
// settings line so that a changed value makes a frame's results stale.
class StoredControls {
public:
    StoredControls(const SettingsFile& file, std::string& line) : file_(file), line_(line) {}

    std::string text(const SettingDeclaration& setting) {
        const std::string value =
            file_.readString(setting.storedSection, setting.storedKey, setting.windowDefault);
        line_ += " " + setting.storedKey + "=" + value;
        return value;
    }

    int number(const SettingDeclaration& setting) {
        const std::string value = text(setting);
        const std::optional<int> number = parseEditInteger(value);
        const bool inRange = number && (!setting.range || (*number >= setting.range->lowest &&
                                                           *number <= setting.range->highest));
        const bool listed =
            setting.numbers.empty() ||
            (number && std::ranges::find(setting.numbers, *number) != setting.numbers.end());
        const bool aWord = setting.words.empty() ||
                           (number && *number >= 0 && *number < std::ssize(setting.words));
        if (!inRange || !listed || !aWord) {
            throw std::runtime_error(file_.path().string() + " stores " + setting.storedKey + "=" +
                                     value + ", which the night cannot take.");
        }
        return *number;
    }

    // A number with a fraction, as the UTC offset is.
    double decimal(const SettingDeclaration& setting) {
        const std::string value = text(setting);
        const std::optional<double> number = parseEditNumber(value);
        if (!number || *number < setting.range->lowest || *number > setting.range->highest) {
            throw std::runtime_error(file_.path().string() + " stores " + setting.storedKey + "=" +
                                     value + ", which the night cannot take.");
        }
        return *number;
    }

    IntakeSettings intake() {
        IntakeSettings intake;
        intake.cameraDepth = number(decl::kCameraDepth);
        intake.background = number(decl::kBackground);
        // As compose takes the stored item, so that both make the same results from it.
        intake.intensity = static_cast<Intensity>(number(decl::kIntensity));
        intake.denoise = number(decl::kDenoise) != 0;
        return intake;
    }

    Observation observation() {
        return {.instrument = observationText(decl::kInstrument),
                .observer = observationText(decl::kObserver),
                .site = observationText(decl::kSite)};
    }

private:
    std::string observationText(const SettingDeclaration& setting) {
        const std::string value = text(setting);
        if (const std::string fault = observationTextFault(value); !fault.empty()) {
            throw std::runtime_error(file_.path().string() + " stores " + setting.storedKey + "=" +
                                     value + ", which " + fault);
        }
        return value;
    }

    const SettingsFile& file_;
    std::string& line_;
};

// The main window's UTC offset, for the times the list shows before a run; one the night cannot
// take shows them as if there were none, and the run says what is wrong with it.
double listedUtcOffset(const SettingsFile& file) {
    std::string unused;
    try {
        return StoredControls(file, unused).decimal(decl::kUtcOffset);
    } catch (const std::runtime_error&) {
        return 0;
    }
}

// A number typed in an edit, nothing when left empty; throws the reason it is refused.
std::optional<double> typedNumber(const QLineEdit& edit, const SettingDeclaration& setting,
                                  const std::string& caption) {
    const QString text = edit.text().trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    bool ok = false;
    const double value = text.toDouble(&ok);
    const NumberRange& range = *setting.range;
    if (!ok || value < range.lowest || value > range.highest ||
        (range.whole && value != static_cast<int>(value))) {
        throw std::runtime_error(caption + " takes " +
                                 (range.whole ? "a whole number" : "a number") + " from " +
                                 QString::number(range.lowest).toStdString() + " to " +
                                 QString::number(range.highest).toStdString() +
                                 ", or nothing; not \"" + text.toStdString() + "\".");
    }
    return value;
}

// A setting's control as the settings file keeps it: a choice's index, as the main window keeps
// its radio groups, 1 or 0, or the text.
std::string storedValue(const QWidget& control) {
    if (const auto* combo = qobject_cast<const QComboBox*>(&control)) {
        return std::to_string(combo->currentIndex());
    }
    if (const auto* box = qobject_cast<const QCheckBox*>(&control)) {
        return box->isChecked() ? "1" : "0";
    }
    if (const auto* spin = qobject_cast<const QDoubleSpinBox*>(&control)) {
        return QString::number(spin->value()).toStdString();
    }
    return qobject_cast<const QLineEdit*>(&control)->text().trimmed().toStdString();
}

// A result as the preview shows it: read and brought down to the preview's largest side on the
// run's thread, so the window's thread only puts it up.
QImage previewOf(const fs::path& picture) {
    constexpr int kPreviewSide = 720;
    const QImage image(qtPath(picture));
    return image.width() > kPreviewSide || image.height() > kPreviewSide
               ? image.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio,
                              Qt::SmoothTransformation)
               : image;
}

}  // namespace

NightDesktop systemDesktop() {
    return {
        .chooseFolder = [](QWidget* parent) -> std::optional<fs::path> {
            const QString folder = QFileDialog::getExistingDirectory(parent, "Frames of the night");
            return folder.isEmpty() ? std::nullopt : std::optional(fs::path(folder.toStdString()));
        },
        .chooseFiles =
            [](QWidget* parent) {
                std::vector<std::string> files;
                for (const QString& file : QFileDialog::getOpenFileNames(
                         parent, "Frames of the night", {},
                         "Frames (*.tif *.TIF *.png *.PNG *.fit *.FIT *.fits *.FITS)")) {
                    files.push_back(file.toStdString());
                }
                return files;
            },
        .open =
            [](const fs::path& path) {
                QDesktopServices::openUrl(QUrl::fromLocalFile(qtPath(path)));
            },
    };
}

// Hands the run's news from its thread to the window's, where the widgets live.
class NightWindow::Progress : public NightProgress {
public:
    explicit Progress(NightWindow& window) : window_(window) {}

    void frameComposed(const std::string& file, const FrameOutcome& outcome) override {
        const std::optional<std::string> shown = movieResultOf(outcome.results);
        const QImage preview = shown ? previewOf(resultFolder(file) / *shown) : QImage();
        post([file, outcome, preview](NightWindow& window) {
            window.frameEnded(file, outcome, preview);
        });
    }
    void frameSkipped(const std::string& file) override {
        post([file](NightWindow& window) { window.frameEnded(file, std::nullopt, {}); });
    }
    void leftOutOfMovie(const std::string& file, const std::string& reason) override {
        post([file, reason](NightWindow& window) {
            window.showMessage(QString::fromStdString(fs::path(file).filename().string() +
                                                      " is left out of the movie: " + reason),
                               true);
        });
    }
    template <typename Work>
    void post(Work work) {
        NightWindow* window = &window_;
        QMetaObject::invokeMethod(
            window, [window, work] { work(*window); }, Qt::QueuedConnection);
    }

private:
    NightWindow& window_;
};

NightWindow::NightWindow(const ProgramFolders& folders, NightDesktop desktop, QWidget* parent)
    : QWidget(parent, Qt::Window),
      folders_(folders),
      settingsFile_(folders.settingsFile()),
      desktop_(std::move(desktop)) {
    setObjectName("NightWindow");
    setWindowTitle("Night");
    setAcceptDrops(true);

    auto* chooseFolder = new QPushButton("Folder...", this);
    chooseFolder->setObjectName("ChooseFolder");
    connect(chooseFolder, &QPushButton::clicked, this, [this] {
        if (const std::optional<fs::path> folder = desktop_.chooseFolder(this)) {
            takeFolder(*folder);
        }
    });
    auto* chooseFiles = new QPushButton("Files...", this);
    chooseFiles->setObjectName("ChooseFiles");
    connect(chooseFiles, &QPushButton::clicked, this, [this] {
        if (std::vector<std::string> files = desktop_.chooseFiles(this); !files.empty()) {
            takeFiles(files);
        }
    });
    auto* dropHint = new QLabel("or drop frames or a folder here", this);

    frames_ = new QTreeWidget(this);
    frames_->setObjectName("Frames");
    frames_->setColumnCount(kColumnCount);
    frames_->setHeaderLabels({"Frame", "Taken (UTC)", "Size", "Result", "Disk"});
    frames_->setRootIsDecorated(false);
    frames_->setUniformRowHeights(true);
    frames_->setAlternatingRowColors(true);
    frames_->header()->setStretchLastSection(true);
    connect(frames_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* row) {
        const std::string file = row->data(kName, Qt::UserRole).toString().toStdString();
        const auto results = resultsOf_.find(file);
        if (results == resultsOf_.end() || results->second.empty()) {
            return;
        }
        const std::optional<std::string> shown = movieResultOf(results->second);
        desktop_.open(resultFolder(file) / shown.value_or(results->second.front()));
    });

    start_ = new QPushButton("Start", this);
    start_->setObjectName("Start");
    start_->setDefault(true);
    connect(start_, &QPushButton::clicked, this, [this] { start(); });
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("Cancel");
    cancel_->setEnabled(false);
    connect(cancel_, &QPushButton::clicked, this, [this] { cancel(); });
    openFolder_ = new QPushButton("Open Folder", this);
    openFolder_->setObjectName("OpenFolder");
    connect(openFolder_, &QPushButton::clicked, this, [this] {
        if (!files_.empty()) {
            desktop_.open(resultsFolder());
        }
    });
    progress_ = new QProgressBar(this);
    progress_->setObjectName("Progress");
    progress_->setFormat("%v of %m frames");
    progress_->setRange(0, 1);
    progress_->setValue(0);
    timing_ = new QLabel(this);
    timing_->setObjectName("Timing");
    // The elapsed time goes on between frames, however long one takes.
    timingTicks_ = new QTimer(this);
    timingTicks_->setInterval(1000);
    connect(timingTicks_, &QTimer::timeout, this, [this] { showProgress(); });
    message_ = new QLabel(this);
    message_->setObjectName("Message");
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Room for two lines, so that a longer message does not push the buttons about.
    message_->setMinimumHeight(2 * message_->fontMetrics().lineSpacing());
    message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* sources = new QHBoxLayout;
    sources->addWidget(chooseFolder);
    sources->addWidget(chooseFiles);
    sources->addWidget(dropHint, 1);

    auto* run = new QHBoxLayout;
    run->addWidget(start_);
    run->addWidget(cancel_);
    run->addWidget(progress_, 1);
    run->addWidget(timing_);
    run->addWidget(openFolder_);

    auto* left = new QVBoxLayout;
    left->addLayout(sources);
    left->addWidget(frames_, 1);
    left->addLayout(run);
    left->addWidget(message_);

    auto* right = new QVBoxLayout;
    right->addWidget(buildChoices());
    right->addWidget(buildPlayer(), 1);

    auto* whole = new QHBoxLayout(this);
    whole->addLayout(left, 3);
    whole->addLayout(right, 2);
    // Roomy, yet within a small screen's room beside its title bar and panel.
    const QSize roomy(1200, 700);
    const QSize room = screen() ? screen()->availableGeometry().size() * 9 / 10 : roomy;
    resize(roomy.boundedTo(room));

    if (const std::string folder = settingsFile_.readString(kSection, "Folder", "");
        !folder.empty() && fs::is_directory(folder)) {
        takeFolder(folder);
    }
}

NightWindow::~NightWindow() {
    stopReadingFacts();
    stop_ = true;
    if (worker_.joinable()) {
        worker_.join();
    }
}

QWidget* NightWindow::buildChoices() {
    auto* box = new QGroupBox("Settings", this);
    auto* form = new QFormLayout(box);
    const auto stored = [this](const char* key, int fallback) {
        return settingsFile_.readInteger(kSection, key, fallback);
    };
    // Those the main window has come from its stored choice until the night stores its own.
    const auto mainWindows = [this](const SettingDeclaration& setting) {
        return settingsFile_.readInteger(setting.storedSection, setting.storedKey,
                                         std::stoi(setting.windowDefault));
    };
    const auto choice = [&](const char* key, const std::vector<std::string>& words, int fallback) {
        auto* combo = new QComboBox(box);
        combo->setObjectName(key);
        combo->addItems(qtWords(words));
        combo->setCurrentIndex(std::clamp(stored(key, fallback), 0, combo->count() - 1));
        return combo;
    };
    const auto check = [&](const char* key, const QString& caption, bool fallback) {
        auto* check = new QCheckBox(caption, box);
        check->setObjectName(key);
        check->setChecked(stored(key, fallback) != 0);
        return check;
    };
    const auto edit = [&](const char* key, const QString& placeholder,
                          const std::string& fallback = {}) {
        auto* edit = new QLineEdit(
            QString::fromStdString(settingsFile_.readString(kSection, key, fallback)), box);
        edit->setObjectName(key);
        edit->setPlaceholderText(placeholder);
        return edit;
    };
    const auto number = [&](const char* key, const SettingDeclaration& setting,
                            const std::string& fallback) {
        auto* spin = new QDoubleSpinBox(box);
        spin->setObjectName(key);
        spin->setRange(setting.range->lowest, setting.range->highest);
        spin->setDecimals(1);
        spin->setValue(
            QString::fromStdString(settingsFile_.readString(kSection, key, fallback)).toDouble());
        return spin;
    };
    // Controls on one line, each after its caption when it has one.
    const auto row = [box](std::initializer_list<std::pair<const char*, QWidget*>> controls) {
        auto* line = new QHBoxLayout;
        for (const auto& [caption, control] : controls) {
            if (*caption) {
                line->addWidget(new QLabel(caption, box));
            }
            line->addWidget(control, 1);
        }
        return line;
    };

    composite_ = choice("Composite", decl::kComposite.words, mainWindows(decl::kComposite));
    format_ = choice("Format", resultFormatWords(), mainWindows(decl::kSaveAs));
    depth_ = choice("Depth", {"8 bits", "16 bits", "32-bit floats"}, 0);
    colouring_ = choice("Colouring", colouredViewsWords(), 0);
    palette_ = choice("Palette", decl::kPalette.words, mainWindows(decl::kPalette));
    sharpen_ = check("Sharpen", "Sharpen", mainWindows(decl::kSharpen) != 0);
    const auto mainWindowsText = [this](const SettingDeclaration& setting) {
        return settingsFile_.readString(setting.storedSection, setting.storedKey,
                                        setting.windowDefault);
    };
    lucyRichardson_ = edit("LucyRichardson", "sigma[:iterations], e.g. 2:50",
                           mainWindowsText(decl::kLucyRichardson));
    unsharpMasks_ = edit("UnsharpMasks", "none; e.g. 2:0.5", mainWindowsText(decl::kUnsharpMasks));
    lucyRichardson_->setToolTip(QString::fromStdString(decl::kLucyRichardson.help));
    unsharpMasks_->setToolTip(QString::fromStdString(decl::kUnsharpMasks.help));
    northUp_ = check("NorthUp", "North up", false);
    const SettingDeclaration& angle = decl::kCameraAngle;
    cameraAngle_ =
        number("CameraAngle", angle,
               settingsFile_.readString(angle.storedSection, angle.storedKey, angle.defaultValue));
    cameraAngle_->setSuffix(" deg");
    flip_ = choice("Flip", decl::kFlip.words, 0);
    crop_ = edit("Crop", "disk radii, 1.3");
    size_ = edit("Size", "px, frame's own");
    annotate_ = check("Annotate", "Annotate time, north, scale", false);
    movie_ = edit("Movie", "none; e.g. night.mp4, .webm, .gif");
    fps_ = number("Fps", decl::kFps, decl::kFps.defaultValue);
    fps_->setSuffix(" fps");
    skipExisting_ = check("SkipExisting", "Skip frames whose results are up to date", false);

    form->addRow("Composite", composite_);
    form->addRow("Results", row({{"", format_}, {"", depth_}}));
    form->addRow("Colouring", row({{"", colouring_}, {"palette", palette_}}));
    form->addRow("Sharpening",
                 row({{"", sharpen_}, {"R-L", lucyRichardson_}, {"USM", unsharpMasks_}}));
    form->addRow("Orientation", row({{"", northUp_}, {"camera", cameraAngle_}, {"flip", flip_}}));
    form->addRow("Crop", row({{"", crop_}, {"size", size_}}));
    form->addRow("", annotate_);
    form->addRow("Movie", row({{"", movie_}, {"", fps_}}));
    form->addRow("", skipExisting_);
    choices_ = {composite_,      format_,       depth_,   colouring_,   palette_,     sharpen_,
                lucyRichardson_, unsharpMasks_, northUp_, cameraAngle_, flip_,        crop_,
                size_,           annotate_,     movie_,   fps_,         skipExisting_};
    for (QWidget* control : choices_) {
        storeWhenChanged(control);
    }
    return box;
}

QWidget* NightWindow::buildPlayer() {
    auto* box = new QGroupBox("Last frame, then the movie", this);
    preview_ = new QLabel(box);
    preview_->setObjectName("Preview");
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setMinimumSize(160, 120);
    preview_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    play_ = new QPushButton("Play", box);
    play_->setObjectName("Play");
    play_->setEnabled(false);
    movieSlider_ = new QSlider(Qt::Horizontal, box);
    movieSlider_->setObjectName("MovieSlider");
    movieSlider_->setEnabled(false);
    playTimer_ = new QTimer(this);
    connect(movieSlider_, &QSlider::valueChanged, this,
            [this](int index) { showMovieFrame(index); });
    connect(playTimer_, &QTimer::timeout, this, [this] {
        movieSlider_->setValue((movieSlider_->value() + 1) % static_cast<int>(movieFrames_.size()));
    });
    connect(play_, &QPushButton::clicked, this, [this] {
        if (playTimer_->isActive()) {
            playTimer_->stop();
            play_->setText("Play");
            return;
        }
        playTimer_->start(static_cast<int>(1000 / fps_->value()));
        play_->setText("Pause");
    });
    auto* controls = new QHBoxLayout;
    controls->addWidget(play_);
    controls->addWidget(movieSlider_, 1);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(preview_, 1);
    layout->addLayout(controls);
    return box;
}

QString NightWindow::message() const {
    return message_->text();
}

void NightWindow::showMessage(const QString& text, bool isError) {
    message_->setStyleSheet(isError ? "color: #a00000;" : "");
    message_->setText(text);
}

void NightWindow::takeFolder(const fs::path& folder) {
    if (running()) {
        return;
    }
    std::vector<std::string> files = framesIn(folder);
    if (files.empty()) {
        showMessage(
            "No frames in " + qtPath(folder) + ": the night takes TIFF, PNG and FITS frames.",
            true);
        return;
    }
    store("Folder", folder.string());
    listFrames(std::move(files));
}

void NightWindow::takeFiles(const std::vector<std::string>& files) {
    if (running()) {
        return;
    }
    std::vector<std::string> frames;
    for (const std::string& file : files) {
        if (fs::is_directory(file)) {
            const std::vector<std::string> inside = framesIn(file);
            frames.insert(frames.end(), inside.begin(), inside.end());
        } else if (isLoadableFrame(file)) {
            frames.push_back(file);
        }
    }
    if (frames.empty()) {
        showMessage("None of these is a frame: the night takes TIFF, PNG and FITS frames.", true);
        return;
    }
    listFrames(std::move(frames));
}

void NightWindow::listFrames(std::vector<std::string> files) {
    stopReadingFacts();
    files_ = std::move(files);
    frames_->clear();
    rows_.clear();
    resultsOf_.clear();
    const CaptureTimeSettings listed{.utcOffsetHours = listedUtcOffset(settingsFile_)};
    for (const std::string& file : files_) {
        auto* row = new QTreeWidgetItem(frames_);
        row->setText(kName, QString::fromStdString(fs::path(file).filename().string()));
        row->setData(kName, Qt::UserRole, QString::fromStdString(file));
        row->setToolTip(kName, QString::fromStdString(file));
        rows_.emplace(file, row);
    }
    frames_->resizeColumnToContents(kName);
    readFactsAside(listed);
    progress_->setRange(0, static_cast<int>(files_.size()));
    progress_->setValue(0);
    timing_->clear();
    showMessage(QString("%1 frames").arg(files_.size()), false);
}

void NightWindow::readFactsAside(const CaptureTimeSettings& times) {
    // A long night of FITS frames takes seconds to read: the window lists the names at once
    // and fills in each frame's time and size as they come.
    const int listing = ++listing_;
    stopReading_ = false;
    factReader_ = std::thread([this, listing, times, files = files_] {
        yieldToTheWindow();
        for (const std::string& file : files) {
            if (stopReading_) {
                return;
            }
            const FrameFacts facts = readFrameFacts(file, times);
            QMetaObject::invokeMethod(
                this,
                [this, listing, file, facts] {
                    if (listing == listing_) {
                        QTreeWidgetItem* row = rows_.at(file);
                        row->setText(kTaken, facts.taken);
                        row->setText(kSize, facts.size);
                    }
                },
                Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(
            this,
            [this, listing] {
                if (listing == listing_) {
                    frames_->resizeColumnToContents(kTaken);
                    frames_->resizeColumnToContents(kSize);
                    emit frameFactsRead();
                }
            },
            Qt::QueuedConnection);
    });
}

void NightWindow::stopReadingFacts() {
    stopReading_ = true;
    if (factReader_.joinable()) {
        factReader_.join();
    }
}

fs::path NightWindow::resultsFolder() const {
    return resultFolder(files_.front());
}

NightWindow::PreparedNight NightWindow::prepareNight() {
    if (files_.empty()) {
        throw std::runtime_error(
            "No frames yet: choose a folder or files, or drop them here (TIFF, PNG, FITS).");
    }
    // As compose does, before any frame's work is spent on results that cannot be written or
    // that one frame's results would overwrite another's.
    if (const std::optional<std::string> clash = sameResultNames(files_, "process")) {
        throw std::runtime_error("Not started: " + *clash + ".");
    }
    if (const std::optional<std::string> problem = resultFoldersProblem(files_)) {
        throw std::runtime_error("Not started: " + *problem + ".");
    }
    PreparedNight night;
    NightSettings& settings = night.settings;
    FrameSettings& frame = settings.frame;
    std::string line = "night window";
    StoredControls stored(settingsFile_, line);
    frame.intake = stored.intake();
    if (sharpen_->isChecked()) {
        try {
            if (const std::string lr = lucyRichardson_->text().trimmed().toStdString();
                !lr.empty()) {
                frame.intake.sharpening.lucyRichardson = parseLucyRichardson(lr);
            }
            frame.intake.sharpening.unsharpMasks =
                parseUnsharpMasks(unsharpMasks_->text().trimmed().toStdString());
        } catch (const SharpenValueError& error) {
            throw std::runtime_error("Sharpening: " + std::string(error.what()));
        }
    }
    frame.output.observation = stored.observation();
    frame.capture.utcOffsetHours = stored.decimal(decl::kUtcOffset);

    frame.composite.kind = static_cast<CompositeKind>(composite_->currentIndex());
    const int format = format_->currentIndex();
    const int depth = std::array{8, 16, 32}.at(static_cast<std::size_t>(depth_->currentIndex()));
    const std::string formatWord = format_->currentText().toStdString();
    if (depth > 8 && !fullDepthFormatOfItem(format, samplesOfDepth(depth))) {
        throw std::runtime_error(std::to_string(depth) + "-bit results are written as " +
                                 namesOfFormatsWriting(samplesOfDepth(depth)) + ", not " +
                                 formatWord + ".");
    }
    if (depth == 8 && !isSaveAsItem(format)) {
        throw std::runtime_error(formatWord + " results are full-depth: choose more bits.");
    }
    setResultFormat(frame.output, format, depth);
    frame.colour.views = static_cast<ColouredViews>(colouring_->currentIndex());
    frame.colour.palette = static_cast<PaletteStrip>(palette_->currentIndex());

    OrientationSettings& orientation = frame.orientation;
    orientation.northUp = northUp_->isChecked();
    orientation.cameraAngle = cameraAngle_->value();
    orientation.flip = static_cast<Flip>(flip_->currentIndex());
    orientation.cropRadii = typedNumber(*crop_, decl::kCrop, "Crop");
    if (const std::optional<double> size = typedNumber(*size_, decl::kSize, "Size")) {
        orientation.size = static_cast<int>(*size);
    }
    frame.output.annotate = annotate_->isChecked();
    if (frame.output.annotate && !fs::exists(defaultFontFile())) {
        throw std::runtime_error("Annotating needs the font " + defaultFontFile().string() +
                                 " (Debian's fonts-dejavu-core).");
    }

    if (frame.colour.views != ColouredViews::None) {
        const std::string strip = paletteFileName(frame.colour.palette);
        try {
            night.palette = readPaletteStrip(folders_.asset(strip).string());
        } catch (const std::exception& error) {
            throw std::runtime_error("Colouring needs the palette strip " + strip + ": " +
                                     error.what());
        }
    }
    if (const std::string movie = movie_->text().trimmed().toStdString(); !movie.empty()) {
        // A bare name goes beside the results, where "Open Folder" shows it.
        settings.animation.movie =
            fs::path(movie).is_absolute() ? fs::path(movie) : resultsFolder() / movie;
        settings.animation.fps = fps_->value();
        // The movie's check asks for its folder; one made only for it goes again when refused.
        const fs::path folder = settings.animation.movie.parent_path();
        const bool madeFolder = fs::create_directories(folder);
        if (const StepResult<Done> writable = checkMovie(settings.animation); !writable) {
            if (madeFolder) {
                std::error_code ignored;
                fs::remove(folder, ignored);
            }
            throw std::runtime_error("The movie " + settings.animation.movie.string() + ": " +
                                     writable.failure().reason);
        }
        fitFramesToMovie(frame, settings.animation);
    }
    settings.skipExisting = skipExisting_->isChecked();

    for (const QWidget* control : choices_) {
        // Whether a frame is skipped changes nothing in its results.
        if (control != skipExisting_) {
            line += " " + control->objectName().toStdString() + "=" + storedValue(*control);
        }
    }

    settings.recordKey = nightRecordKey(line, frame, night.palette);

    return night;
}

void NightWindow::store(const std::string& key, const std::string& value) {
    try {
        settingsFile_.writeString(kSection, key, value);
    } catch (const std::exception& error) {
        showMessage(QString::fromStdString(error.what()), true);
    }
}

void NightWindow::storeWhenChanged(QWidget* control) {
    // As the main window's controls do: each value is written as it changes, so that a run
    // starts without writing, and a choice outlives a run that was refused.
    const auto changed = [this, control] {
        store(control->objectName().toStdString(), storedValue(*control));
    };
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        connect(combo, &QComboBox::currentIndexChanged, this, changed);
    } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
        connect(box, &QCheckBox::toggled, this, changed);
    } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(control)) {
        connect(spin, &QDoubleSpinBox::valueChanged, this, changed);
    } else {
        connect(qobject_cast<QLineEdit*>(control), &QLineEdit::textChanged, this, changed);
    }
}

bool NightWindow::start() {
    if (running()) {
        return false;
    }
    PreparedNight night;
    try {
        night = prepareNight();
    } catch (const std::exception& error) {
        showMessage(QString::fromStdString(error.what()), true);
        return false;
    }
    resultsOf_.clear();
    movieFrames_.clear();
    for (auto& [file, row] : rows_) {
        for (const int column : {kDisk, kResult}) {
            row->setText(column, {});
            row->setToolTip(column, {});
            row->setForeground(column, {});
        }
    }
    framesEnded_ = 0;
    progress_->setRange(0, static_cast<int>(files_.size()));
    progress_->setValue(0);
    elapsed_.start();
    showProgress();
    showMessage(night.settings.animates()
                    ? "Composing, then the movie " +
                          QString::fromStdString(night.settings.animation.movie.filename().string())
                    : "Composing",
                false);
    setRunning(true);
    stop_ = false;
    worker_ = std::thread([this, files = files_, night = std::move(night)] {
        yieldToTheWindow();
        Progress progress(*this);
        // Reading every frame's time takes a while on a long night: done here, not in the window.
        const std::vector<std::string> order =
            night.settings.animates() ? inNightOrder(files, night.settings.frame.capture).files
                                      : files;
        std::optional<StepResult<MovieSummary>> movie;
        try {
            movie = runNight(order, night.settings, night.palette, progress, stop_);
        } catch (const std::exception& error) {
            movie = StepFailure{FailureKind::Unwritable, error.what()};
        }
        progress.post([order, movie](NightWindow& window) { window.runFinished(order, movie); });
    });
    return true;
}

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
    for (QWidget* control : choices_) {
        control->setEnabled(!on);
    }
    findChild<QPushButton*>("ChooseFolder")->setEnabled(!on);
    findChild<QPushButton*>("ChooseFiles")->setEnabled(!on);
    if (!on) {
        timingTicks_->stop();
    } else {
        timingTicks_->start();
        playTimer_->stop();
        play_->setText("Play");
        play_->setEnabled(false);
        movieSlider_->setEnabled(false);
    }
}

void NightWindow::frameEnded(const std::string& file, const std::optional<FrameOutcome>& outcome,
                             const QImage& preview) {
    ++framesEnded_;
    showProgress();
    QTreeWidgetItem* row = rows_.at(file);
    if (!outcome) {
        row->setText(kResult, "up to date, skipped");
        if (const std::optional<FrameRecord> record = recordedResults(file)) {
            resultsOf_[file] = record->results;
        }
        return;
    }
    if (outcome->failure) {
        row->setText(kResult, "failed: " + QString::fromStdString(*outcome->failure));
        row->setToolTip(kResult, row->text(kResult));
        row->setForeground(kResult, QColor(160, 0, 0));
        return;
    }
    row->setText(kDisk, QString::fromStdString(outcome->disk));
    row->setToolTip(kDisk, row->text(kDisk));
    std::string results;
    for (const std::string& name : outcome->results) {
        results += (results.empty() ? "" : "\n") + name;
    }
    row->setToolTip(kResult, QString::fromStdString(results));
    if (outcome->warning.empty()) {
        row->setText(kResult, QString("%1 results").arg(outcome->results.size()));
    } else {
        row->setText(kResult, "warning: " + QString::fromStdString(outcome->warning));
        row->setForeground(kResult, QColor(170, 90, 0));
    }
    resultsOf_[file] = outcome->results;
    if (!preview.isNull()) {
        showPreview(preview);
    }
}

void NightWindow::runFinished(const std::vector<std::string>& order,
                              const std::optional<StepResult<MovieSummary>>& movie) {
    worker_.join();
    setRunning(false);
    showProgress();
    frames_->resizeColumnToContents(kResult);
    frames_->resizeColumnToContents(kDisk);
    const bool stopped = stop_;
    for (const std::string& file : movie ? order : std::vector<std::string>()) {
        const auto results = resultsOf_.find(file);
        if (results == resultsOf_.end()) {
            continue;
        }
        if (const std::optional<std::string> shown = movieResultOf(results->second)) {
            movieFrames_.push_back(resultFolder(file) / *shown);
        }
    }
    const QString done = QString("%1 of %2 frames ended in %3")
                             .arg(framesEnded_)
                             .arg(files_.size())
                             .arg(QString::fromStdString(minutesAndSeconds(elapsed_.elapsed())));
    if (stopped) {
        const QString goOn = skipExisting_->isChecked()
                                 ? "Start again to go on: frames whose results are up to date "
                                   "are skipped."
                                 : "Start again with \"Skip frames whose results are up to "
                                   "date\" to go on.";
        showMessage("Stopped: " + done + "; no movie made. " + goOn, false);
    } else if (movie && !*movie) {
        showMessage(done + "; the movie failed: " + QString::fromStdString(movie->failure().reason),
                    true);
    } else if (movie) {
        showMessage(QString("%1; the movie has %2 frames, %3 left out.")
                        .arg(done)
                        .arg((*movie)->frames)
                        .arg((*movie)->leftOut),
                    (*movie)->leftOut > 0);
    } else {
        showMessage(done + ".", false);
    }
    if (!movieFrames_.empty()) {
        // At the movie's end, which the preview shows already.
        const QSignalBlocker quiet(movieSlider_);
        movieSlider_->setRange(0, static_cast<int>(movieFrames_.size()) - 1);
        movieSlider_->setValue(movieSlider_->maximum());
        movieSlider_->setEnabled(true);
        play_->setEnabled(true);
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
        text +=
            ", about " + minutesAndSeconds(spent / framesEnded_ * (total - framesEnded_)) + " left";
    }
    timing_->setText(QString::fromStdString(text));
}

void NightWindow::showPreview(const QImage& image) {
    // In the screen's own pixels, so that a scaled desktop shows it sharp.
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap = QPixmap::fromImage(
        image.scaled(preview_->size() * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    preview_->setPixmap(pixmap);
}

void NightWindow::showMovieFrame(int index) {
    if (index >= 0 && index < static_cast<int>(movieFrames_.size())) {
        showPreview(previewOf(movieFrames_[static_cast<std::size_t>(index)]));
    }
}

void NightWindow::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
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
    if (paths.size() == 1 && fs::is_directory(paths.front())) {
        takeFolder(paths.front());
    } else {
        takeFiles(paths);
    }
}

void NightWindow::closeEvent(QCloseEvent* event) {
    cancel();
    playTimer_->stop();
    QWidget::closeEvent(event);
}

}  // namespace pyrelume
