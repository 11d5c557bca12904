#pragma once

#include <QWidget>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "drop_host.h"
#include "input_gate.h"
#include "shell/controls.h"
#include "shell/host.h"
#include "shell/program_folders.h"
#include "shell/solar_image_processor_form.h"

class QScrollArea;
class QScrollBar;
class QTimer;

namespace pyrelume {

class ImageView;
class NightWindow;
class ControlDialog;
class Panel;
class ViewPair;
class ViewerWindow;

// The main window: widgets at their designed places, mirroring the controls model, and
// turning a person's events into calls of the window's handlers. Made larger, the two views
// take the room; made narrower than the controls, the band of controls scrolls.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    MainWindow(Host& host, const ProgramFolders& folders);
    ~MainWindow() override;

    SolarImageProcessorForm& form() { return *form_; }
    Controls& controls() { return controls_; }
    QWidget* control(const std::string& name) const;
    ImageView& view(View view) const;
    QScrollArea& scrollBox(View view) const;
    ViewPair& views() const { return *views_; }
    ViewerWindow& viewer() const { return *viewer_; }
    // The scroll bar under the band of controls, shown while the window is narrower than it.
    QScrollBar& bandScrollBar();

    // Shows the current bitmap of a view.
    void refreshView(View view);
    // Both views to the top-left corner, scrolled to the origin.
    void setupViews();
    // Runs the load command on `file` as if it had been picked in the dialog.
    void loadFile(const std::string& file);
    // The night's window, made on first use, shown and in front.
    NightWindow& showNightWindow();
    // The North Up dialog, shown and in front.
    ControlDialog& showNorthUpDialog();
    // The Finish dialog, shown and in front.
    ControlDialog& showFinishDialog();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildControls();
    QWidget* makeWidget(const ControlDesign& design);
    QWidget* makeRadioGroup(const ControlDesign& design);
    void buildViews();
    void buildZoomShortcuts();
    void buildNightButton();
    void buildNorthUp();
    void buildFinish();
    // The dialog of the controls the catalog places in `place`.
    ControlDialog* buildDialog(ControlPlace place, const QString& title, const QString& name);
    void showNorthUpTip();
    void setTabOrder();
    void showControlState(const std::string& name);
    // Runs a handler as every event runs: errors go to the general error box.
    void dispatch(const std::function<void()>& handler);
    void layOut();
    void scrollBand(int offset);
    void revealControl(QWidget* focused);

    DropHost host_;
    InputGate gate_{*this};
    ProgramFolders folders_;
    Controls controls_;
    std::map<std::string, QWidget*, std::less<>> widgets_;
    ViewPair* views_ = nullptr;
    ImageView* image321_ = nullptr;
    ViewerWindow* viewer_ = nullptr;
    QScrollBar* bandScroll_ = nullptr;
    QTimer* syncTimer_ = nullptr;
    Panel* nightButton_ = nullptr;
    NightWindow* night_ = nullptr;
    Panel* northUpButton_ = nullptr;
    ControlDialog* northUp_ = nullptr;
    Panel* finishButton_ = nullptr;
    ControlDialog* finish_ = nullptr;
    std::unique_ptr<SolarImageProcessorForm> form_;
};

}  // namespace pyrelume
