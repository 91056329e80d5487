#include "server/class_directory.h"

#include <optional>
#include <string>
#include <string_view>

#include "server/answers.h"
#include "server/progress_writer.h"
#include "server/route_table.h"
#include "server/school.h"

namespace server {

namespace {

// Finds the class a school's request is for: "/4a/drill.html" is
// "/drill.html" of class 4a. The first segment is compared as sent, never
// decoded, so no spelling but the class's own name reaches it. The school's
// own pages (server/route_table.h) are no class's.
void PlaceInSchool(SchoolClasses& school, const RequestHead& head, const ClassJobs& jobs, const Placed& placed) {
    const std::string_view path = head.Path();
    if (SchoolRouteOf(path) != nullptr) return placed(Placing{});
    const auto refuse = [&placed](Response r) {
        Placing placing;
        placing.answer = std::move(r);
        placed(std::move(placing));
    };
    if (path.size() < 2 || path.front() != '/') return refuse(StatusAnswer(404));
    const std::size_t end = path.find('/', 1);
    const std::string name(path.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1));
    if (!IsClassName(name)) return refuse(StatusAnswer(404));
    // "/4a": the class's start page is "/4a/", where its pages' relative
    // addresses lead into the class; the query goes with it.
    std::optional<std::string> moved;
    if (end == std::string_view::npos) moved = "/" + name + "/" + head.target.substr(path.size());
    const bool finding = FindClass(school, name, jobs, [placed, moved](std::shared_ptr<Classroom> room) {
        Placing placing;
        if (room == nullptr) {
            placing.answer = StatusAnswer(404);
        } else if (moved) {
            Response r = StatusAnswer(301);
            r.Set("Location", *moved);
            placing.answer = std::move(r);
        } else {
            placing.address = 1 + room->name.size();
            placing.room = std::move(room);
        }
        placed(std::move(placing));
    });
    if (!finding) {
        Response r = StatusAnswer(503, "too many classes are being opened; try again in a moment");
        r.Set("Retry-After", "1");
        refuse(std::move(r));
    }
}

}  // namespace

ClassDirectory OneClass(int folder) {
    ClassDirectory classes;
    classes.only = std::make_shared<Classroom>(folder);
    classes.only->passwordFile = {folder, kPasswordFileName, kPasswordFileName, {}};
    return classes;
}

void PlaceRequest(ClassDirectory& classes, const RequestHead& head, const ClassJobs& jobs, const Placed& placed) {
    if (classes.school) return PlaceInSchool(*classes.school, head, jobs, placed);
    Placing placing;
    placing.room = classes.only;
    placed(std::move(placing));
}

void StartWriting(ClassDirectory& classes, const boost::asio::any_io_executor& writing) {
    if (!classes.only) return;
    Classroom& room = *classes.only;
    room.writer = std::make_unique<ProgressWriter>(room.folder, writing, room.shown);
    room.answersWriter = std::make_unique<ProgressWriter>(room.folder, writing, room.shown, kAnswersLogName);
}

void StopWriting(ClassDirectory& classes) {
    if (classes.only) {
        classes.only->writer.reset();
        classes.only->answersWriter.reset();
    }
    if (classes.school) StopWriting(*classes.school);
}

void TickClasses(ClassDirectory& classes, const ClassJobs& jobs) {
    if (classes.only) TickClassroom(*classes.only);
    if (classes.school) TickSchool(*classes.school, jobs.opening);
}

}  // namespace server
