#include "image/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "image/errors.h"
#include "image/leftovers.h"

namespace pyrelume {
namespace {

[[noreturn]] void failWrite(const std::string& path, int error) {
    throw WriteError("Cannot create file " + path + ": " + std::strerror(error),
                     writeFaultOf(error));
}

// Closes a descriptor once, when its scope ends.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    // The error of the close, 0 when it went well: a full device may only show here.
    int close() {
        const int closed = fd_ >= 0 ? ::close(fd_) : 0;
        fd_ = -1;
        return closed == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// Creates a hidden file beside the target under a name no other writer, in this process or
// another, is using. Mode 0666 lets the umask decide, as for any new file.
int createTemporary(const std::string& folder, const std::string& name, std::string& temporary,
                    const std::string& path) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0;; ++attempt) {
        temporary = folder + "/." + name + "." + std::to_string(::getpid()) + "-" +
                    std::to_string(counter++) + ".tmp";
        int fd = -1;
        int error = 0;
        makeNoted([&]() -> std::optional<std::filesystem::path> {
            fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            error = errno;
            return fd >= 0 ? std::optional<std::filesystem::path>(temporary) : std::nullopt;
        });
        if (fd >= 0) {
            return fd;
        }
        if (error != EEXIST || attempt == 100) {
            failWrite(path, error);
        }
    }
}

// Without this the rename may still be lost in a crash; the data itself is already safe,
// so a folder that cannot be synced is no reason to fail.
void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool isRegularFile(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

void copyFile(const std::string& from, const std::string& to) {
    const Descriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (source.get() < 0) {
        const int error = errno;
        throw WriteError("Cannot read file " + from + ": " + std::strerror(error),
                         writeFaultOf(error));
    }
    Descriptor target(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (target.get() < 0) {
        failWrite(to, errno);
    }
    const auto abandon = [&](int error) {
        // Only a file the copy made is taken away, never a device it was pointed at.
        if (isRegularFile(target.get())) {
            ::unlink(to.c_str());
        }
        target.close();
        failWrite(to, error);
    };
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = ::read(source.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            abandon(errno);
        }
        if (got == 0) {
            break;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t written =
                ::write(target.get(), buffer.data() + done, static_cast<std::size_t>(got - done));
            if (written < 0 && errno != EINTR) {
                abandon(errno);
            }
            done += written > 0 ? written : 0;
        }
    }
    const bool made = isRegularFile(target.get());
    if (const int error = target.close(); error != 0) {
        if (made) {
            ::unlink(to.c_str());
        }
        failWrite(to, error);
    }
}

void writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::filesystem::path target(path);
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    std::string temporary;
    int fd = createTemporary(folder, target.filename().string(), temporary, path);

    const auto abandon = [&](int error) {
        if (fd >= 0) {
            ::close(fd);
        }
        ::unlink(temporary.c_str());
        forgetNoted(temporary);
        failWrite(path, error);
    };
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno != EINTR) {
            abandon(errno);
        }
        done += written > 0 ? static_cast<std::size_t>(written) : 0;
    }
    if (::fsync(fd) != 0) {
        abandon(errno);
    }
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
        abandon(errno);
    }
    forgetNoted(temporary);
    syncFolder(folder);
}

}  // namespace pyrelume
