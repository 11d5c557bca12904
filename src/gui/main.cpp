#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QScreen>
#include <QTimer>

#include "image/picture_memory.h"
#include "main_window.h"
#include "night_window.h"
#include "qt_host.h"
#include "window_placement.h"

namespace {

// What a desktop's title bar and borders usually take, until the window manager tells.
constexpr QMargins kUsualFrame(4, 32, 4, 4);

// The icon from the desktop's theme, or else from the icon folder of the tree the program
// runs from (a staged or moved install, the build tree).
QIcon programIcon() {
    QIcon icon = QIcon::fromTheme(PYRELUME_APP_ID);
    if (icon.isNull()) {
        const QDir theme(QApplication::applicationDirPath() + "/../share/icons/hicolor");
        for (const QString& size : theme.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString file = theme.filePath(size + "/apps/" PYRELUME_APP_ID ".png");
            if (QFile::exists(file)) {
                icon.addFile(file);
            }
        }
    }
    return icon;
}

}  // namespace

int main(int argc, char** argv) {
    pyrelume::reuseFreedPictureMemory();
    QApplication app(argc, argv);
    // The name, not a display name: Qt would add a display name to every window title, which
    // already names the program.
    QApplication::setApplicationName("Pyrelume");
    QApplication::setDesktopFileName(PYRELUME_APP_ID);
    QApplication::setWindowIcon(programIcon());

    const QStringList arguments = QApplication::arguments();
    // "--night [FOLDER]": the night's window alone, for a whole night without the single frame's.
    if (arguments.size() > 1 && arguments.at(1) == "--night") {
        pyrelume::NightWindow night(pyrelume::programFoldersOfThisProcess(),
                                    pyrelume::systemDesktop());
        if (arguments.size() > 2) {
            night.takeFolder(arguments.at(2).toStdString());
        }
        night.show();
        return QApplication::exec();
    }

    pyrelume::QtHost host;
    pyrelume::MainWindow window(host, pyrelume::programFoldersOfThisProcess());
    host.attach(&window);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const pyrelume::WindowPlacement place =
            pyrelume::openingPlacement(screen->availableGeometry(), kUsualFrame);
        window.resize(place.clientSize);
        window.move(place.frameTopLeft);
    }
    window.show();

    // A file named on the command line (as the desktop entry passes it) loads as if dropped.
    if (arguments.size() > 1) {
        QTimer::singleShot(
            0, &window, [&window, file = arguments.at(1).toStdString()] { window.loadFile(file); });
    }
    return QApplication::exec();
}
