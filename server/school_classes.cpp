#include "server/school_classes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <boost/asio/post.hpp>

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
    // Device and inode together identify the folder, so a new folder under the old name is told
    // apart. The descriptor held open keeps the old inode number from being used again meanwhile.
    return S_ISDIR(entry.st_mode) && entry.st_dev == open.device && entry.st_ino == open.inode;
}

// With school.mutex held: whether the admin is yet to be told that the
// class is beyond the classes served (told once a class).
bool FirstTimeBeyond(SchoolClasses& school, std::string_view name) {
    if (school.toldBeyond.size() >= kMaxClassesLimit) school.toldBeyond.clear();
    return school.toldBeyond.emplace(name).second;
}

void SayBeyond(const SchoolClasses& school, std::string_view name, std::size_t classes) {
    std::fprintf(stderr,
                 "numbo-server: the class %.*s is not served: %s holds %zu classes, more than the %zu one "
                 "server serves (--max-classes); the first %zu by name are served\n",
                 static_cast<int>(name.size()), name.data(), school.shown.c_str(), classes, school.maxClasses,
                 school.maxClasses);
}

// The state of the class `name`, made; null when there is no class of that
// name to serve. File operations: never with school.mutex held.
std::shared_ptr<SchoolClasses::Open> MakeClass(SchoolClasses& school, const std::string& name,
                                               const boost::asio::any_io_executor& writing) {
    folder::Opened opened = OpenClassFolder(school.folder, name);
    if (opened.error) return nullptr;
    // The classes served are counted by the school's folders, not by the
    // requests that came first: a class is served when it is one of the
    // first maxClasses by name, whichever were asked for before.
    const std::vector<std::string> classes = ListClasses(school.folder, kMaxClassesLimit);
    const bool amongFirst = classes.size() <= school.maxClasses ||
                            static_cast<std::size_t>(std::lower_bound(classes.begin(), classes.end(), name) -
                                                     classes.begin()) < school.maxClasses;
    bool served = false;
    bool tell = false;
    {
        const std::lock_guard<std::mutex> guard(school.mutex);
        served = amongFirst && school.open.size() + school.placesTaken < school.maxClasses;
        if (served) {
            ++school.placesTaken;
        } else {
            tell = FirstTimeBeyond(school, name);
        }
    }
    if (!served) {
        if (tell) SayBeyond(school, name, classes.size());
        return nullptr;
    }
    auto open = std::make_shared<SchoolClasses::Open>(std::move(opened));
    const int dir = open->fd.get();
    Classroom& room = open->room;
    room.name = name;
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
    return open;
}

// The job that opens the class `name`: it is served from now on (or found
// to be none), and every request that waited for it goes on.
void OpenClass(SchoolClasses& school, const std::string& name, const boost::asio::any_io_executor& writing) {
    const std::shared_ptr<SchoolClasses::Open> made = MakeClass(school, name, writing);
    std::vector<FoundClass> waiting;
    {
        const std::lock_guard<std::mutex> guard(school.mutex);
        if (made) {
            --school.placesTaken;
            school.open.emplace(name, made);
        }
        if (auto node = school.opening.extract(name); !node.empty()) waiting = std::move(node.mapped());
    }
    const std::shared_ptr<Classroom> room = made ? std::shared_ptr<Classroom>(made, &made->room) : nullptr;
    for (FoundClass& found : waiting) found(room);
}

}  // namespace

bool FindClass(SchoolClasses& school, std::string_view name, const ClassJobs& jobs, FoundClass found) {
    if (!IsClassName(name)) {
        found(nullptr);
        return true;
    }
    std::shared_ptr<Classroom> room;
    {
        const std::lock_guard<std::mutex> guard(school.mutex);
        if (const auto served = school.open.find(name); served != school.open.end()) {
            room = std::shared_ptr<Classroom>(served->second, &served->second->room);
        } else if (const auto waiting = school.opening.find(name); waiting != school.opening.end()) {
            waiting->second.push_back(std::move(found));
            return true;
        } else {
            // However many names are asked for, no more openings wait than
            // the classes one server serves.
            if (school.opening.size() >= school.maxClasses) return false;
            school.opening[std::string(name)].push_back(std::move(found));
            // (Posting only queues the job: it takes the mutex when it runs.)
            boost::asio::post(jobs.opening, [&school, name = std::string(name), writing = jobs.writing] {
                OpenClass(school, name, writing);
            });
            return true;
        }
    }
    found(std::move(room));
    return true;
}

void LetGoneClassesGo(SchoolClasses& school) {
    std::vector<std::pair<std::string, std::shared_ptr<SchoolClasses::Open>>> served;
    {
        const std::lock_guard<std::mutex> guard(school.mutex);
        served.assign(school.open.begin(), school.open.end());
    }
    // The folders are looked at without the mutex: a slow one holds up this
    // look only.
    std::vector<std::shared_ptr<SchoolClasses::Open>> gone;
    for (const auto& [name, open] : served) {
        if (!StillThere(school, name, *open)) gone.push_back(open);
    }
    if (gone.empty()) return;
    std::vector<std::string> letGo;
    {
        const std::lock_guard<std::mutex> guard(school.mutex);
        for (const auto& open : gone) {
            const auto it = school.open.find(open->room.name);
            if (it == school.open.end() || it->second != open) continue;
            CloseClassroom(open->room);
            // Its folder is closed once the answers and jobs that use it are done.
            school.retired.push_back(open);
            school.open.erase(it);
            letGo.push_back(open->room.name);
        }
    }
    for (const std::string& name : letGo) {
        std::fprintf(stderr, "numbo-server: the class %s is no longer in %s as it was: it is let go\n", name.c_str(),
                     school.shown.c_str());
    }
}

void TickSchool(SchoolClasses& school, const boost::asio::any_io_executor& looking) {
    std::vector<std::shared_ptr<SchoolClasses::Open>> served;
    bool look = false;
    {
        const std::lock_guard<std::mutex> guard(school.mutex);
        std::erase_if(school.retired, [](const std::weak_ptr<SchoolClasses::Open>& gone) { return gone.expired(); });
        for (const auto& [name, open] : school.open) served.push_back(open);
        look = !school.looking;
        school.looking = true;
    }
    for (const auto& open : served) TickClassroom(open->room);
    if (!look) return;
    boost::asio::post(looking, [&school] {
        LetGoneClassesGo(school);
        const std::lock_guard<std::mutex> guard(school.mutex);
        school.looking = false;
    });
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
