#include "cli/compose.h"

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>

#include "cli/command_line.h"
#include "cli/compose_options.h"
#include "disk/auto_limb.h"
#include "shell/controls.h"
#include "shell/edit_text.h"
#include "shell/general_error_box.h"
#include "shell/solar_image_processor_form.h"

namespace pyrelume {

namespace {

// Answers the window as a person composing one file would: the file in the load dialog, Yes
// to every colouring. The first error box, or a message that ends the work, is the failure.
class ComposeHost : public HeadlessHost {
public:
    explicit ComposeHost(std::string file) : file_(std::move(file)) {}

    const std::optional<std::string>& failure() const { return failure_; }
    void fail(const std::string& why) {
        if (!failure_) {
            failure_ = why;
        }
    }

    void showMessage(const std::string& text) override {
        static constexpr const char* kFailures[] = {"Error when loading image!",
                                                    "Invalid value",
                                                    "Empty image",
                                                    "Aborted",
                                                    "Undefined circle",
                                                    "No solar disk found",
                                                    "Wrong points",
                                                    "Non existing color"};
        for (const char* start : kFailures) {
            if (text.starts_with(start)) {
                fail(text);
            }
        }
    }
    void showError(const std::string& text) override { fail(text); }
    Answer confirm(const std::string&) override { return Answer::Yes; }
    std::optional<std::string> chooseFile(const OpenFileRequest&) override { return file_; }
    std::optional<std::string> chooseFolder(const FolderRequest&) override { return {}; }
    void openFolder(const std::string&) override {}
    void restart() override {}

private:
    std::string file_;
    std::optional<std::string> failure_;
};

struct JobResult {
    std::optional<std::string> failure;
    std::string disk;     // the disk figures, when the limb was fitted
    std::string warning;  // why the limb fit deserves a look, when it does
};

JobResult composeOne(const std::string& file, const ComposeSettings& settings,
                     const std::filesystem::path& homeDir) {
    ComposeHost host(file);
    Controls controls;
    // Each job keeps its own copy of the settings, so the jobs neither race on the file nor
    // change what the window shows next time.
    std::string folder =
        (std::filesystem::temp_directory_path() / "pyrelume-compose-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        return {.failure = "cannot make a temporary folder", .disk = {}, .warning = {}};
    }
    const std::filesystem::path settingsCopy =
        std::filesystem::path(folder) / SolarImageProcessorForm::kSettingsFileName;
    std::error_code ignored;
    std::filesystem::copy_file(homeDir / SolarImageProcessorForm::kSettingsFileName, settingsCopy,
                               ignored);
    JobResult result;
    runWithErrorBox(host, [&] {
        SolarImageProcessorForm form(controls, host, homeDir, settingsCopy);
        applyComposeSettings(settings, controls);
        form.setSeamlessOptions(settings.seamlessOptions);
        form.setFullDepthResults(fullDepthFormat(settings));
        const std::string suffix = settings.suffix + std::filesystem::path(file).stem().string();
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
            result.disk = controls.text("PanelCercle");
            if (const std::optional<AutoLimbFit>& fit = form.state().AutoLimb) {
                result.disk += "; limb " + limbQualityText(*fit);
                result.warning = limbQualityWarning(*fit);
            }
        });
        step([&] { form.click("ButtonCopyHighToLow"); });
        for (const std::string& button : colouringButtons(settings)) {
            step([&] { form.click(button); });
        }
    });
    std::filesystem::remove_all(folder, ignored);
    result.failure = host.failure();
    return result;
}

}  // namespace

int composeCommand(const std::vector<std::string>& arguments, const std::filesystem::path& homeDir,
                   bool terminal, std::ostream& out, std::ostream& err) {
    CLI::App app("", "pyrelume-cli compose");
    ComposeSettings settings;
    const std::vector<StoredFallback> fallbacks = declareComposeOptions(app, settings);
    app.final_callback([&] {
        applyStoredFallbacks(fallbacks,
                             SettingsFile(homeDir / SolarImageProcessorForm::kSettingsFileName));
        checkComposeCombination(app, settings);
    });
    if (const auto status = parseArguments(app, arguments, out, err)) {
        return *status;
    }

    const int total = static_cast<int>(settings.files.size());
    std::atomic<int> next{0};
    std::mutex report;
    int done = 0;
    int failed = 0;
    const auto worker = [&] {
        for (int i = next++; i < total; i = next++) {
            const std::string& file = settings.files[static_cast<std::size_t>(i)];
            const JobResult result = composeOne(file, settings, homeDir);
            const std::lock_guard lock(report);
            ++done;
            const std::string progress =
                "[" + std::to_string(done) + "/" + std::to_string(total) + "] " + file;
            if (!result.failure && !result.warning.empty()) {
                if (terminal) {
                    out << "\r\033[K" << std::flush;
                }
                err << "warning: " << file << ": " << result.warning << '\n';
            }
            if (result.failure) {
                ++failed;
                if (terminal) {
                    out << "\r\033[K" << std::flush;
                }
                err << "pyrelume-cli: " << file << ": " << *result.failure << '\n';
            } else if (terminal) {
                out << "\r\033[K" << progress << std::flush;
            } else {
                out << progress << ": " << result.disk << '\n';
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 1; t < std::min(settings.jobs, total); ++t) {
        threads.emplace_back(worker);
    }
    worker();
    for (std::thread& thread : threads) {
        thread.join();
    }
    if (terminal) {
        out << '\n';
    }
    out << total - failed << " of " << total << " files composed\n";
    return failed == 0 ? 0 : 1;
}

}  // namespace pyrelume
