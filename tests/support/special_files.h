#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace pyrelume::fixtures {

// Names in a folder that are no files of bytes, as a person may give them for frames.
enum class SpecialFile { Fifo, CharacterDevice, Folder, Socket };

// Makes `kind` at `path` (a character device is a link to /dev/null: only root makes device
// nodes). A FIFO is held open for writing with bytes no picture begins with, so a reader that
// opens it fails at once instead of hanging the test; the descriptor goes with the object.
class SpecialFileAt {
public:
    SpecialFileAt(SpecialFile kind, const std::filesystem::path& path) {
        switch (kind) {
            case SpecialFile::Fifo: {
                EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
                fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);  // a FIFO opened so never waits
                const std::vector<char> junk(32 * 1024, 'x');
                EXPECT_EQ(::write(fd_, junk.data(), junk.size()),
                          static_cast<ssize_t>(junk.size()));
                break;
            }
            case SpecialFile::CharacterDevice:
                std::filesystem::create_symlink("/dev/null", path);
                break;
            case SpecialFile::Folder:
                std::filesystem::create_directory(path);
                break;
            case SpecialFile::Socket: {
                fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
                EXPECT_EQ(::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address),
                          0)
                    << std::strerror(errno);
                break;
            }
        }
    }
    ~SpecialFileAt() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    SpecialFileAt(const SpecialFileAt&) = delete;
    SpecialFileAt& operator=(const SpecialFileAt&) = delete;

private:
    int fd_ = -1;
};

// The words a load uses for `kind`.
inline const char* specialFileWords(SpecialFile kind) {
    switch (kind) {
        case SpecialFile::Fifo:
            return "a FIFO (named pipe)";
        case SpecialFile::CharacterDevice:
            return "a character device";
        case SpecialFile::Folder:
            return "a folder";
        case SpecialFile::Socket:
            return "a socket";
    }
    return "";
}

// The message of a load refused because `path` is `kind`.
inline std::string notAFileMessage(SpecialFile kind, const std::filesystem::path& path) {
    return "cannot open file " + path.string() + ": it is " + specialFileWords(kind) +
           ", not a file";
}

inline const SpecialFile kSpecialFiles[] = {SpecialFile::Fifo, SpecialFile::CharacterDevice,
                                            SpecialFile::Folder, SpecialFile::Socket};

}  // namespace pyrelume::fixtures
