/*
 * Shows a night's frames as rows of a tree and fills them in two stages: capture time and size
 * from a background reader started with each listing, then result and disk as a run reports each
 * frame. The reader touches no widget; it posts what it read to the list's own thread, where a
 * listing number weeds out posts from an earlier listing. Rows are found by the file's full path,
 * and the result names kept beside them serve both a double-click and the caller that gathers a
 * movie's pictures.
 */
#include "night_frame_list.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QHeaderView>
#include <QImageReader>
#include <algorithm>

#include "disk/circle_fit.h"
#include "image/fits_source.h"
#include "image/result_facts.h"
#include "image/tiff_source.h"
#include "night/video_frame.h"
#include "pipeline/intake_steps.h"

namespace pyrelume {
namespace {

// The disk's figures run long: last, where the row has room for them.
enum Column { kName, kTaken, kSize, kResult, kDisk, kColumnCount };

// "W x H" from the frame's header alone, or "" when it cannot be read.
QString frameSizeText(const std::string& file) {
    try {
        switch (frameFormatOf(file)) {
            case ImageFormat::Tiff: {
                const TiffDimensions size = readTiffDimensions(file);
                return QString("%1 x %2").arg(size.width).arg(size.height);
            }
            case ImageFormat::Fits: {
                // FITS keeps the width in NAXIS1 and the height in NAXIS2; unless both are found
                // the size stays blank.
                const std::map<std::string, std::string> axes =
                    readFitsKeywords(file, {"NAXIS1", "NAXIS2"});
                return axes.size() == 2
                           ? QString::fromStdString(axes.at("NAXIS1") + " x " + axes.at("NAXIS2"))
                           : QString();
            }
            default: {
                // QImageReader::size() asks for the size without decoding the picture, and gives
                // an invalid one when it cannot tell.
                const QSize size = QImageReader(QString::fromStdString(file)).size();
                return size.isValid() ? QString("%1 x %2").arg(size.width()).arg(size.height())
                                      : QString();
            }
        }
    } catch (const std::exception&) {
        return {};
    }
}

// A video's size and frame count, and the middle of its frames' times when it tells them.
FrameFacts videoFactsOf(const std::string& file) {
    const StepResult<VideoFacts> video = videoFacts(file);
    if (!video) {
        return {};
    }
    FrameFacts facts{
        .taken = {},
        .size =
            QString("%1 x %2, %3 frames").arg(video->width).arg(video->height).arg(video->frames)};
    if (const std::optional<TimePoint> middle = video->middle()) {
        facts.taken =
            QString::fromStdString(isoTimeText(*middle).substr(0, 19) + " UTC").replace('T', ' ');
    }
    return facts;
}

}  // namespace

// Runs on the list's reader thread and on the run's thread, so it touches no widget. A picture's
// size and time are read apart: a file that fails to tell one can still show the other.
FrameFacts readFrameFacts(const std::string& file, const CaptureTimeSettings& times) {
    if (isVideoFile(file)) {
        return videoFactsOf(file);
    }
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

// Takes the calling thread's id, not the process's, so it must be called from inside the thread
// that is to give way, before that thread starts helpers. The window's thread keeps its own
// priority.
void yieldToTheWindow() {
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
}

NightFrameList::NightFrameList(QWidget* parent) : QTreeWidget(parent) {
    setObjectName("Frames");
    setColumnCount(kColumnCount);
    setHeaderLabels({"Frame", "Taken (UTC)", "Size", "Result", "Disk"});
    setRootIsDecorated(false);
    // Spares the tree measuring each row, which counts on a night of many frames.
    setUniformRowHeights(true);
    setAlternatingRowColors(true);
    header()->setStretchLastSection(true);
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* row) {
        // The full path rides in the name cell's user data, since the visible text is the bare
        // file name and two folders may hold the same one.
        const std::string file = row->data(kName, Qt::UserRole).toString().toStdString();
        const std::vector<std::string>* results = resultsOf(file);
        if (results == nullptr || results->empty()) {
            return;
        }
        // The result a movie would show is preferred; a frame without one opens its first result,
        // which exists because the empty case has returned.
        const std::optional<std::string> shown = movieResultOf(*results);
        emit resultChosen(file, shown.value_or(results->front()));
    });
}

NightFrameList::~NightFrameList() {
    // A std::thread destroyed while joinable ends the program, and the reader posts to this
    // object, so it is joined first.
    stopReading();
}

