#include <QApplication>
#include <filesystem>

#include "main_window.h"
#include "qt_host.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName("Pyrelume");
    const std::filesystem::path home = QApplication::applicationDirPath().toStdString();

    pyrelume::QtHost host;
    pyrelume::MainWindow window(host, home);
    host.attach(&window);
    window.show();
    return QApplication::exec();
}
