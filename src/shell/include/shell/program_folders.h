#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pyrelume {

// Where the program keeps its settings file and finds the palette strips and planet
// pictures it reads.
class ProgramFolders {
public:
    // Everything in one folder: the build tree, a portable folder, or the folder given with
    // --home. Implicit, so a folder stands wherever the program's folders are asked for.
    ProgramFolders(std::filesystem::path folder);  // NOLINT(google-explicit-constructor)
    // The settings file apart from the assets, which are looked for in each folder in turn.
    ProgramFolders(std::filesystem::path settingsFile,
                   std::vector<std::filesystem::path> assetFolders);

    const std::filesystem::path& settingsFile() const { return settingsFile_; }
    const std::vector<std::filesystem::path>& assetFolders() const { return assetFolders_; }
    // The first folder's copy of the file that exists; when none does, the path in the last
    // folder, where the program's own copy belongs, so that an error names it there.
    std::filesystem::path asset(std::string_view fileName) const;

private:
    std::filesystem::path settingsFile_;
    std::vector<std::filesystem::path> assetFolders_;
};

// The parts of the environment that place an installed program's files.
struct UserFolders {
    std::string xdgConfigHome{};  // $XDG_CONFIG_HOME
    std::string xdgDataHome{};    // $XDG_DATA_HOME
    std::string home{};           // $HOME, or the user's home from the password database
};

// The folders of a program whose executable lies in executableFolder. With the palette
// strips beside it (the build tree, a portable folder) everything stays there. Installed,
// with the assets in ../share/pyrelume, the settings go to the user's configuration folder
// and the user's own strips in the user's data folder come before the shipped ones.
ProgramFolders locateProgramFolders(const std::filesystem::path& executableFolder,
                                    const UserFolders& user);

// The folders of the running executable, placed by this process's environment, with the
// settings file's folder made when missing.
ProgramFolders programFoldersOfThisProcess();

}  // namespace pyrelume
