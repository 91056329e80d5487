// The classes a school's server serves: each class's state is made the
// first time one of its addresses is asked for, so a class made while the
// server runs is served at once, and let go once its folder is no longer
// the one that was opened (removed, renamed, replaced), so nothing is ever
// written into a folder that is no class any more. A class let go keeps its
// folder open only while answers and jobs under way still use it.
//
// A class is opened by a job of its own, never on a connection's thread:
// its folder, the school's listing, its help file and its Progress are file
// operations that a slow disk or a hostile folder may hold up, and they
// then hold up only the requests for that class. The school's mutex guards
// the maps alone and is never held over a file operation.
#pragma once

#include <sys/types.h>

#include <boost/asio/any_io_executor.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "folder/descriptor.h"
#include "server/classroom.h"
#include "server/school.h"

namespace server {

// Where a class's jobs run: its opening (file operations), and its Progress
// writer's appends.
struct ClassJobs {
    boost::asio::any_io_executor opening;
    boost::asio::any_io_executor writing;
};

// Gets the class asked for once it is found: null when there is none to
// serve.
using FoundClass = std::function<void(std::shared_ptr<Classroom>)>;

struct SchoolClasses {
    // A class being served: its folder, held open, and which folder that is.
    struct Open {
        explicit Open(folder::Opened opened)
            : fd(std::move(opened.fd)), device(opened.info.st_dev), inode(opened.info.st_ino), room(fd.get()) {}

        folder::Descriptor fd;
        dev_t device = 0;
        ino_t inode = 0;
        Classroom room;
    };

    int folder = -1;                         // the school folder, open for the server's life
    std::string shown;                       // its path as the administrator gave it, for messages
    std::string helpFile;                    // put into a class's folder that has none
    std::uint64_t appendBytesPerMinute = 0;  // each class's append budget per client
    std::uint64_t answerBytesPerMinute = 0;  // ... and its Answers budget
    // The classes served: the first this many class folders by name, the
    // ones the list of classes shows.
    std::size_t maxClasses = kMaxClasses;

    std::mutex mutex;  // guards the members below
    std::map<std::string, std::shared_ptr<Open>, std::less<>> open;
    // Classes being opened, by one job each, and the requests that wait for
    // each; never more than maxClasses at once.
    std::map<std::string, std::vector<FoundClass>, std::less<>> opening;
    // Openings that took a place among the classes served and are not in
    // `open` yet: with `open`, never more than maxClasses.
    std::size_t placesTaken = 0;
    // Classes let go: unserved, but kept while answers and jobs under way
    // use them (they hold them), then closed; forgotten at the next tick.
    std::vector<std::weak_ptr<Open>> retired;
    bool looking = false;  // a look for classes to let go is posted and not done
    // Classes the admin was told are beyond maxClasses (told once each).
    std::set<std::string, std::less<>> toldBeyond;
};

// Finds the class `name` of the school for `found`: at once, on this thread,
// when it is served already or the name is no class name (null); else, when
// it is first asked for, from the job on `jobs.opening` that makes its state
// (its folder opened, its help file put in place, an unfinished last line of
// Progress cut, its Progress writer made on `jobs.writing`). Requests for a
// class being opened wait for that one opening. Null when the school folder
// has no class of that name (a link, no folder), or already serves as many
// classes as it may, or the class is not among the first maxClasses of the
// school folder by name (said on the log, once a class).
// False, with `found` never called, when maxClasses openings wait already.
bool FindClass(SchoolClasses& school, std::string_view name, const ClassJobs& jobs, FoundClass found);

// Ticks the classes served (TickClassroom), and posts to `looking` a look
// for the classes to let go (LetGoneClassesGo), unless the one posted
// before is not done.
void TickSchool(SchoolClasses& school, const boost::asio::any_io_executor& looking);
// Lets the classes go whose folders are no longer there as they were
// opened: file operations, for a job.
void LetGoneClassesGo(SchoolClasses& school);

// Every class's Progress writer goes: for the end of serving, once nothing
// waits to be written.
void StopWriting(SchoolClasses& school);

}  // namespace server
