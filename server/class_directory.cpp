#include "server/class_directory.h"

#include <string>
#include <string_view>

#include "server/answers.h"
#include "server/progress_writer.h"
#include "server/route_table.h"
#include "server/school.h"

namespace server {

namespace {

// Finds the class a school's request is for and takes its address off the
// target: "/4a/drill.html" is "/drill.html" of class 4a. The first segment
// is compared as sent, never decoded, so no spelling but the class's own
// name reaches it. The school's own pages (server/route_table.h) are no
// class's.
Placing PlaceInSchool(SchoolClasses& school, RequestHead& head, const boost::asio::any_io_executor& writing) {
    Placing placing;
    const std::string_view path = head.Path();
    if (SchoolRouteOf(path) != nullptr) return placing;
    const auto refuse = [&placing](Response r) {
        placing.answer = std::move(r);
        return placing;
    };
    if (path.size() < 2 || path.front() != '/') return refuse(StatusAnswer(404));
    const std::size_t end = path.find('/', 1);
    const std::string name(path.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1));
    if (!IsClassName(name)) return refuse(StatusAnswer(404));
    std::shared_ptr<Classroom> room = FindClass(school, name, writing);
    if (room == nullptr) return refuse(StatusAnswer(404));
    if (end == std::string_view::npos) {
        // "/4a": the class's start page is "/4a/", where its pages' relative
        // addresses lead into the class.
        Response r = StatusAnswer(301);
        r.Set("Location", "/" + name + "/" + head.target.substr(path.size()));
        return refuse(std::move(r));
    }
    head.target.erase(0, 1 + name.size());
    placing.room = std::move(room);
    return placing;
}

}  // namespace

ClassDirectory OneClass(int folder) {
    ClassDirectory classes;
    classes.only = std::make_shared<Classroom>(folder);
    classes.only->passwordFile = {folder, kPasswordFileName, kPasswordFileName, {}};
    return classes;
}

Placing PlaceRequest(ClassDirectory& classes, RequestHead& head, const boost::asio::any_io_executor& writing) {
    if (classes.school) return PlaceInSchool(*classes.school, head, writing);
    Placing placing;
    placing.room = classes.only;
    return placing;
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

void TickClasses(ClassDirectory& classes) {
    if (classes.only) TickClassroom(*classes.only);
    if (classes.school) TickSchool(*classes.school);
}

}  // namespace server
