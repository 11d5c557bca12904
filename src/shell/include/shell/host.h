#pragma once

#include <optional>
#include <string>
#include <utility>

namespace pyrelume {

enum class View { Left, Right };

enum class Answer { Yes, No, Cancel };

struct OpenFileRequest {
    std::string initialDir;
    // Pairs of description and patterns separated by '|', as
    // "PNG Files (*.png)|*.png|All Files (*.*)|*.*"; patterns within a pair are separated by ';'.
    std::string filter;
    int filterIndex = 1;  // counted from 1
};

struct FolderRequest {
    std::string root;  // the folder the user may pick or pick below; "" for anywhere
    std::string instruction;
};

// How far a long piece of a command's work has got: `done` of `total` units of `what`.
struct WorkProgress {
    std::string what;
    int done = 0;
    int total = 0;
    // Whether the person may stop it: only work that changes nothing until it ends.
    bool cancellable = false;
};

enum class WorkAnswer { GoOn, Cancel };

// Everything the window asks of the desktop around it: dialogs, message
// boxes, repaints, restarting. The desktop program answers with real
// dialogs, the session-script runner and the tests from queued answers.
class Host {
public:
    virtual ~Host() = default;

    virtual void showMessage(const std::string& text) = 0;
    // The message box of a command that stopped without doing its work: no image, a value or
    // file it cannot take, nothing chosen. People see it as any other message; a batch counts
    // it as a failure of the frame, whatever its words.
    virtual void refuse(const std::string& text) { showMessage(text); }
    // A Yes/No box; Cancel when it was closed without either.
    virtual Answer confirm(const std::string& text) = 0;
    // The general error box: an error no handler caught.
    virtual void showError(const std::string& text) = 0;
    // The chosen file, "" when the dialog handed back no name, nothing when cancelled.
    virtual std::optional<std::string> chooseFile(const OpenFileRequest& request) = 0;
    // The chosen folder; nothing when cancelled.
    virtual std::optional<std::string> chooseFolder(const FolderRequest& request) = 0;
    // Shows the folder in the desktop's file manager.
    virtual void openFolder(const std::string& path) = 0;
    // Both views show their bitmaps from the top-left corner, scrolled to the origin,
    // with scroll ranges of width x height.
    virtual void setupViews(int width, int height) = 0;
    // The bitmap of a view changed; show it now, also in the middle of a long command.
    virtual void repaint(View view) = 0;
    // The client size of the viewer, which its image view fills: where "FIT" scales to.
    virtual int viewerWidth() = 0;
    virtual int viewerHeight() = 0;
    // Shows the viewer window with its new picture, in front.
    virtual void showViewer() = 0;
    // Shows how far long work has got, lets the window repaint meanwhile, and tells whether
    // the person asked to stop it (only ever for cancellable work). Called between units of
    // the work, from the command's own thread; no event of the window's own controls reaches
    // a handler before the command ends.
    virtual WorkAnswer progress(const WorkProgress& progress) = 0;
    // The long work reported through progress() ended, however it ended.
    virtual void workEnded() = 0;
    // Lets the window be seen before going on.
    virtual void pause(int milliseconds) = 0;
    // Starts a fresh copy of the program; the current window goes.
    virtual void restart() = 0;
};

// One long piece of a command's work as the host shows it; it ends with the scope, however
// the scope is left.
class ReportedWork {
public:
    ReportedWork(Host& host, std::string what, bool cancellable)
        : host_(host), what_(std::move(what)), cancellable_(cancellable) {}
    ~ReportedWork() { host_.workEnded(); }
    ReportedWork(const ReportedWork&) = delete;
    ReportedWork& operator=(const ReportedWork&) = delete;

    // Tells how far the work has got; false when the person asked to stop it.
    bool goOn(int done, int total) {
        return host_.progress(
                   {.what = what_, .done = done, .total = total, .cancellable = cancellable_}) ==
               WorkAnswer::GoOn;
    }

private:
    Host& host_;
    std::string what_;
    bool cancellable_;
};

// A Host with no screen: the window's views, viewer and pauses are nobody's to
// show, so they do nothing, and the viewer keeps its design size.
class HeadlessHost : public Host {
public:
    void setupViews(int, int) override {}
    void repaint(View) override {}
    int viewerWidth() override { return 1326; }
    int viewerHeight() override { return 863; }
    void showViewer() override {}
    // Nobody watches a headless command: it always goes on.
    WorkAnswer progress(const WorkProgress&) override { return WorkAnswer::GoOn; }
    void workEnded() override {}
    void pause(int) override {}
};

}  // namespace pyrelume
