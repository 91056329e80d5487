#include "server/school_classes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "server/classroom_files.h"
#include "server/school.h"

namespace server {

namespace {

// The entry `name` of the school folder is still the folder that was opened.
bool StillThere(const SchoolClasses& school, const std::string& name, const SchoolClasses::Open& open) {
    struct stat entry {};
    if (::fstatat(school.folder, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) return false;
    return S_ISDIR(entry.st_mode) && entry.st_dev == open.device && entry.st_ino == open.inode;
}

// With school.mutex held: the class is beyond the classes served; the admin
// is told once.
std::shared_ptr<Classroom> Beyond(SchoolClasses& school, std::string_view name, std::size_t classes) {
    if (school.toldBeyond.size() >= kMaxClassesLimit) school.toldBeyond.clear();
    if (school.toldBeyond.emplace(name).second) {
        std::fprintf(stderr,
                     "numbo-server: the class %.*s is not served: %s holds %zu classes, more than the %zu one "
                     "server serves (--max-classes); the first %zu by name are served\n",
                     static_cast<int>(name.size()), name.data(), school.shown.c_str(), classes, school.maxClasses,
                     school.maxClasses);
    }
    return nullptr;
}

}  // namespace

std::shared_ptr<Classroom> FindClass(SchoolClasses& school, std::string_view name,
                                     const boost::asio::any_io_executor& writing) {
    if (!IsClassName(name)) return nullptr;
    const std::lock_guard<std::mutex> guard(school.mutex);
    if (const auto found = school.open.find(name); found != school.open.end()) {
        return std::shared_ptr<Classroom>(found->second, &found->second->room);
    }
    folder::Opened opened = OpenClassFolder(school.folder, name);
    if (opened.error) return nullptr;
    // The classes served are counted by the school's folders, not by the
    // requests that came first: a class is served when it is one of the
    // first maxClasses by name, whichever were asked for before.
    const std::vector<std::string> classes = ListClasses(school.folder, kMaxClassesLimit);
    if (classes.size() > school.maxClasses) {
        const auto at = std::lower_bound(classes.begin(), classes.end(), name);
        if (static_cast<std::size_t>(at - classes.begin()) >= school.maxClasses) {
            return Beyond(school, name, classes.size());
        }
    }
    if (school.open.size() >= school.maxClasses) return Beyond(school, name, classes.size());
    auto open = std::make_shared<SchoolClasses::Open>(std::move(opened));
    const int dir = open->fd.get();
    Classroom& room = open->room;
    room.name = std::string(name);
    room.shown = school.shown + "/" + room.name;
    room.passwordFile = {dir, kPasswordFileName, school.shown + "/" + room.name + "/" + kPasswordFileName,
                         ClassOwner(name)};
    room.appends.bytesPerMinute = school.appendBytesPerMinute;
    room.answerAppends.bytesPerMinute = school.answerBytesPerMinute;
    if (!school.helpFile.empty()) ProvideHelpFile(dir, school.helpFile, room.shown);
    RepairProgress(dir, room.shown);
    RepairProgress(dir, room.shown, kAnswersLogName);
    room.writer = std::make_unique<ProgressWriter>(dir, writing, room.shown);
    room.answersWriter = std::make_unique<ProgressWriter>(dir, writing, room.shown, kAnswersLogName);
    school.open.emplace(std::string(name), open);
    return std::shared_ptr<Classroom>(open, &open->room);
}

void TickSchool(SchoolClasses& school) {
    std::vector<std::shared_ptr<SchoolClasses::Open>> served;
    {
        const std::lock_guard<std::mutex> guard(school.mutex);
        std::erase_if(school.retired, [](const std::weak_ptr<SchoolClasses::Open>& gone) { return gone.expired(); });
        for (auto it = school.open.begin(); it != school.open.end();) {
            if (StillThere(school, it->first, *it->second)) {
                served.push_back(it->second);
                ++it;
                continue;
            }
            std::fprintf(stderr, "numbo-server: the class %s is no longer in %s as it was: it is let go\n",
                         it->first.c_str(), school.shown.c_str());
            CloseClassroom(it->second->room);
            // Its folder is closed once the answers and jobs that use it are done.
            school.retired.push_back(it->second);
            it = school.open.erase(it);
        }
    }
    for (const auto& open : served) TickClassroom(open->room);
}

void StopWriting(SchoolClasses& school) {
    const std::lock_guard<std::mutex> guard(school.mutex);
    for (auto& [name, open] : school.open) {
        open->room.writer.reset();
        open->room.answersWriter.reset();
    }
    for (const auto& gone : school.retired) {
        if (const auto open = gone.lock()) {
            open->room.writer.reset();
            open->room.answersWriter.reset();
        }
    }
}

}  // namespace server
