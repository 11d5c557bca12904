#include "qt_host.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <QUrl>

#include "main_window.h"
#include "viewer_window.h"

namespace pyrelume {

QString qtFileFilter(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList entries;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ').replace("*.*", "*");
        QString label = parts[i];
        const int open = label.indexOf('(');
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

void QtHost::processEvents() {
    QApplication::processEvents();
}

void QtHost::pause(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void QtHost::restart() {
    QProcess::startDetached(QApplication::applicationFilePath(), {});
    QApplication::quit();
}

}  // namespace pyrelume
