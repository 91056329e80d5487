#include "server/classroom_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <vector>

#include "platform/files.h"
#include "platform/runtime.h"
#include "profile/student_record.h"
#include "report/files.h"
#include "server/body_checks.h"
#include "setup/durable_file.h"
#include "setup/roster.h"

namespace server {

namespace {

// Opens an existing plain file for reading without following a link or
// waiting on a pipe; -1 when there is none.
int OpenPlainFile(std::string_view name, struct stat* st) {
    const std::string path = pc::files::Resolve(name);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

FolderFile ReadFolderFile(std::string_view name, std::size_t maxBytes) {
    FolderFile file;
    struct stat st {};
    const int fd = OpenPlainFile(name, &st);
    if (fd < 0) return file;
    if (static_cast<std::size_t>(st.st_size) > maxBytes) {
        ::close(fd);
        file.state = FolderFile::State::kTooLarge;
        return file;
    }
    file.state = FolderFile::State::kOk;
    char block[16384];
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            file.state = FolderFile::State::kFailed;
            break;
        }
        if (got == 0) break;
        file.bytes.append(block, static_cast<std::size_t>(got));
        if (file.bytes.size() > maxBytes) {
            file.state = FolderFile::State::kTooLarge;
            break;
        }
    }
    ::close(fd);
    if (file.state != FolderFile::State::kOk) file.bytes.clear();
    return file;
}

std::string_view ServedFolderName(std::string_view requested) {
    for (std::string_view name : {std::string_view(setup::kRosterFileName), std::string_view(kHelpFileName)}) {
        if (pc::files::SameIgnoringCase(requested, name)) return name;
    }
    return {};
}

bool SaveRosterFile(std::string_view records) {
    if (!IsRosterBody(records.size())) return false;
    std::vector<profile::RecordBytes> list(records.size() / profile::kRecordSize);
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::copy_n(records.data() + i * profile::kRecordSize, profile::kRecordSize, list[i].begin());
    }
    try {
        if (pc::files::Exists(setup::kRosterFileName)) {
            // The backup copies "numbo.cfg" as it is; a link there could lead
            // the copy to any file the server may read.
            struct stat st {};
            const int fd = OpenPlainFile(setup::kRosterFileName, &st);
            if (fd < 0) {
                std::fprintf(stderr, "numbo-server: %s is not a plain file; the roster was not saved\n",
                             setup::kRosterFileName);
                return false;
            }
            ::close(fd);
            setup::ReplaceWithCopy(setup::kRosterFileName, setup::kBackupFileName);
        }
        setup::ReplaceWithRecords(setup::kRosterFileName, list);
    } catch (const pc::ProgramExit&) {
        // The run-time error is on stderr; the previous file stays.
        return false;
    }
    return true;
}

void ProvideHelpFile(std::string_view bytes) {
    if (bytes.empty() || pc::files::Exists(kHelpFileName)) return;
    try {
        report::ReplaceFile(kHelpFileName, std::string(bytes));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "numbo-server: %s\n", e.what());
    }
}

}  // namespace server