void NightFrameList::list(const std::vector<std::string>& files, const CaptureTimeSettings& times) {
    // The old reader is joined before its rows go. Posts it left in the queue run later, when
    // readFactsAside() has raised listing_, and so they do nothing.
    stopReading();
    clear();
    rows_.clear();
    resultsOf_.clear();
    for (const std::string& file : files) {
        auto* row = new QTreeWidgetItem(this);
        row->setText(kName,
                     QString::fromStdString(std::filesystem::path(file).filename().string()));
        row->setData(kName, Qt::UserRole, QString::fromStdString(file));
        row->setToolTip(kName, QString::fromStdString(file));
        rows_.emplace(file, row);
    }
    resizeColumnToContents(kName);
    readFactsAside(files, times);
}

void NightFrameList::add(const std::string& file, const FrameFacts& facts) {
    if (rows_.contains(file)) {
        return;
    }
    auto* row = new QTreeWidgetItem(this);
    row->setText(kName, QString::fromStdString(std::filesystem::path(file).filename().string()));
    row->setData(kName, Qt::UserRole, QString::fromStdString(file));
    row->setToolTip(kName, QString::fromStdString(file));
    // The facts come with the call, so no reader is started and a listing still being read goes on
    // undisturbed.
    row->setText(kTaken, facts.taken);
    row->setText(kSize, facts.size);
    rows_.emplace(file, row);
    scrollToItem(row);
}

void NightFrameList::readFactsAside(const std::vector<std::string>& files,
                                    const CaptureTimeSettings& times) {
    // A long night of FITS frames takes seconds to read: the window lists the names at once
    // and fills in each frame's time and size as they come.
    const int listing = ++listing_;
    // Lowered only after list() has joined the earlier reader, which would otherwise miss its stop
    // and read on.
    stopReading_ = false;
    // The thread gets its own copies of the files and times, as the caller's may be gone before it
    // reads them.
    reader_ = std::thread([this, listing, times, files] {
        yieldToTheWindow();
        for (const std::string& file : files) {
            // Looked at between files, so a stop waits for the file being read and no longer.
            if (stopReading_) {
                return;
            }
            const FrameFacts facts = readFrameFacts(file, times);
            QMetaObject::invokeMethod(
                this,
                [this, listing, file, facts] {
                    // The same number means the rows are still those of this listing, so at()
                    // finds the file.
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
                // Posted after the last frame's facts and delivered in that order, so the columns
                // are fitted to complete texts. A reader stopped between files returns before
                // this, and factsRead is not emitted.
                if (listing == listing_) {
                    resizeColumnToContents(kTaken);
                    resizeColumnToContents(kSize);
                    emit factsRead();
                }
            },
            Qt::QueuedConnection);
    });
}

void NightFrameList::stopReading() {
    // Raised before the join, which would otherwise wait for the whole listing. With no reader to
    // join this does no more, so it can be called at any time from the list's thread.
    stopReading_ = true;
    if (reader_.joinable()) {
        reader_.join();
    }
}

void NightFrameList::stacking(const std::string& file) {
    if (const auto row = rows_.find(file); row != rows_.end()) {
        row->second->setText(kResult, "stacking");
    }
}

void NightFrameList::clearResults() {
    resultsOf_.clear();
    for (auto& [file, row] : rows_) {
        // Colours and tooltips go with the text, or a failed frame's red would stay on its next
        // result.
        for (const int column : {kDisk, kResult}) {
            row->setText(column, {});
            row->setToolTip(column, {});
            row->setForeground(column, {});
        }
    }
}

// Takes one of three ways: skipped, failed or composed. A failure adds nothing to resultsOf_, so
// the frame cannot be opened or played. The file must be listed already, as at() throws for an
// unknown one.
void NightFrameList::frameEnded(const std::string& file,
                                const std::optional<FrameOutcome>& outcome) {
    QTreeWidgetItem* row = rows_.at(file);
    if (!outcome) {
        row->setText(kResult, "up to date, skipped");
        // A skipped frame takes its result names from its record, so it still opens on a
        // double-click and keeps its place among the movie's pictures.
        if (const std::optional<FrameRecord> record = recordedResults(file)) {
            resultsOf_[file] = record->results;
            // The disk its record keeps, so that a skipped frame's row is not left blank.
            if (record->placement && record->placement->disk) {
                row->setText(kDisk,
                             QString::fromStdString(diskPanelCaption(*record->placement->disk)));
                row->setToolTip(kDisk, row->text(kDisk));
            }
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
}

void NightFrameList::runEnded() {
    resizeColumnToContents(kResult);
    resizeColumnToContents(kDisk);
}

// The pointer leads into resultsOf_ and holds until list() or clearResults() empties it. Null
// means that nothing was told of the frame, or that it failed.
const std::vector<std::string>* NightFrameList::resultsOf(const std::string& file) const {
    const auto found = resultsOf_.find(file);
    return found == resultsOf_.end() ? nullptr : &found->second;
}

}  // namespace pyrelume
