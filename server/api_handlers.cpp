// The class's interface under /api/: the server's hello, the classroom
// folder's two files, drill lines appended to Progress and answers to
// Answers, the editor's lock and the roster's save.
#include <boost/asio/post.hpp>

#include <memory>
#include <mutex>
#include <string>

#include "folder/names.h"
#include "profile/roster_file.h"
#include "server/answer_feed.h"
#include "server/answer_lines.h"
#include "server/answers.h"
#include "server/body_checks.h"
#include "server/classroom_files.h"
#include "server/handlers.h"
#include "server/page_id.h"

namespace server {

namespace {

namespace http = boost::beast::http;

// A classroom file served through /api/file/ is small.
constexpr std::size_t kMaxServedFile = 1u << 20;

// On the file pool.
Response FolderFileAnswer(int folder, std::string_view name) {
    FolderFile file = ReadFolderFile(folder, name, kMaxServedFile);
    switch (file.state) {
        case FolderFile::State::kMissing: return StatusAnswer(404);
        case FolderFile::State::kTooLarge: return StatusAnswer(500, std::string(name) + " is too large");
        case FolderFile::State::kFailed: return StatusAnswer(500, std::string(name) + " cannot be read");
        case FolderFile::State::kOk: break;
    }
    Response r;
    r.Set("Content-Type", "application/octet-stream");
    r.Set("ETag", ContentTag(file.bytes));
    r.body = std::move(file.bytes);
    return r;
}

// A log the pages append lines to: Progress, or Answers beside it. Each has
// its own check, budgets (the class's and the school's, for each client),
// writer and listeners.
struct AppendedLog {
    const char* file;
    BodyCheck (*check)(std::string_view body);
    const char* malformed;  // why a body that fails the check is refused
    std::size_t maxBody;
    AppendBudget Classroom::*classBudget;
    AppendBudget SchoolLimits::*schoolBudget;
    std::unique_ptr<ProgressWriter> Classroom::*writer;
    void (*note)(Classroom& room, std::string_view lines);
};

constexpr AppendedLog kProgressLog = {
    .file = kProgressFileName,
    .check = CheckProgressBody,
    .malformed = "not whole lines of the log",
    .maxBody = kMaxProgressBody,
    .classBudget = &Classroom::appends,
    .schoolBudget = &SchoolLimits::appends,
    .writer = &Classroom::writer,
    .note = NoteProgress,
};
constexpr AppendedLog kAnswersLog = {
    .file = kAnswersLogName,
    .check = CheckAnswersBody,
    .malformed = "not whole lines of Answers",
    .maxBody = kMaxAnswersBody,
    .classBudget = &Classroom::answerAppends,
    .schoolBudget = &SchoolLimits::answerAppends,
    .writer = &Classroom::answersWriter,
    .note = NoteAnswers,
};

Response AppendAnswer(AppendOutcome outcome, const AppendedLog& log) {
    switch (outcome) {
        case AppendOutcome::kWritten: return NoContent();
        case AppendOutcome::kBusy: {
            Response r = StatusAnswer(503,
                                      std::string(log.file) + " is locked by another program; send the lines again");
            r.Set("Retry-After", "2");
            return r;
        }
        case AppendOutcome::kFailed: break;
    }
    return StatusAnswer(500, std::string(log.file) + " cannot be written");
}

Response OverBudget(const BudgetAnswer& budget) {
    Response r = StatusAnswer(429, "this client has appended its share for now; send the lines again later");
    r.Set("Retry-After", std::to_string(budget.retryAfterSeconds));
    return r;
}

std::optional<Response> AdmitLines(App& app, Classroom& room, const RequestHead& head, const AppendedLog& log) {
    // A declared length beyond the limit is refused as too large.
    if (!head.contentLength || *head.contentLength > log.maxBody) return std::nullopt;
    const Clock::time_point now = Clock::now();
    BudgetAnswer budget = CheckAppend(room.*log.classBudget, head.client, *head.contentLength, now);
    if (budget.fits) {
        const std::lock_guard<std::mutex> guard(app.limits.mutex);
        budget = CheckAppend(app.limits.*log.schoolBudget, head.client, *head.contentLength, now);
    }
    if (!budget.fits) return OverBudget(budget);
    return std::nullopt;
}

void AppendLines(Call& call, const AppendedLog& log) {
    switch (log.check(call.body)) {
        case BodyCheck::kTooLarge: return call.reply(StatusAnswer(413));
        case BodyCheck::kMalformed: return call.reply(StatusAnswer(400, log.malformed));
        case BodyCheck::kOk: break;
    }
    // The declared length was checked at admission; a chunked body, and other
    // posts of the client meanwhile, are known only now.
    Classroom& room = call.room;
    const std::uint64_t size = call.body.size();
    // Taken from the class's budget and the school's, or from neither.
    SchoolLimits& school = call.app.limits;
    BudgetAnswer budget;
    {
        const std::lock_guard<std::mutex> guard(room.mutex);
        const Clock::time_point now = Clock::now();
        budget = TakeAppend(room.*log.classBudget, call.head.client, size, now);
        if (budget.fits) {
            const std::lock_guard<std::mutex> schoolGuard(school.mutex);
            budget = TakeAppend(school.*log.schoolBudget, call.head.client, size, now);
            if (!budget.fits) RefundAppend(room.*log.classBudget, call.head.client, size, now);
        }
    }
    if (!budget.fits) return call.reply(OverBudget(budget));
    std::shared_ptr<Classroom> shared = call.served;
    (room.*log.writer)
        ->Submit(std::move(call.body), [shared, &school, &log, reply = call.reply, client = call.head.client,
                                        size](AppendOutcome outcome, std::string_view lines) {
            // Lines that were not written will be sent again: they do not count.
            if (outcome != AppendOutcome::kWritten) {
                const std::lock_guard<std::mutex> guard(shared->mutex);
                RefundAppend((*shared).*log.classBudget, client, size, Clock::now());
                const std::lock_guard<std::mutex> schoolGuard(school.mutex);
                RefundAppend(school.*log.schoolBudget, client, size, Clock::now());
            }
            // The class's live view hears of the lines before the page does.
            if (outcome == AppendOutcome::kWritten) log.note(*shared, lines);
            reply(AppendAnswer(outcome, log));
        });
}

// With room.mutex held: the lock's holder for the request's page of the
// admitted session, or the answer when there is none (the session ended
// since, or the page is misnamed).
std::optional<Response> HolderOf(const Call& call, std::optional<LockHolder>& holder) {
    if (!call.admission.session || !SessionLive(call.room.sessions, *call.admission.session)) {
        return LoginFirst(false);
    }
    const std::optional<std::string> page = PageIdOf(call.head.target);
    if (!page) return StatusAnswer(400, "a page names itself with ?page= and 32 hex digits");
    holder.emplace(*call.admission.session, *page);
    return std::nullopt;
}

}  // namespace

std::optional<Response> AdmitAppend(App& app, Classroom& room, const RequestHead& head, Admission&) {
    return AdmitLines(app, room, head, kProgressLog);
}

std::optional<Response> AdmitAnswers(App& app, Classroom& room, const RequestHead& head, Admission&) {
    return AdmitLines(app, room, head, kAnswersLog);
}

void HandleHello(Call& call) {
    call.reply(
        JsonAnswer(200, std::string("{\"server\":\"numbo-server\",\"version\":\"") + kServerVersion + "\"}\n"));
}

void HandleFile(Call& call) {
    const std::string_view requested = call.head.Path().substr(kFilePrefix.size());
    std::string_view name = ServedFolderName(requested);
    // The list before the last save or import, for the teacher's Export (to
    // undo a mistaken import); to anybody else it is not there.
    if (name.empty() && folder::SameIgnoringCase(requested, profile::kBackupFileName) && call.admission.session) {
        const std::lock_guard<std::mutex> guard(call.room.mutex);
        if (SessionLive(call.room.sessions, *call.admission.session)) name = profile::kBackupFileName;
    }
    if (name.empty()) return call.reply(StatusAnswer(404));
    boost::asio::post(call.app.pools->files, [served = call.served, name, reply = call.reply] {
        reply(FolderFileAnswer(served->folder, name));
    });
}

void HandleProgress(Call& call) { AppendLines(call, kProgressLog); }

void HandleAnswers(Call& call) { AppendLines(call, kAnswersLog); }

void HandleLock(Call& call) {
    Classroom& room = call.room;
    // The session is checked, and the editor's lock taken or given up for it,
    // in one step, as a log-out or a session's end does its own.
    const std::lock_guard<std::mutex> guard(room.mutex);
    std::optional<LockHolder> holder;
    if (auto refused = HolderOf(call, holder)) return call.reply(std::move(*refused));
    if (call.head.method == http::verb::delete_) {
        ReleaseLock(room.lock, *holder);
        return call.reply(NoContent());
    }
    if (!TakeLock(room.lock, *holder, Clock::now())) {
        return call.reply(StatusAnswer(409, "the student list is already open for editing elsewhere"));
    }
    call.reply(
        JsonAnswer(200, "{\"lapseSeconds\":" + std::to_string(std::chrono::seconds(kLockLapse).count()) + "}\n"));
}

void HandleRoster(Call& call) {
    Classroom& room = call.room;
    std::optional<LockHolder> holder;
    {
        const std::lock_guard<std::mutex> guard(room.mutex);
        if (auto refused = HolderOf(call, holder)) return call.reply(std::move(*refused));
    }
    if (!IsRosterBody(call.body.size())) {
        return call.reply(StatusAnswer(400, "not a roster of 1 to 200 records of 117 bytes"));
    }
    auto records = std::make_shared<std::string>(std::move(call.body));
    SaveCondition condition{call.head.ifMatch, call.head.ifNoneMatch};
    boost::asio::post(call.app.pools->saves, [records, reply = call.reply, served = call.served,
                                              page = std::move(*holder), condition = std::move(condition)] {
        EditorLock* lock = &served->lock;
        const int folder = served->folder;
        // The lock is checked here, as the save begins, not when the request
        // came: the page may have given it up (and a desktop editor or
        // another page taken it) while the save waited its turn. A save
        // counts as a sign of life of the editor, as a renewal does. The
        // list it replaces is checked in the same step (If-Match).
        SaveOutcome saved = SaveOutcome::kFailed;
        const bool held = SaveUnderLock(*lock, page, Clock::now(),
                                        [&] { saved = SaveRosterFile(folder, *records, condition, served->shown); });
        if (!held) return reply(StatusAnswer(409, "this page does not hold the editor's lock"));
        if (saved == SaveOutcome::kChanged) {
            return reply(StatusAnswer(412, "the student list was changed since this page read it"));
        }
        if (saved == SaveOutcome::kFailed) return reply(StatusAnswer(500, "the roster could not be saved"));
        Response r = NoContent();
        r.Set("ETag", ContentTag(*records));
        reply(std::move(r));
    });
}

}  // namespace server
