// The pages, the teacher's report, and a school's own pages: the list of
// its classes and the files that list uses.
#include <boost/asio/post.hpp>

#include <cstdio>
#include <exception>

#include "server/answers.h"
#include "server/class_list_page.h"
#include "server/class_manifest.h"
#include "server/handlers.h"
#include "server/report_answers.h"
#include "server/school.h"

namespace server {

namespace {

Response PageAnswer(const App& app, const RequestHead& head) {
    const WebFile* file = FindWebFile(app.web, head.Path());
    return file == nullptr ? StatusAnswer(404) : WebFileAnswer(*file, head);
}

// A school's class installs as an app of its own (server/class_manifest.h).
Response ClassManifestAnswer(std::string_view name) {
    Response r;
    r.Set("Content-Type", "application/manifest+json");
    r.body = ClassManifest(name);
    return r;
}

// The report is made by work posted to pools->reports, so this function returns without waiting
// and the reply is sent from there. The job copies served, kind and reply and keeps no reference
// to call, so call need not outlive it.
void Report(Call& call, ReportKind kind) {
    Pools* pools = call.app.pools;
    boost::asio::post(pools->reports, [pools, served = call.served, kind, reply = call.reply] {
        try {
            reply(ReportAnswer(served->folder, kind, *pools));
        } catch (const std::exception& e) {
            // The exception's text goes to the log alone; the client gets a plain 500.
            std::fprintf(stderr, "numbo-server: the report of %s/Progress failed: %s\n", served->shown.c_str(),
                         e.what());
            reply(StatusAnswer(500, "the report failed"));
        }
    });
}

}  // namespace

void HandlePage(Call& call) {
    // Comes before the lookup in the web files, so a class gets the manifest made for its name
    // even if WEBDIR has a file of that path. With an empty room name the path is looked up like
    // the others.
    if (!call.room.name.empty() && call.head.Path() == "/manifest.webmanifest") {
        return call.reply(ClassManifestAnswer(call.room.name));
    }
    call.reply(PageAnswer(call.app, call.head));
}
void HandleReport(Call& call) { Report(call, ReportKind::kPage); }
void HandleReportCsv(Call& call) { Report(call, ReportKind::kDrillsCsv); }
void HandleFactsCsv(Call& call) { Report(call, ReportKind::kFactsCsv); }

// Needs an app with a school set, as app.classes.school is dereferenced here.
Response ClassListAnswer(const App& app, const RequestHead&) {
    Response r;
    r.Set("Content-Type", "text/html; charset=utf-8");
    r.body = ClassListPage(ListClasses(app.classes.school->folder, app.classes.school->maxClasses));
    return r;
}

Response SchoolFileAnswer(const App& app, const RequestHead& head) { return PageAnswer(app, head); }

}  // namespace server
