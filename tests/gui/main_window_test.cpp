#include "main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTest>

#include "fixture_files.h"
#include "image_view.h"
#include "shell/scripted_host.h"

namespace pyrelume {
namespace {

class MainWindowTest : public ::testing::Test {
protected:
    fixtures::TempFolder home;
    std::vector<std::string> lines;
    ScriptedHost host{[this](const std::string& line) { lines.push_back(line); }};
    MainWindow window{host, home.path()};
};

TEST_F(MainWindowTest, OpensWithTheIntakeControlsInTheirStartState) {
    window.show();
    EXPECT_EQ(window.windowTitle(), "Pyrelume V1.41");
    EXPECT_EQ(window.size(), QSize(1525, 904));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());

    const auto* load = window.findChild<QPushButton*>("ButtonLoadImage");
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->text(), "Load Image");
    EXPECT_EQ(load->geometry(), QRect(546, 8, 144, 25));
    EXPECT_TRUE(load->isEnabled());
    EXPECT_FALSE(window.findChild<QPushButton*>("StartClick")->isEnabled());
    EXPECT_FALSE(window.findChild<QPushButton*>("LoadProms")->isEnabled());
    EXPECT_EQ(window.findChild<QLineEdit*>("CameraBit")->text(), "14");
    EXPECT_TRUE(window.findChild<QCheckBox*>("CheckBoxGaussian")->isChecked());

    const auto* savings = window.findChild<QGroupBox*>("RadioGroupSavings");
    const auto items = savings->findChildren<QRadioButton*>();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->text(), "JPG && PNG");  // Qt shows a doubled '&' as one
    EXPECT_TRUE(items[1]->isChecked());
}

TEST_F(MainWindowTest, TypedValuesReachTheHandlersAndLoadingFillsBothViews) {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const auto source = home / "sun.tif";
    fixtures::writeGrayTiff(source, 40, 30, 8, std::vector<std::uint16_t>(40 * 30, 77));

    auto* cameraBit = window.findChild<QLineEdit*>("CameraBit");
    cameraBit->setFocus();
    cameraBit->selectAll();
    QTest::keyClicks(cameraBit, "8");
    window.findChild<QRadioButton*>()->setFocus();  // leaving the edit runs its handler
    EXPECT_TRUE(window.findChild<QPushButton*>("LoadProms")->isEnabled());

    host.queueDialog(source.string());
    QTest::mouseClick(window.findChild<QPushButton*>("ButtonLoadImage"), Qt::LeftButton);

    ImageView& left = window.view(View::Left);
    ImageView& right = window.view(View::Right);
    EXPECT_EQ(left.size(), QSize(40, 30));
    EXPECT_EQ(right.size(), QSize(40, 30));
    EXPECT_EQ(left.bitmap().pixel(5, 5), color32(0, 77, 77, 77));
    EXPECT_EQ(right.bitmap(), left.bitmap());
    EXPECT_EQ(left.grab().toImage().pixel(5, 5), qRgb(77, 77, 77));

    for (const char* name :
         {"ButtonLoadImage", "CameraBit", "BG", "RadioGroup1", "CheckBoxGaussian"}) {
        EXPECT_FALSE(window.control(name)->isEnabled()) << name;
    }
    EXPECT_TRUE(window.control("StartClick")->isEnabled());
    EXPECT_TRUE(
        window.findChild<QGroupBox*>("RadioGroup1")->findChildren<QRadioButton*>()[3]->isChecked());
    EXPECT_TRUE(window.windowTitle().endsWith("   Processing : " +
                                              QString::fromStdString(source.string())));
}

TEST_F(MainWindowTest, LoadErrorsShowInAMessageBox) {
    window.controls().setText("CameraBit", "12");
    host.queueDialog((home / "missing.png").string());
    QTest::mouseClick(window.findChild<QPushButton*>("ButtonLoadImage"), Qt::LeftButton);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("message: Error when loading image! ")) << lines[0];
}

}  // namespace
}  // namespace pyrelume

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
