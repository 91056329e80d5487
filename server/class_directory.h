// The classes a server serves, and which of them a request is for: the one
// class of a classroom folder (--dir), at "/"; or a school's classes
// (--school), each under its name ("/4a/..."), with the school's own pages
// (the list of classes and its files) beside them.
#pragma once

#include <boost/asio/any_io_executor.hpp>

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
};

// In a school, the class's address ("/4a") is taken off the request's target;
// a class is made ready the first time it is asked for, its Progress writer
// on `writing`.
Placing PlaceRequest(ClassDirectory& classes, RequestHead& head, const boost::asio::any_io_executor& writing);

// The one folder's class gets its Progress writer on `writing` (a school's
// classes get theirs as they are first asked for).
void StartWriting(ClassDirectory& classes, const boost::asio::any_io_executor& writing);
// Every class's Progress writer goes, once nothing waits to be written.
void StopWriting(ClassDirectory& classes);

// Every few seconds: sessions and locks end on time, login windows and
// budgets that are full again go, a school's classes whose folders went are
// let go.
void TickClasses(ClassDirectory& classes);

}  // namespace server
