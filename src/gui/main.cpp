#include <QApplication>
#include <QScreen>
#include <QTimer>

#include "main_window.h"
#include "qt_host.h"
#include "window_placement.h"

namespace {

// What a desktop's title bar and borders usually take, until the window manager tells.
constexpr QMargins kUsualFrame(4, 32, 4, 4);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The name, not a display name: Qt would add a display name to every window title, which
    // already names the program.
    QApplication::setApplicationName("Pyrelume");
    QApplication::setDesktopFileName(PYRELUME_APP_ID);
    QApplication::setWindowIcon(QIcon::fromTheme(PYRELUME_APP_ID));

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
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1) {
        QTimer::singleShot(
            0, &window, [&window, file = arguments.at(1).toStdString()] { window.loadFile(file); });
    }
    return QApplication::exec();
}
