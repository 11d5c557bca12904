/*
 * Runs the compose command. The parse and its final callback turn arguments and stored settings
 * into a PreparedNight; then the command either hands over to composeWatch or runs the given files
 * once through runNight. In the single run the files are cut to this shard, put in movie order if
 * a movie is made, and reported on through a Report. The exit status is the worse of the frames'
 * and the movie's.
 */
#include "cli/compose.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ostream>

#include "cli/command_line.h"
#include "cli/compose_options.h"
#include "cli/compose_report.h"
#include "cli/compose_watch.h"
#include "cli/interruption.h"
#include "night/night_preparation.h"
#include "night/night_run.h"
#include "pipeline/setting_declarations.h"

namespace pyrelume {
namespace {

// The frames in the order the movie shows them, said on the run's lines: by capture time (and
// which frames tell the same one), else by name.
std::vector<std::string> inMovieOrder(const std::vector<std::string>& files,
                                      const NightSettings& night, std::ostream& out) {
    const NightOrder order = inNightOrder(files, night.frame.capture);
    // The order is all or nothing: when timeOrdered is false, the whole list goes by name,
    // including the frames that do tell a time.
    if (!order.order.timeOrdered) {
        out << "movie: " << order.order.withoutTime << " of " << files.size()
            << " frames tell no capture time: the frames in the order of their names\n";
        return order.files;
    }
    out << "movie: the frames in the order they were taken\n";
    for (const std::vector<std::string>& tied : order.order.sameTime) {
        out << "movie: " << sameTimeText(tied) << '\n';
    }
    return order.files;
}

}  // namespace

int composeCommand(const std::vector<std::string>& arguments, const ProgramFolders& folders, bool,
                   std::ostream& out, std::ostream& err) {
    CLI::App app("", "pyrelume-cli compose");
    ComposeRequest request;
    std::optional<PreparedNight> prepared;
    declareComposeOptions(app, request);
    // A watched folder gives the frames itself.
    const auto end = std::ranges::find(arguments, "--");
    app.get_option("FILE")->required(
        std::find_if(arguments.begin(), end, [](const std::string& word) {
            return word == "--watch" || word.starts_with("--watch=");
        }) == end);
    // The stored settings go in first, since prepareNight works from the finished choices. Its
    // failure is thrown as a parse error so that parseArguments prints it as a usage error.
    app.final_callback([&] {
        takeComposeStoredSettings(app, SettingsFile(folders.settingsFile()), request.choices);
        StepResult<PreparedNight> night = prepareNight(
            request.files, request.choices,
            [&folders](const std::string& name) { return folders.asset(name); }, "compose");
        if (!night) {
            throw CLI::ValidationError(night.failure().reason);
        }
        prepared = std::move(*night);
    });
    if (const auto status = parseArguments(app, arguments, out, err)) {
        return *status;
    }
    // prepared is set here, because a parse that ends without a status has run the callback to its
    // end.
    if (prepared->watch) {
        return composeWatch(*prepared, out, err);
    }
    const auto start = std::chrono::steady_clock::now();
    const RunChoices& choices = prepared->choices;
    const NightSettings& night = prepared->settings;
    // The shard is cut before the ordering, so inMovieOrder sorts and counts only this shard's
    // frames.
    std::vector<std::string> files = choices.shard.of(request.files);
    out << "settings: " << recordText(choices) << '\n';
    if (!prepared->alignment.empty()) {
        out << "movie: " << prepared->alignment << '\n';
    }
    if (night.animates()) {
        files = inMovieOrder(files, night, out);
    }
    if (choices.shard.count > 1) {
        out << "shard " << choices.shard.index << "/" << choices.shard.count << ": " << files.size()
            << " of " << request.files.size() << " files\n";
    }
    // Sends the heading lines out before the frames start to report.
    out << std::flush;

    Report report(static_cast<int>(files.size()), out, err);
    // Declared after the report it refers to, so it is destroyed first and the handler does not
    // outlive the report.
    const InterruptionGuard interruption([&](int signal) { report.interrupted(signal); });
    // Nothing here sets this flag, so a single run is not stopped through it.
    const std::atomic<bool> never{false};
    const std::optional<StepResult<MovieSummary>> movie =
        runNight(files, night, prepared->palette, report, never);
    // The frames' summary comes before the movie's result, and both are reported even when frames
    // failed.
    const int status = report.finish(std::chrono::steady_clock::now() - start);
    const int movieStatus =
        movie ? report.movie(night.animation.movie, night.animation, *movie) : 0;
    return std::max(status, movieStatus);
}

}  // namespace pyrelume
