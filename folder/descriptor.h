// The files of one folder, reached through descriptors: every function here
// names the folder it works in by an open descriptor (openat and friends),
// never by the process's current directory, so that one process can hold
// several folders at once. Failures come back as std::error_code: the
// system's errno values, and the few refusals of errors.h.
#pragma once

#include <sys/stat.h>

#include <string>
#include <system_error>

namespace folder {

// An open descriptor, closed when it goes.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { Close(); }
    Descriptor(Descriptor&& other) noexcept : fd_(other.Release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    // Gives the descriptor up without closing it.
    int Release();
    void Close();

private:
    int fd_ = -1;
};

// An entry opened: its descriptor and what fstat said of it, or the error.
struct Opened {
    Descriptor fd;
    struct stat info {};
    std::error_code error;
    bool created = false;  // made by this open (OpenForAppending)
};

// Opens `name` with openat and looks at what it opened, never waiting on a
// pipe (O_NONBLOCK, cleared again once the entry is known to be no pipe).
// Refuses a symbolic link when `flags` hold O_NOFOLLOW (Error::kSymbolicLink),
// a folder (EISDIR), a pipe or socket (Error::kNotAPlainFile), and a device
// unless `devicesToo`. `mode` is for a file that O_CREAT makes.
Opened OpenEntry(int dir, const std::string& name, int flags, mode_t mode = 0666, bool devicesToo = false);

// Opens the folder `path`, relative to the folder `at` (AT_FDCWD: the
// current directory, for paths from a command line).
Opened OpenFolder(int at, const std::string& path);

// Opens the folder `name`, an entry of the folder `dir` (no '/' in it),
// never through a symbolic link (Error::kSymbolicLink): a link there may
// lead anywhere, also to another folder the caller keeps apart.
Opened OpenSubfolder(int dir, const std::string& name);

// The folder a path names an entry of, opened, and the entry's name in it
// ("a/b/c": the folder "a/b" and "c"; "c": the folder "." and "c").
struct Place {
    Descriptor folder;
    std::string name;
    std::error_code error;
};
Place OpenPlace(int at, const std::string& path);

// The last errno as an error code.
std::error_code LastError();

}  // namespace folder
