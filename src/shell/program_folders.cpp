#include "shell/program_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "shell/solar_image_processor_form.h"

namespace pyrelume {
namespace {

// One strip every copy of the program ships: its presence tells where the assets lie.
constexpr const char* kShippedAsset = "HalphaPaletteBright.bmp";
constexpr const char* kProgramFolderName = "pyrelume";

// The XDG base folder: the variable when it holds an absolute path (freedesktop.org
// base directories ignore a relative one), otherwise the fallback below the home folder.
std::filesystem::path baseFolder(const std::string& variable, const std::string& home,
                                 const char* fallbackBelowHome) {
    const std::filesystem::path given(variable);
    if (given.is_absolute()) {
        return given;
    }
    return std::filesystem::path(home) / fallbackBelowHome;
}

bool isFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

ProgramFolders::ProgramFolders(std::filesystem::path folder)
    : settingsFile_(folder / SolarImageProcessorForm::kSettingsFileName),
      assetFolders_{std::move(folder)} {}

ProgramFolders::ProgramFolders(std::filesystem::path settingsFile,
                               std::vector<std::filesystem::path> assetFolders)
    : settingsFile_(std::move(settingsFile)), assetFolders_(std::move(assetFolders)) {}

std::filesystem::path ProgramFolders::asset(std::string_view fileName) const {
    for (const std::filesystem::path& folder : assetFolders_) {
        if (isFile(folder / fileName)) {
            return folder / fileName;
        }
    }
    return assetFolders_.back() / fileName;
}

ProgramFolders locateProgramFolders(const std::filesystem::path& executableFolder,
                                    const UserFolders& user) {
    const std::filesystem::path shipped =
        (executableFolder / ".." / "share" / kProgramFolderName).lexically_normal();
    if (isFile(executableFolder / kShippedAsset) || !isFile(shipped / kShippedAsset)) {
        return ProgramFolders(executableFolder);
    }
    const std::filesystem::path config =
        baseFolder(user.xdgConfigHome, user.home, ".config") / kProgramFolderName;
    const std::filesystem::path data =
        baseFolder(user.xdgDataHome, user.home, ".local/share") / kProgramFolderName;
    return ProgramFolders(config / SolarImageProcessorForm::kSettingsFileName, {data, shipped});
}

ProgramFolders programFoldersOfThisProcess() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path folder =
        error ? std::filesystem::current_path() : executable.parent_path();
    UserFolders user{.xdgConfigHome = environmentValue("XDG_CONFIG_HOME"),
                     .xdgDataHome = environmentValue("XDG_DATA_HOME"),
                     .home = environmentValue("HOME")};
    if (user.home.empty()) {
        if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) {
            user.home = entry->pw_dir;
        }
    }
    ProgramFolders folders = locateProgramFolders(folder, user);
    // The settings file is written into an existing folder, as beside a portable executable;
    // an installed program's first run makes its folder in the user's configuration. Where
    // that fails, the first write reports it.
    std::filesystem::create_directories(folders.settingsFile().parent_path(), error);
    return folders;
}

}  // namespace pyrelume
