/*
 * Gives the compose tests a shorthand for running the command and a throwaway folder whose frames
 * are picked by index: 0 and 1 are good, 2 is broken.
 */
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "cli/compose.h"
#include "fixture_files.h"
#include "script_harness.h"
#include "synthetic_sun.h"

namespace pyrelume {

inline CommandRun compose(const std::filesystem::path& home,
                          const std::vector<std::string>& arguments) {
    return runCommand(composeCommand, home, arguments);
}

// A night of three frames, one of them broken, with a disk of radius 60 at (100, 90).
struct Night {
    fixtures::TempFolder folder;
    std::vector<std::string> files;

    Night() {
        const fixtures::SunScene scene{200, 180, 100, 90, 60, 2};
        const auto samples = fixtures::syntheticSun(scene);
        for (const char* name : {"a.tif", "b.png"}) {
            files.push_back((folder / name).string());
        }
        fixtures::writeGrayTiff(files[0], scene.width, scene.height, 16, samples);
        fixtures::writeGrayPng(files[1], scene.width, scene.height, 16, samples);
        files.push_back((folder / "broken.tif").string());
        // Begins like a little-endian TIFF, with II and the number 42, but ends after six bytes,
        // halfway through the four-byte offset of the first directory.
        fixtures::writeBytes(files[2], {'I', 'I', 42, 0, 1, 2});
    }
    bool made(const std::string& name) const {
        return std::filesystem::exists(folder / "processed" / name);
    }
};

}  // namespace pyrelume
