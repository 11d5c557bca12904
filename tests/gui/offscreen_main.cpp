#include <gtest/gtest.h>

#include <QApplication>

// The GUI tests run on Qt's offscreen platform: no test opens a window on a screen.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
