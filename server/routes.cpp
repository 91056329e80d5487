/*
 * Carries a request from its head to its reply: the head is checked, the class found, the request
 * admitted and then handled; a refusal on the way replies and ends it there.
 */
#include "server/routes.h"

namespace server {

void Handle(App& app, const RequestHead& head, const Admission& admission, std::string body, const Reply& reply) {
    if (admission.schoolPage != nullptr) return reply(admission.schoolPage->answer(app, head));
    // Apart from the body, the call only refers to the caller's objects and ends when the handler
    // returns, so a job that runs later must copy what it uses.
    Call call{app, *admission.room, admission.room, head, admission, std::move(body), reply};
    admission.route->handle(call);
}

void Answer(App& app, RequestHead head, std::string body, const Reply& reply) {
    if (auto refused = CheckHead(app, head)) return reply(std::move(*refused));
    PlaceRequest(app.classes, head, ClassJobsOf(app),
                 [&app, head, body = std::move(body), reply](Placing placing) mutable {
                     Admission admission = Admit(app, head, std::move(placing));
                     if (admission.answer) return reply(std::move(*admission.answer));
                     Handle(app, head, admission, std::move(body), reply);
                 });
}

void Tick(App& app) {
    TickClasses(app.classes, ClassJobsOf(app));
    TickSchoolLimits(app.limits);
}

}  // namespace server
