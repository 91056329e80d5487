// The classes a server serves, and which of them a request is for: the one
// class of a classroom folder (--dir), at "/"; or a school's classes
// (--school), each under its name ("/4a/..."), with the school's own pages
// (the list of classes and its files) beside them.
#pragma once

#include <boost/asio/any_io_executor.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "server/classroom.h"
#include "server/http_types.h"
#include "server/school_classes.h"

namespace server {

struct ClassDirectory {
    std::shared_ptr<Classroom> only;        // one folder: its class
    std::unique_ptr<SchoolClasses> school;  // a school: its classes by name
};

// A directory of the one class of the classroom folder `folder` (held open
// by the caller while it is served).
ClassDirectory OneClass(int folder);

// Where a request goes: the class it is for, or, for none, the school's own
// pages; or an answer that ends it here (no such class, a redirect).
struct Placing {
    std::shared_ptr<Classroom> room;  // held while the request is answered
    std::optional<Response> answer;
    // How much of the target is the class's address ("/4a"), to be taken off.
    std::size_t address = 0;
};
using Placed = std::function<void(Placing)>;

// Places a request: `placed` gets its Placing at once, on this thread, when
// that needs no file operation (one folder's class, the school's pages, a
// class served already, a name that is no class name); else, for a class of
// a school first asked for, from the job on `jobs.opening` that opens it
// (with its Progress writer on `jobs.writing`). A school answers 503 at once
// when as many classes are being opened as it serves.
void PlaceRequest(ClassDirectory& classes, const RequestHead& head, const ClassJobs& jobs, const Placed& placed);

// The one folder's class gets its Progress writer on `writing` (a school's
// classes get theirs as they are first asked for).
void StartWriting(ClassDirectory& classes, const boost::asio::any_io_executor& writing);
// Every class's Progress writer goes, once nothing waits to be written.
void StopWriting(ClassDirectory& classes);

// Every few seconds: sessions and locks end on time, login windows and
// budgets that are full again go, a school's classes whose folders went are
// let go (a school's as a job on `jobs.opening`, which looks at the folders).
void TickClasses(ClassDirectory& classes, const ClassJobs& jobs);

}  // namespace server
