#include "server/school_classes.h"

#include <fcntl.h>
#include <sys/stat.h>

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

}  // namespace

Classroom* FindClass(SchoolClasses& school, std::string_view name, const boost::asio::any_io_executor& writing) {
    if (!IsClassName(name)) return nullptr;
    const std::lock_guard<std::mutex> guard(school.mutex);
    if (const auto found = school.open.find(name); found != school.open.end()) return found->second->room.get();
    if (school.open.size() >= kMaxClasses) return nullptr;
    folder::Opened opened = OpenClassFolder(school.folder, name);
    if (opened.error) return nullptr;
    auto open = std::make_unique<SchoolClasses::Open>();
    open->device = opened.info.st_dev;
    open->inode = opened.info.st_ino;
    open->fd = std::move(opened.fd);
    const int dir = open->fd.get();
    auto room = std::make_unique<Classroom>(dir);
    room->name = std::string(name);
    room->shown = school.shown + "/" + room->name;
    room->passwordFile = {dir, kPasswordFileName, school.shown + "/" + room->name + "/" + kPasswordFileName,
                          ClassOwner(name)};
    room->appends.bytesPerMinute = school.appendBytesPerMinute;
    if (!school.helpFile.empty()) ProvideHelpFile(dir, school.helpFile, room->shown);
    RepairProgress(dir, room->shown);
    room->writer = std::make_unique<ProgressWriter>(dir, writing, room->shown);
    open->room = std::move(room);
    Classroom* served = open->room.get();
    school.open.emplace(std::string(name), std::move(open));
    return served;
}

void TickSchool(SchoolClasses& school) {
    std::vector<Classroom*> served;
    {
        const std::lock_guard<std::mutex> guard(school.mutex);
        for (auto it = school.open.begin(); it != school.open.end();) {
            if (StillThere(school, it->first, *it->second)) {
                served.push_back(it->second->room.get());
                ++it;
                continue;
            }
            std::fprintf(stderr, "numbo-server: the class %s is no longer in %s as it was: it is let go\n",
                         it->first.c_str(), school.shown.c_str());
            CloseClassroom(*it->second->room);
            school.retired.push_back(std::move(it->second));
            it = school.open.erase(it);
        }
    }
    for (Classroom* room : served) TickClassroom(*room);
}

void StopWriting(SchoolClasses& school) {
    const std::lock_guard<std::mutex> guard(school.mutex);
    for (auto& [name, open] : school.open) open->room->writer.reset();
    for (auto& open : school.retired) open->room->writer.reset();
}

}  // namespace server
