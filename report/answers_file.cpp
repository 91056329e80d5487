/*
 * Finds the Answers file beside a log and streams it through an AnswersReader, which hands each
 * readable line to the caller's FactCounter. Failures to open or read become one runtime_error
 * that names the path.
 */
#include "report/answers_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "folder/descriptor.h"
#include "folder/names.h"
#include "report/answers_parser.h"
#include "report/log_source.h"

namespace report {

namespace {

std::runtime_error CannotRead(const std::string& path, int error) {
    return std::runtime_error("cannot read '" + path + "': " + std::strerror(error));
}

}  // namespace

std::string AnswersBeside(const std::string& logPath) {
    const auto slash = logPath.rfind('/');
    // The slash stays with the folder: "logs/Progress" gives "logs/", a bare "Progress" gives an
    // empty folder.
    const std::string folder = slash == std::string::npos ? std::string() : logPath.substr(0, slash + 1);
    // Found as the classroom programs find it: without regard to letter case.
    const folder::Opened here = folder::OpenFolder(AT_FDCWD, ".");
    return folder::FindName(here.fd.IsOpen() ? here.fd.get() : AT_FDCWD, folder + "Answers");
}

bool AnswersExist(const std::string& path) {
    struct stat st {};
    // lstat does not follow a symbolic link, so a link to nothing still counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

FactData ReadAnswersFile(const std::string& path, FactCounter& counter) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw CannotRead(path, errno);
    struct stat st {};
    // Opening a directory read-only succeeds, so it is turned away here, before any read.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        throw CannotRead(path, EISDIR);
    }
    AnswersReader reader(counter);
    try {
        LogSource source(fd);
        for (std::string_view piece; !(piece = source.Next(LogSource::kBlockBytes)).empty();) reader.Feed(piece);
    } catch (const std::system_error& e) {
        close(fd);
        throw CannotRead(path, e.code().value());
    }
    close(fd);
    // Must come before counter.Finish: a last line without a line end reaches the counter only
    // here.
    reader.Finish();
    return counter.Finish(reader.LineCount(), reader.Unreadable());
}

}  // namespace report
