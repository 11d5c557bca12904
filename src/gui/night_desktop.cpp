/*
 * Answers the night window's requests with Qt's own dialogs and the desktop's opener, turning Qt
 * strings and paths into standard ones and back.
 */
#include "night_desktop.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

namespace pyrelume {

namespace fs = std::filesystem;

NightDesktop systemDesktop() {
    return {
        .chooseFolder = [](QWidget* parent) -> std::optional<fs::path> {
            const QString folder = QFileDialog::getExistingDirectory(parent, "Frames of the night");
            // A cancelled dialog gives an empty string, which becomes nullopt so that it can't
            // pass for a path.
            return folder.isEmpty() ? std::nullopt : std::optional(fs::path(folder.toStdString()));
        },
        .chooseFiles =
            [](QWidget* parent) {
                std::vector<std::string> files;
                // Cancelling gives an empty list, and so an empty vector.
                for (const QString& file : QFileDialog::getOpenFileNames(
                         parent, "Frames of the night", {},
                         "Frames and videos (*.tif *.TIF *.png *.PNG *.fit *.FIT *.fits *.FITS "
                         "*.ser *.SER)")) {
                    files.push_back(file.toStdString());
                }
                return files;
            },
        .open =
            [](const fs::path& path) {
                QDesktopServices::openUrl(
                    QUrl::fromLocalFile(QString::fromStdString(path.string())));
            },
    };
}

}  // namespace pyrelume
