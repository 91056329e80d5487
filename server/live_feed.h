// The live view's place in the server: the lines a class's pages append are
// told to the class's live view (its listeners of the class's feed,
// server/answer_feed.h); every second its time-made changes go out and the
// streams of ended sessions end; at the server's end every stream ends.
#pragma once

#include <string_view>

#include "server/class_directory.h"
#include "server/classroom.h"

namespace server {

// Lines appended to the class's Answers and Progress.
void LiveNoteAnswers(Classroom& room, std::string_view lines);
void LiveNoteProgress(Classroom& room, std::string_view lines);

// The problems of drill `drill` of pupil `name` by the class's list
// ("numbo.cfg" in `folder`), 0 when it does not say.
int ListedTotal(int folder, std::string_view name, int drill);

// Every kLiveTick. A session that watches counts as in use.
void TickLive(ClassDirectory& classes);
// The server stops: every stream ends after what it has waiting.
void EndLive(ClassDirectory& classes);
// The connections' threads have stopped: the streams' waiting pieces go.
void DropLive(ClassDirectory& classes);

}  // namespace server
