#pragma once

#include <QWidget>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "shell/controls.h"
#include "shell/host.h"
#include "shell/solar_image_processor_form.h"

class QScrollArea;
class QTimer;

namespace pyrelume {

class ImageView;
class ViewerWindow;

// The main window: widgets at their fixed places, mirroring the controls
// model, and turning a person's events into calls of the window's handlers.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    MainWindow(Host& host, const std::filesystem::path& homeDir);
    ~MainWindow() override;

    SolarImageProcessorForm& form() { return *form_; }
    Controls& controls() { return controls_; }
    QWidget* control(const std::string& name) const;
    ImageView& view(View view) const;
    QScrollArea& scrollBox(View view) const;
    ViewerWindow& viewer() const { return *viewer_; }

    // Shows the current bitmap of a view.
    void refreshView(View view);
    // Both views to the top-left corner, scrolled to the origin.
    void setupViews();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildViews();
    void setTabOrder();
    void showControlState(const std::string& name);
    // Runs a handler as every event runs: errors go to the general error box.
    void dispatch(const std::function<void()>& handler);
    void SynchronizeScrollPositions();
    void ScrollBoxResize(QScrollArea* sender);

    Host& host_;
    Controls controls_;
    std::map<std::string, QWidget*, std::less<>> widgets_;
    QScrollArea* scrollBox1_ = nullptr;
    QScrollArea* scrollBox2_ = nullptr;
    ImageView* imageHigh_ = nullptr;
    ImageView* imageLow_ = nullptr;
    ImageView* image321_ = nullptr;
    ViewerWindow* viewer_ = nullptr;
    QTimer* syncTimer_ = nullptr;
    std::unique_ptr<SolarImageProcessorForm> form_;
};

}  // namespace pyrelume
