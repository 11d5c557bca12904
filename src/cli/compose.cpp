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

#include "shell/controls.h"
#include "shell/edit_text.h"
#include "shell/general_error_box.h"
#include "shell/solar_image_processor_form.h"

namespace pyrelume {

const char* const kComposeHelp =
    "usage: pyrelume-cli compose FILE... [options]\n"
    "Loads each FILE (.tif, .png, .fit, .fits) as the window does, fits the limb, inserts the\n"
    "disk, colours and saves, writing the results into the folder \"processed\" beside it.\n"
    "Options left out take the values the window last stored.\n"
    "  --camera-bit N            camera dynamic: 8, 10, 12, 14 or 16\n"
    "  --bg N                    background level subtracted from the prominences\n"
    "  --intensity standard|bright|extreme|none\n"
    "  --denoise | --no-denoise  3 x 3 Gaussian denoise of the prominences\n"
    "  --limb auto|X1,Y1,X2,Y2,X3,Y3\n"
    "                            find the limb (default) or fit it through three points\n"
    "  --blend | --no-blend      soften the seam around the inserted disk (default: blend)\n"
    "  --colorize source|target|both\n"
    "                            colour the left (source) or right (target) image, or both\n"
    "  --negative                colour through the palette read the other way round\n"
    "  --palette NAME            Bright, Dark, InvBG, User1, User2 or User3\n"
    "  --format jpg|png|jpg+png|bmp\n"
    "  --suffix TEXT             put before the source's name in the result names\n"
    "                            (default \"-\": BlendedVersion-<name>.jpg)\n"
    "  --jobs N                  files composed at once (default: one per core)\n";

namespace {

struct ComposeOptions {
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::string>> texts;  // edits to set
    std::vector<std::pair<std::string, int>> items;          // radio groups to set
    std::vector<std::pair<std::string, bool>> ticks;         // check boxes to set
    std::optional<std::array<Point, 3>> limbPoints;          // none: find the limb
    std::vector<std::string> colourings;                     // buttons, in order
    std::string suffix = "-";
    int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

int itemOf(const std::string& group, const std::string& word,
           const std::vector<std::string>& names) {
    const auto found = std::find(names.begin(), names.end(), word);
    if (found == names.end()) {
        throw UsageError("unknown " + group + " \"" + word + "\"");
    }
    return static_cast<int>(found - names.begin());
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::array<Point, 3> limbPoints(const std::string& text) {
    std::array<Point, 3> points;
    std::size_t pos = 0;
    for (int i = 0; i < 6; ++i) {
        const std::size_t comma = text.find(',', pos);
        const auto value = parseEditInteger(text.substr(pos, comma - pos));
        if (!value || (i < 5) == (comma == std::string::npos)) {
            throw UsageError("--limb takes auto or six integers X1,Y1,X2,Y2,X3,Y3");
        }
        (i % 2 == 0 ? points[i / 2].X : points[i / 2].Y) = *value;
        pos = comma + 1;
    }
    return points;
}

ComposeOptions parseOptions(const std::vector<std::string>& arguments) {
    ComposeOptions options;
    bool negative = false;
    std::string colorize;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size()) {
                throw UsageError(word + " needs a value");
            }
            return arguments[++i];
        };
        if (word == "--camera-bit") {
            options.texts.emplace_back("CameraBit", value());
        } else if (word == "--bg") {
            options.texts.emplace_back("BG", value());
        } else if (word == "--intensity") {
            options.items.emplace_back(
                "RadioGroup1",
                itemOf("intensity", value(), {"standard", "bright", "extreme", "none"}));
        } else if (word == "--denoise" || word == "--no-denoise") {
            options.ticks.emplace_back("CheckBoxGaussian", word == "--denoise");
        } else if (word == "--blend" || word == "--no-blend") {
            options.ticks.emplace_back("CheckBoxBlendH2L", word == "--blend");
        } else if (word == "--limb") {
            const std::string& limb = value();
            options.limbPoints = limb == "auto" ? std::nullopt : std::optional(limbPoints(limb));
        } else if (word == "--colorize") {
            colorize = value();
            itemOf("image to colour", colorize, {"source", "target", "both"});
        } else if (word == "--negative") {
            negative = true;
        } else if (word == "--palette") {
            options.items.emplace_back("RadioGroupPalettes", itemOf("palette", lowered(value()),
                                                                    {"bright", "dark", "invbg",
                                                                     "user1", "user2", "user3"}));
        } else if (word == "--format") {
            options.items.emplace_back("RadioGroupSavings",
                                       itemOf("format", value(), {"jpg+png", "jpg", "png", "bmp"}));
        } else if (word == "--suffix") {
            options.suffix = value();
        } else if (word == "--jobs") {
            const auto jobs = parseEditInteger(value());
            if (!jobs || *jobs < 1) {
                throw UsageError("--jobs takes a whole number from 1");
            }
            options.jobs = *jobs;
        } else if (word.starts_with("--")) {
            throw UsageError("unknown option " + word);
        } else {
            options.files.push_back(word);
        }
    }
    if (options.files.empty()) {
        throw UsageError("no file to compose");
    }
    if (colorize == "source" || colorize == "both") {
        options.colourings.push_back(negative ? "SNegClz" : "SColorization");
    }
    if (colorize == "target" || colorize == "both") {
        options.colourings.push_back(negative ? "TNegClz" : "TColorization");
    }
    return options;
}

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
    std::string disk;  // the disk figures, when the limb was fitted
};

