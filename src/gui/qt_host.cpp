/*
 * Answers the program's requests for dialogs, views and progress with Qt widgets over the attached
 * main window. attach() has to come before the calls that draw views or measure the viewer,
 * because those use window_ directly. Long work calls progress() repeatedly: the first report
 * makes the dialog, each report lets waiting events run and answers whether to go on, and
 * workEnded() takes away the dialog and the busy cursor together. The two choosers return nullopt
 * when the user cancels.
 */
#include "qt_host.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QTimer>
#include <QUrl>

#include "main_window.h"
#include "viewer_window.h"

namespace pyrelume {

// The progress of one piece of long work, shown only once it has lasted long enough to be
// noticed, and the busy cursor from its start.
class WorkDialog {
public:
    WorkDialog(QWidget* window, const WorkProgress& progress) : dialog_(window) {
        dialog_.setObjectName("WorkProgress");
        dialog_.setWindowTitle(QApplication::applicationName());
        dialog_.setWindowModality(Qt::WindowModal);
        dialog_.setMinimumDuration(kQuietMilliseconds);
        // Closed by workEnded alone: the work may go on at its last step.
        dialog_.setAutoReset(false);
        dialog_.setAutoClose(false);
        if (!progress.cancellable) {
            dialog_.setCancelButton(nullptr);
        }
        // Override cursors form a stack, so this push needs exactly one restore. The destructor
        // does it, and copying is deleted because a copy would pop a second time.
        QApplication::setOverrideCursor(Qt::BusyCursor);
    }
    ~WorkDialog() { QApplication::restoreOverrideCursor(); }
    WorkDialog(const WorkDialog&) = delete;
    WorkDialog& operator=(const WorkDialog&) = delete;

    WorkAnswer show(const WorkProgress& progress) {
        dialog_.setLabelText(QString::fromStdString(progress.what));
        // The range grows with done when the work overshoots its estimate: 7 done of 5 gives 0 to
        // 7, so the value stays in range. With both at 0 the bar shows a busy state instead of a
        // percentage.
        dialog_.setRange(0, std::max(progress.total, progress.done));
        dialog_.setValue(progress.done);
        // Delivers repaints and a waiting Cancel click before the answer below is read.
        QApplication::processEvents();
        return progress.cancellable && dialog_.wasCanceled() ? WorkAnswer::Cancel
                                                             : WorkAnswer::GoOn;
    }

private:
    // Work shorter than this shows nothing but the cursor.
    static constexpr int kQuietMilliseconds = 400;
    QProgressDialog dialog_;
};

QtHost::QtHost() = default;
QtHost::~QtHost() = default;

QString qtFileFilter(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList entries;
    // Labels and patterns alternate, so the step is two; a last label without a pattern is
    // dropped, and an empty filter gives an empty result.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        // Qt separates patterns by spaces: "*.jpg;*.jpeg" becomes "*.jpg *.jpeg". A plain "*" also
        // matches names without a dot.
        patterns.replace(';', ' ').replace("*.*", "*");
        QString label = parts[i];
        const int open = label.indexOf('(');
        // The label's own parenthesis is cut off, since the patterns are appended in a new one
        // below and would otherwise appear twice.
        if (open >= 0) {
            label = label.left(open).trimmed();
        }
        entries << label + " (" + patterns + ")";
    }
    return entries.join(";;");
}

void QtHost::showMessage(const std::string& text) {
    QMessageBox::information(window_, QApplication::applicationDisplayName(),
                             QString::fromStdString(text));
}

void QtHost::showError(const std::string& text) {
    QMessageBox::critical(window_, QApplication::applicationDisplayName(),
                          QString::fromStdString(text));
}

Answer QtHost::confirm(const std::string& text) {
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(),
                    QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No, window_);
    box.setEscapeButton(QMessageBox::NoButton);
    switch (box.exec()) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return Answer::Cancel;
    }
}

std::optional<std::string> QtHost::chooseFile(const OpenFileRequest& request) {
    QFileDialog dialog(window_);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setDirectory(QString::fromStdString(request.initialDir));
    const QStringList filters = qtFileFilter(request.filter).split(";;");
    dialog.setNameFilters(filters);
    // filterIndex counts from 1, so 2 selects filters[1]. Zero or an index past the end leaves the
    // dialog's own choice.
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size()) {
        dialog.selectNameFilter(filters[request.filterIndex - 1]);
    }
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? std::string() : files.first().toStdString();
}

std::optional<std::string> QtHost::chooseFolder(const FolderRequest& request) {
    // A root that does not exist opens the dialog on the whole file system instead.
    const QString root = QDir(QString::fromStdString(request.root)).exists()
                             ? QString::fromStdString(request.root)
                             : QDir::rootPath();
    const QString folder = QFileDialog::getExistingDirectory(
        window_, QString::fromStdString(request.instruction), root, QFileDialog::ShowDirsOnly);
    // An empty path is how Qt reports a cancelled folder dialog.
    if (folder.isEmpty()) {
        return std::nullopt;
    }
    return folder.toStdString();
}

void QtHost::openFolder(const std::string& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

void QtHost::setupViews(int, int) {
    window_->setupViews();
}

void QtHost::repaint(View view) {
    window_->refreshView(view);
}

int QtHost::viewerWidth() {
    return window_->viewer().width();
}

int QtHost::viewerHeight() {
    return window_->viewer().height();
}

void QtHost::showViewer() {
    window_->viewer().ShowBitmap();
}

WorkAnswer QtHost::progress(const WorkProgress& progress) {
    // The first report decides for the whole piece of work whether there is a Cancel button. The
    // dialog lives until workEnded(), so a missed call would leave it and the busy cursor in place
    // for the next work.
    if (!work_) {
        work_ = std::make_unique<WorkDialog>(window_, progress);
    }
    return work_->show(progress);
}

void QtHost::workEnded() {
    work_.reset();
}

void QtHost::pause(int milliseconds) {
    // A local event loop keeps painting and timers alive during the wait, where a sleep would
    // freeze the window. User input is held back and delivered afterwards.
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void QtHost::restart() {
    // Started detached, so the new process outlives this one, and without command-line arguments.
    // quit() only asks the event loop to end: code after this call still runs, and both processes
    // may overlap for a moment.
    QProcess::startDetached(QApplication::applicationFilePath(), {});
    QApplication::quit();
}

}  // namespace pyrelume
