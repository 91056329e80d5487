// GET api/live: the teacher's live view of the class, as server-sent events
// (server/live_room.h). The session was checked at admission.
#include "server/answers.h"
#include "server/handlers.h"
#include "server/live_room.h"

namespace server {

void HandleLive(Call& call) {
    std::string refused;
    std::shared_ptr<BodyStream> stream = call.room.live.Watch(call.app.live, *call.admission.session,
                                                              call.head.client, Clock::now(), &refused);
    if (!stream) {
        Response r = StatusAnswer(429, refused);
        r.Set("Retry-After", "30");
        return call.reply(std::move(r));
    }
    Response r;
    r.Set("Content-Type", "text/event-stream; charset=utf-8");
    // nginx passes the events on as they come, whatever its buffering.
    r.Set("X-Accel-Buffering", "no");
    r.stream = std::move(stream);
    call.reply(std::move(r));
}

}  // namespace server
