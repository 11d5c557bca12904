#pragma once

#include <QTreeWidget>
#include <atomic>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "night/frame_results.h"
#include "night/night_watch.h"
#include "pipeline/capture_steps.h"

namespace pyrelume {

// On Linux a thread's niceness is its own and passes to the threads it starts: the night's
// work, its helpers and encoder included, gives way to the window's thread.
void yieldToTheWindow();

// What the list shows of a frame before it is composed, read from the file alone.
struct FrameFacts {
    QString taken;
    QString size;
};
FrameFacts readFrameFacts(const std::string& file, const CaptureTimeSettings& times);

// The frames of a night, a row each: its name, when it was taken and its size (read on a thread
// of their own as the rows are listed), then what its composition made of it.
class NightFrameList : public QTreeWidget {
    Q_OBJECT
public:
    explicit NightFrameList(QWidget* parent);
    ~NightFrameList() override;

    // Lists the frames, reading local times that name no zone with `times`.
    void list(const std::vector<std::string>& files, const CaptureTimeSettings& times);
    // A row for a frame that came while the folder was watched, unless it is listed.
    void add(const std::string& file, const FrameFacts& facts);
    // A video's row tells it is being stacked.
    void stacking(const std::string& file);
    // Clears what a run told of each frame.
    void clearResults();
    // What the run made of a frame; nothing when its results were up to date and left alone.
    void frameEnded(const std::string& file, const std::optional<FrameOutcome>& outcome);
    void runEnded();
    // The names of a frame's results, as its run or its record told them.
    const std::vector<std::string>* resultsOf(const std::string& file) const;

signals:
    // Every listed frame's capture time and size are read and shown.
    void factsRead();
    // A frame's row was double-clicked, and the frame has results.
    void resultChosen(const std::string& file, const std::string& result);

private:
    void readFactsAside(const std::vector<std::string>& files, const CaptureTimeSettings& times);
    void stopReading();

    std::map<std::string, QTreeWidgetItem*> rows_;
    std::map<std::string, std::vector<std::string>> resultsOf_;
    // The listing whose facts are being read; a reader of an earlier one is no longer heard.
    int listing_ = 0;
    std::atomic<bool> stopReading_{false};
    std::thread reader_;
};

}  // namespace pyrelume
