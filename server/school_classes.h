// The classes a school's server serves: each class's state is made the
// first time one of its addresses is asked for, so a class made while the
// server runs is served at once, and let go once its folder is no longer
// the one that was opened (removed, renamed, replaced), so nothing is ever
// written into a folder that is no class any more. A class let go keeps its
// folder open only while answers and jobs under way still use it.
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

    std::mutex mutex;  // guards the two below
    std::map<std::string, std::shared_ptr<Open>, std::less<>> open;
    // Classes let go: unserved, but kept while answers and jobs under way
    // use them (they hold them), then closed; forgotten at the next tick.
    std::vector<std::weak_ptr<Open>> retired;
    // Classes the admin was told are beyond maxClasses (told once each).
    std::set<std::string, std::less<>> toldBeyond;
};

// The class `name` of the school, its state made now if it has none yet
// (its help file put in place, an unfinished last line of Progress cut, its
// Progress writer made on `writing`); null when the school folder has no
// class of that name (a name outside the pattern, a link, no folder), or
// already serves as many classes as it may, or the class is not among the
// first maxClasses of the school folder by name (said on the log, once a
// class).
std::shared_ptr<Classroom> FindClass(SchoolClasses& school, std::string_view name,
                                     const boost::asio::any_io_executor& writing);

// Lets the classes go whose folders are no longer there as they were
// opened, then ticks the others (TickClassroom).
void TickSchool(SchoolClasses& school);

// Every class's Progress writer goes: for the end of serving, once nothing
// waits to be written.
void StopWriting(SchoolClasses& school);

}  // namespace server
