// Fuzzes the classroom server's checks of request bodies: a Progress post
// must be accepted exactly when it is one or more whole lines (CR LF), each of
// at most 255 bytes with no control bytes, and at most 4 KB in all; a roster
// exactly when it is 1 to 200 records of 117 bytes; the whole-line part of a
// log ends at its last LF. An Answers post that is taken is whole lines of
// the log but for its TABs, each line ten fields, never more than 4 KB.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "server/answer_lines.h"
#include "server/body_checks.h"

namespace {

// The rule said another way: split at every CR LF and look at the pieces.
server::BodyCheck ExpectedVerdict(std::string_view body) {
    if (body.size() > 4096) return server::BodyCheck::kTooLarge;
    if (body.size() < 2 || body.substr(body.size() - 2) != "\r\n") return server::BodyCheck::kMalformed;
    std::string_view rest = body;
    while (!rest.empty()) {
        const std::size_t end = rest.find("\r\n");
        const std::string_view line = rest.substr(0, end);
        if (line.size() > 255) return server::BodyCheck::kMalformed;
        for (const char c : line) {
            const auto b = static_cast<unsigned char>(c);
            if (b < 0x20 || b == 0x7F) return server::BodyCheck::kMalformed;
        }
        rest.remove_prefix(end + 2);
    }
    return server::BodyCheck::kOk;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const server::BodyCheck verdict = server::CheckProgressBody(body);
    if (verdict != ExpectedVerdict(body)) fuzz::Broken("a Progress body was judged wrongly");

    const bool roster = size >= 117 && size <= 200 * 117 && size % 117 == 0;
    if (server::IsRosterBody(size) != roster) fuzz::Broken("a roster size was judged wrongly");

    const std::size_t whole = server::WholeLinesLength(body);
    if (whole > size) fuzz::Broken("whole lines beyond the end");
    if (whole > 0 && body[whole - 1] != '\n') fuzz::Broken("whole lines that do not end in LF");
    if (body.find('\n', whole) != std::string_view::npos) fuzz::Broken("a line end after the whole lines");
    if (verdict == server::BodyCheck::kOk && whole != size) fuzz::Broken("an accepted body is not whole lines");

    const server::BodyCheck answers = server::CheckAnswersBody(body);
    if ((answers == server::BodyCheck::kTooLarge) != (size > server::kMaxAnswersBody))
        fuzz::Broken("an Answers body's size was judged wrongly");
    if (answers == server::BodyCheck::kOk) {
        // Whole lines of the log but for the TABs between the fields.
        std::string spaced(body);
        for (char& c : spaced) c = c == '\t' ? ' ' : c;
        if (server::CheckProgressBody(spaced) != server::BodyCheck::kOk)
            fuzz::Broken("an Answers body that is no whole log lines was taken");
        for (std::string_view rest = body; !rest.empty();) {
            const std::size_t end = rest.find("\r\n");
            const std::string_view line = rest.substr(0, end);
            std::size_t tabs = 0;
            for (const char c : line) tabs += c == '\t' ? 1 : 0;
            if (tabs != 9 || !server::IsAnswerLine(line)) fuzz::Broken("an Answers line of other fields was taken");
            rest.remove_prefix(end + 2);
        }
    }
    return 0;
}
