#pragma once

#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/session_runner.h"
#include "fixture_files.h"

namespace pyrelume {

struct ScriptRun {
    int status;
    std::string out;
    std::string err;
};

inline ScriptRun runScript(const std::filesystem::path& home, const std::string& script) {
    std::ostringstream out, err;
    std::istringstream in(script);
    SessionRunner runner(home, out, err);
    const int status = runner.run(in);
    return {status, out.str(), err.str()};
}

// Reads an 8-bit RGBA PNG back into pixels, each as the Color32 of its four bytes.
inline Bitmap32 readRgbaPng(const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << path;
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr));
    Bitmap32 bitmap(static_cast<int>(image.width), static_cast<int>(image.height));
    for (std::size_t i = 0; i < bitmap.pixelCount(); ++i) {
        const png_byte* p = &bytes[4 * i];
        bitmap.pixels()[i] = color32(p[3], p[0], p[1], p[2]);
    }
    return bitmap;
}

// A session that starts by loading `source` at the given camera dynamic, with an empty
// suffix for the results that follow; images can be dumped and read back by name.
struct LoadedSession {
    fixtures::TempFolder home;
    std::filesystem::path source = home / "sun.tif";
    std::string cameraBit;

    explicit LoadedSession(std::string cameraDynamic) : cameraBit(std::move(cameraDynamic)) {}

    ScriptRun run(const std::string& script) const {
        return runScript(home.path(), "set CameraBit " + cameraBit + "\ndialog " + source.string() +
                                          "\nclick ButtonLoadImage\nset EditSuffix \"\"\n" +
                                          script);
    }
    std::string dump(const std::string& image, const std::string& as) const {
        return "dump " + image + " " + (home / (as + ".png")).string() + "\n";
    }
    Bitmap32 dumped(const std::string& as) const { return readRgbaPng(home / (as + ".png")); }
    bool saved(const std::string& name) const {
        return std::filesystem::exists(home / "processed" / name);
    }
};

// What a plain command (colorize-dir, compose) answered.
struct CommandRun {
    int status;
    std::string out;
    std::string err;
};

template <class Command>
CommandRun runCommand(Command command, const std::filesystem::path& home,
                      const std::vector<std::string>& arguments) {
    std::ostringstream out, err;
    const int status = command(arguments, home, false, out, err);
    return {status, out.str(), err.str()};
}

// Runs the built pyrelume-cli through the shell with `arguments` (quoted as the shell wants
// them), its output going to files in `folder` rather than a terminal.
inline CommandRun runProgram(const std::filesystem::path& folder, const std::string& arguments) {
    const std::filesystem::path out = folder / "program-out.txt";
    const std::filesystem::path err = folder / "program-err.txt";
    const std::string command = std::string(PYRELUME_BIN_DIR) + "/pyrelume-cli " + arguments +
                                " >" + out.string() + " 2>" + err.string() + " </dev/null";
    const int status = std::system(command.c_str());
    const auto text = [](const std::filesystem::path& path) {
        std::ifstream file(path);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text(out), text(err)};
}

// What a child writes into `pipe` up to `marker`, or up to its end or a minute's silence.
inline std::string readUntil(FILE* pipe, const std::string& marker) {
    std::string seen;
    pollfd ready{fileno(pipe), POLLIN, 0};
    while (seen.find(marker) == std::string::npos && poll(&ready, 1, 60000) == 1) {
        char buffer[512];
        const ssize_t got = read(fileno(pipe), buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        seen.append(buffer, static_cast<std::size_t>(got));
    }
    return seen;
}

}  // namespace pyrelume
