#include "server/routes.h"

namespace server {

void Handle(App& app, const RequestHead& head, const Admission& admission, std::string body, const Reply& reply) {
    if (admission.schoolPage != nullptr) return reply(admission.schoolPage->answer(app, head));
    Call call{app, *admission.room, admission.room, head, admission, std::move(body), reply};
    admission.route->handle(call);
}

void Answer(App& app, RequestHead head, std::string body, const Reply& reply) {
    Admission admission = Admit(app, head);
    if (admission.answer) return reply(std::move(*admission.answer));
    Handle(app, head, admission, std::move(body), reply);
}

void Tick(App& app) {
    TickClasses(app.classes);
    TickSchoolLimits(app.limits);
}

}  // namespace server
