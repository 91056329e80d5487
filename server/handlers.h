// The handlers of the route table's entries (server/route_table.h), and the
// steps its entries take at admission. A handler answers through its call's
// reply, at once or later from a job on a pool; the pools do the file reads,
// saves, password checks and reports, the Progress writers the appends.
#pragma once

#include <optional>
#include <string_view>

#include "server/admission.h"
#include "server/route_table.h"

namespace server {

inline constexpr std::string_view kFilePrefix = "/api/file/";

// At admission, with the class's mutex held: a login takes one of its
// client's tries; a post to Progress (or Answers) with a declared length
// must fit the client's append budget (or Answers budget).
std::optional<Response> AdmitLogin(App& app, Classroom& room, const RequestHead& head, Admission& admission);
std::optional<Response> AdmitAppend(App& app, Classroom& room, const RequestHead& head, Admission& admission);
std::optional<Response> AdmitAnswers(App& app, Classroom& room, const RequestHead& head, Admission& admission);

// The class's interface (server/api_handlers.cpp).
void HandleHello(Call& call);
void HandleFile(Call& call);
void HandleProgress(Call& call);
// Lines of Answers, each checked, appended as Progress lines are; then handed
// to the class's listeners (server/answer_feed.h), as Progress lines are.
void HandleAnswers(Call& call);
void HandleLock(Call& call);
void HandleRoster(Call& call);
// The teacher's login and log-out (server/login_handlers.cpp).
void HandleLogin(Call& call);
void HandleLogout(Call& call);
// Pages and the report (server/page_handlers.cpp).
void HandlePage(Call& call);
void HandleReport(Call& call);
void HandleReportCsv(Call& call);
void HandleFactsCsv(Call& call);
// The teacher's live view of the class (server/live_handlers.cpp).
void HandleLive(Call& call);
// The school's own pages.
Response ClassListAnswer(const App& app, const RequestHead& head);
Response SchoolFileAnswer(const App& app, const RequestHead& head);

}  // namespace server
