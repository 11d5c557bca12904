#include "cli/compose_frame.h"

#include <algorithm>
#include <fstream>

#include "cli/scratch_folder.h"
#include "disk/auto_limb.h"
#include "image/atomic_file.h"
#include "shell/general_error_box.h"
#include "shell/solar_image_processor_form.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;

// Answers the window as a person composing one file would: the file in the load dialog, Yes
// to every colouring. The first refusal or error box is the failure.
class ComposeHost : public HeadlessHost {
public:
    explicit ComposeHost(std::string file) : file_(std::move(file)) {}

    const std::optional<std::string>& failure() const { return failure_; }

    void showMessage(const std::string&) override {}
    void refuse(const std::string& text) override { fail(text); }
    void showError(const std::string& text) override { fail(text); }
    Answer confirm(const std::string&) override { return Answer::Yes; }
    std::optional<std::string> chooseFile(const OpenFileRequest&) override { return file_; }
    std::optional<std::string> chooseFolder(const FolderRequest&) override { return {}; }
    void openFolder(const std::string&) override {}
    void restart() override {}

private:
    void fail(const std::string& why) {
        if (!failure_) {
            failure_ = why;
        }
    }

    std::string file_;
    std::optional<std::string> failure_;
};

// Where a frame's results note the settings that made them, beside the results.
fs::path recordOf(const std::string& file) {
    return frameResultFolder(file) / ("." + fs::path(file).filename().string() + ".results");
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Copies the staged results beside their final places first and renames them only when every
// copy is complete, so a full disk leaves none of them behind.
void publish(const fs::path& staged, const std::vector<std::string>& names, const std::string& file,
             const std::string& settingsLine) {
    const fs::path folder = frameResultFolder(file);
    fs::create_directories(folder);
    const ScratchFolder landing(folder, ".compose-");
    for (const std::string& name : names) {
        fs::copy_file(staged / name, landing.path() / name);
    }
    for (const std::string& name : names) {
        fs::rename(landing.path() / name, folder / name);
    }
    std::string record = "settings: " + settingsLine + "\n";
    for (const std::string& name : names) {
        record += name + "\n";
    }
    writeFileAtomically(recordOf(file).string(),
                        {reinterpret_cast<const std::uint8_t*>(record.data()), record.size()});
}

}  // namespace

fs::path frameResultFolder(const std::string& file) {
    return fs::path(file).parent_path() / "processed";
}

FrameOutcome composeFrame(const std::string& file, const ComposeSettings& settings,
                          const std::string& settingsLine, const ProgramFolders& folders) {
    ComposeHost host(file);
    Controls controls;
    FrameOutcome outcome;
    runWithErrorBox(host, [&] {
        // Each job keeps its own copy of the settings, so the jobs neither race on the file
        // nor change what the window shows next time.
        const ScratchFolder scratch(fs::temp_directory_path(), "pyrelume-compose-");
        const fs::path settingsCopy = scratch.path() / SolarImageProcessorForm::kSettingsFileName;
        std::error_code ignored;
        fs::copy_file(folders.settingsFile(), settingsCopy, ignored);
        const fs::path staged = scratch.path() / "results";
        fs::create_directory(staged);

        SolarImageProcessorForm form(controls, host, folders, settingsCopy);
        form.setResultFolder(staged);
        applyComposeSettings(settings, controls);
        form.setSeamlessOptions(settings.seamlessOptions);
        form.setFullDepthResults(fullDepthFormat(settings));
        const std::string suffix = settings.suffix + fs::path(file).stem().string();
        controls.setText("EditSuffix", suffix);
        const auto step = [&](const auto& action) {
            if (!host.failure()) {
                runWithErrorBox(host, action);
            }
        };
        step([&] { form.click("ButtonLoadImage"); });
        controls.setText("EditSuffix", suffix);
        step([&] {
            if (settings.limbPoints) {
                for (const Point& p : *settings.limbPoints) {
                    form.mouseDown(View::Left, MouseButton::Left, p.X, p.Y, false);
                }
            } else if (settings.roundDisk) {
                form.click("PanelRoundDisk");  // which fits the round disk's limb
            } else {
                form.PanelAutoLimbClick();
            }
            outcome.disk = controls.text("PanelCercle");
            if (const std::optional<AutoLimbFit>& fit = form.state().AutoLimb) {
                outcome.disk += "; limb " + limbQualityText(*fit);
                outcome.warning = limbQualityWarning(*fit);
            }
        });
        step([&] { form.click("ButtonCopyHighToLow"); });
        for (const std::string& button : colouringButtons(settings)) {
            step([&] { form.click(button); });
        }
        if (!host.failure()) {
            outcome.results = namesIn(staged);
            publish(staged, outcome.results, file, settingsLine);
        }
    });
    outcome.failure = host.failure();
    if (outcome.failure) {
        outcome.results.clear();
    }
    return outcome;
}

bool hasFreshResults(const std::string& file, const std::string& settingsLine) {
    std::ifstream record(recordOf(file));
    std::string line;
    if (!std::getline(record, line) || line != "settings: " + settingsLine) {
        return false;
    }
    std::error_code error;
    const fs::file_time_type source = fs::last_write_time(file, error);
    bool any = false;
    while (!error && std::getline(record, line)) {
        const fs::file_time_type result =
            fs::last_write_time(frameResultFolder(file) / line, error);
        any = true;
        if (!error && result <= source) {
            return false;
        }
    }
    return any && !error;
}

}  // namespace pyrelume