JobResult composeOne(const std::string& file, const ComposeOptions& options,
                     const ProgramFolders& folders) {
    ComposeHost host(file);
    Controls controls;
    // Each job keeps its own copy of the settings, so the jobs neither race on the file nor
    // change what the window shows next time.
    std::string folder =
        (std::filesystem::temp_directory_path() / "pyrelume-compose-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        return {.failure = "cannot make a temporary folder", .disk = {}};
    }
    const std::filesystem::path settings =
        std::filesystem::path(folder) / SolarImageProcessorForm::kSettingsFileName;
    std::error_code ignored;
    std::filesystem::copy_file(folders.settingsFile(), settings, ignored);
    JobResult result;
    runWithErrorBox(host, [&] {
        SolarImageProcessorForm form(controls, host, folders, settings);
        for (const auto& [name, text] : options.texts) {
            controls.setText(name, text);
        }
        for (const auto& [name, item] : options.items) {
            controls.setItemIndex(name, item);
        }
        for (const auto& [name, tick] : options.ticks) {
            controls.setChecked(name, tick);
        }
        const std::string suffix = options.suffix + std::filesystem::path(file).stem().string();
        controls.setText("EditSuffix", suffix);
        const auto step = [&](const auto& action) {
            if (!host.failure()) {
                runWithErrorBox(host, action);
            }
        };
        step([&] { form.click("ButtonLoadImage"); });
        controls.setText("EditSuffix", suffix);
        step([&] {
            if (options.limbPoints) {
                for (const Point& p : *options.limbPoints) {
                    form.mouseDown(View::Left, MouseButton::Left, p.X, p.Y, false);
                }
            } else {
                form.PanelAutoLimbClick();
            }
            result.disk = controls.text("PanelCercle");
        });
        step([&] { form.click("ButtonCopyHighToLow"); });
        for (const std::string& button : options.colourings) {
            step([&] { form.click(button); });
        }
    });
    std::filesystem::remove_all(folder, ignored);
    result.failure = host.failure();
    return result;
}

}  // namespace

int composeCommand(const std::vector<std::string>& arguments, const ProgramFolders& folders,
                   bool terminal, std::ostream& out, std::ostream& err) {
    if (std::find(arguments.begin(), arguments.end(), "--help") != arguments.end()) {
        out << kComposeHelp;
        return 0;
    }
    ComposeOptions options;
    try {
        options = parseOptions(arguments);
    } catch (const UsageError& error) {
        err << "pyrelume-cli compose: " << error.what() << "\n" << kComposeHelp;
        return 2;
    }

    const int total = static_cast<int>(options.files.size());
    std::atomic<int> next{0};
    std::mutex report;
    int done = 0;
    int failed = 0;
    const auto worker = [&] {
        for (int i = next++; i < total; i = next++) {
            const std::string& file = options.files[static_cast<std::size_t>(i)];
            const JobResult result = composeOne(file, options, folders);
            const std::lock_guard lock(report);
            ++done;
            const std::string progress =
                "[" + std::to_string(done) + "/" + std::to_string(total) + "] " + file;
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
    for (int t = 1; t < std::min(options.jobs, total); ++t) {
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
