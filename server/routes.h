// What the server answers: the pages, the classroom folder's interface under
// /api/ and the teacher's report; in a school, all of that for each class
// under its name ("/4a/api/..."), and the list of classes at "/". Every
// route's policy is its entry in the route table (server/route_table.h);
// Admit (server/admission.h) follows it when a request's head is read, and
// Handle when its body is. Both run on the connections' threads, several at
// once; file reads, saves, disk flushes, password checks and reports go to
// the pools (server/pools.h) and the Progress writers, and their answers go
// back to the connection through its Reply.
#pragma once

#include <string>

#include "server/admission.h"
#include "server/answers.h"
#include "server/app.h"
#include "server/route_table.h"

namespace server {

// Answers an admitted request with its whole body, through `reply`, at once
// or later from a job.
void Handle(App& app, const RequestHead& head, const Admission& admission, std::string body, const Reply& reply);
// Admits and answers a request whose body is known already (the server's
// own process, in the tests); a class first asked for is opened by a job
// first, and the request goes on from there.
void Answer(App& app, RequestHead head, std::string body, const Reply& reply);
// Every few seconds: sessions and locks end on time, login windows and
// budgets that are full again go, a school's classes whose folders went are
// let go.
void Tick(App& app);

}  // namespace server
