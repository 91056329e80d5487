// The HTTP interface point by point, against a running numbo-server.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "tests/server/server_harness.h"
#include "tests/support/records.h"

namespace {

using namespace servertest;
using testsupport::NumberedPupils;
using testsupport::RosterBytes;

// Compared byte for byte with the header in EveryAnswerCarriesThePolicyAndNoSniffing, so a change
// of order or spacing in the server's policy has to be made here too. The report shown to a
// logged-in teacher carries another policy, put together in its own test below; a refused /report
// carries this one.
constexpr char kPagesPolicy[] =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self' data: blob:; "
    "connect-src 'self'; object-src 'none'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'";

// In the CSV test this line comes back as "ANNA,Addition,0/9/0/9/10/0/5/2,1992-01-15 09:05:07":
// the bracketed settings stay as they are, the date's slashes turn into dashes and the hour gets
// its leading zero.
const std::string kStart = "ANNA : Addition [0/9/0/9/10/0/5/2] at 9:05:07 on 1992/01/15\r\n";
// Belongs to kStart: from 9:05:07 to 9:07:30 is the 2:23 given as elapsed time. The second CR LF
// makes the empty line that follows a finished drill, so posting this text appends two lines.
const std::string kFinish = "   finished  10 problems at 9:07:30 with   3   repeats   ELAPSED TIME= 2:23\r\n\r\n";

// Unpacks a whole gzip body in one call. A failure comes back as a marker text instead of an
// exception, so the caller's comparison with the page fails and prints it.
std::string Gunzip(const std::string& packed) {
    // Zeroed because inflateInit2 reads the allocator fields and the input fields; null allocators
    // select zlib's own.
    z_stream z{};
    // 15 is the largest window; the added 16 makes zlib take a gzip wrapper and nothing else, so a
    // zlib or raw deflate stream counts as a failure.
    inflateInit2(&z, 15 + 16);
    // Room for 1 MiB of unpacked data. A page larger than that would not reach Z_STREAM_END and
    // would be reported as not gzip; raise this if a test page grows past it.
    std::string out(1 << 20, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    // With all input and output at hand one Z_FINISH call is enough. Z_STREAM_END also means that
    // the checksum and length at the end of the stream were right, so a body cut short does not
    // pass.
    const int result = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return result == Z_STREAM_END ? out : std::string("<not gzip>");
}

// Googletest makes a new fixture object for each test, and with it a new Site. The tests can
// therefore write numbo.cfg or Progress, use up login tries or keep the lock without tidying up
// for the next one.
class Contract : public ::testing::Test {
protected:
    // A fatal failure here makes googletest skip the test's body, so the tests use the port and
    // the client without asking again whether the server runs.
    void SetUp() override { ASSERT_TRUE(site.server->Started()); }
    Site site;
};

TEST_F(Contract, HelloAnswers) {
    auto client = site.Client();
    const auto r = client.Get("/api/hello");
    // The result is empty when no answer came at all. Reading the status through it would then be
    // invalid, so this check has to be fatal and come first.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
}

TEST_F(Contract, FolderFilesAreFoundWithoutRegardToCase) {
    auto client = site.Client();
    // Asked before the roster is written: the 404 here and the 200 below, without a restart
    // between them, show that a file added while the server runs is found.
    EXPECT_EQ(client.Get("/api/file/numbo.cfg")->status, 404);
    const std::string roster = RosterBytes(NumberedPupils(3));
    site.room.WriteFile("NUMBO.CFG", roster);
    // Now the name on the disk, Numbo.HLP, differs from the name requested below, Numbo.hlp, in
    // the extension alone. The roster covers the other direction, with an upper-case file and
    // three spellings of the request.
    std::filesystem::rename(site.room.Path("numbo.hlp"), site.room.Path("Numbo.HLP"));
    for (const char* name : {"numbo.cfg", "NUMBO.CFG", "Numbo.Cfg"}) {
        const auto r = client.Get(std::string("/api/file/") + name);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200) << name;
        EXPECT_EQ(r->body, roster) << name;
        EXPECT_EQ(r->get_header_value("Cache-Control"), "no-store");
    }
    const auto help = client.Get("/api/file/Numbo.hlp");
    ASSERT_TRUE(help);
    EXPECT_EQ(help->status, 200);
    EXPECT_EQ(help->body, site.room.ReadFile("Numbo.HLP"));
}

TEST_F(Contract, ProgressLinesAreAppendedWholeAndOnDiskBeforeTheAnswer) {
    auto client = site.Client();
    const auto start = client.Post("/api/progress", kStart, "text/plain");
    ASSERT_TRUE(start);
    EXPECT_EQ(start->status, 204);
    // Written when the answer comes, not some time later.
    EXPECT_EQ(site.room.ReadFile("Progress"), kStart);
    // A pupil's name in code page 437 (Ä is 0x8E) and the drill's empty line.
    const std::string more = "\x8E"
                             "NNE : Division [ No profile ] at 10:00:00 on 1992/01/16\r\n" +
                             kFinish;
    // Sent with another content type than the first post and with a byte that is not valid UTF-8
    // by itself. Both have to go through, as names are stored in the byte form in which they
    // arrive.
    EXPECT_EQ(client.Post("/api/progress", more, "application/octet-stream")->status, 204);
    // Comparing the whole file, not just its end, also catches an overwritten first line, changed
    // line ends or a dropped empty line.
    EXPECT_EQ(site.room.ReadFile("Progress"), kStart + more);
}

TEST_F(Contract, LoginSetsAStrictSessionCookieAndLogoutEndsIt) {
    auto client = site.Client();
    const auto wrong = client.Post("/api/login", "not-the-password", "text/plain");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, 401);
    EXPECT_FALSE(wrong->has_header("Set-Cookie"));

    const auto right = client.Post("/api/login", kPassword, "text/plain");
    ASSERT_TRUE(right);
    EXPECT_EQ(right->status, 204);
    const std::string cookie = right->get_header_value("Set-Cookie");
    // rfind with position 0 can match at the very start and nowhere else, so this is a test for a
    // prefix.
    EXPECT_TRUE(cookie.rfind("numbo_session=", 0) == 0) << cookie;
    const std::string pair = cookie.substr(0, cookie.find(';'));
    // The name with its equals sign is 14 characters, so the pair must be 57 long. The pair
    // without its attributes is what a browser sends back, and what the requests below use.
    EXPECT_EQ(pair.size(), std::string("numbo_session=").size() + 43) << cookie;
    // Everything from the first semicolon on is compared, so an extra attribute fails as much as
    // one left out. "Secure" must not appear over plain HTTP; the TLS test expects it at the end
    // of this same text.
    EXPECT_EQ(cookie.substr(cookie.find(';')), "; Path=/; HttpOnly; SameSite=Strict");

    // Shows that the cookie works before the logout; without this the 401 at the end could come
    // from a cookie that was no good from the start.
    EXPECT_EQ(client.Get("/report", WithCookie(pair))->status, 200);
    const auto out = client.Post("/api/logout", WithCookie(pair), "", "text/plain");
    ASSERT_TRUE(out);
    EXPECT_EQ(out->status, 204);
    EXPECT_NE(out->get_header_value("Set-Cookie").find("Max-Age=0"), std::string::npos);
    // Max-Age=0 just asks the browser to drop its cookie. Sending the old pair once more shows
    // that the server itself has ended the session.
    EXPECT_EQ(client.Get("/report", WithCookie(pair))->status, 401);
}

TEST_F(Contract, MoreThanFiveWrongPasswordsFromOneClientGet429ForTheMinute) {
    // Written as a raw request so that each try can name the source address it comes from, which
    // is how the test plays several clients. Content-Length is taken from the password, so the
    // server knows where the body ends.
    auto login = [&](const std::string& password, const char* source) {
        const std::string request = "POST /api/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                    std::to_string(password.size()) + "\r\nConnection: close\r\n\r\n" + password;
        return StatusOf(RawExchange(site.port(), request, 10000, source));
    };
    // Tries 1 to 5 are still checked and get 401. The sixth, below, gets 429 although its password
    // is right, and so does the seventh.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(login("wrong-password", "127.0.0.2"), 401) << i;
    // The client's tries are used up: even the right password is not checked.
    EXPECT_EQ(login(kPassword, "127.0.0.2"), 429);
    EXPECT_EQ(login("wrong-password", "127.0.0.2"), 429);
    // Other clients are not affected.
    const std::string other = OtherClientAddress();
    // Without a second address there is no other client to play, so the test stops here instead of
    // logging in from an empty one.
    ASSERT_FALSE(other.empty());
    EXPECT_EQ(login(kPassword, other.c_str()), 204);
}

TEST_F(Contract, OneSessionHoldsTheEditorsLockAtATime) {
    auto client = site.Client();
    // Two logins with the same password give two sessions that live side by side; the second does
    // not end the first, as both are used to the end of this test.
    const std::string first = Login(site), second = Login(site);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    // No cookie means 401, while a valid session that finds the lock taken gets 409. The two must
    // stay apart: one calls for a login, the other for waiting.
    EXPECT_EQ(client.Post("/api/lock", "", "text/plain")->status, 401);
    EXPECT_EQ(client.Post("/api/lock", WithCookie(first), "", "text/plain")->status, 200);
    EXPECT_EQ(client.Post("/api/lock", WithCookie(second), "", "text/plain")->status, 409);
    // Renewing is taking it again.
    EXPECT_EQ(client.Post("/api/lock", WithCookie(first), "", "text/plain")->status, 200);
    // Giving it up by another session changes nothing.
    EXPECT_EQ(client.Delete("/api/lock", WithCookie(second))->status, 204);
    // The 204 just above does not tell whether anything was released. This 409 does: the first
    // session still holds the lock.
    EXPECT_EQ(client.Post("/api/lock", WithCookie(second), "", "text/plain")->status, 409);
    EXPECT_EQ(client.Delete("/api/lock", WithCookie(first))->status, 204);
    // The second session has to hold the lock here, or the logout below would have nothing to give
    // up and the last check would prove nothing.
    EXPECT_EQ(client.Post("/api/lock", WithCookie(second), "", "text/plain")->status, 200);
    // Logging out gives the lock up too.
    EXPECT_EQ(client.Post("/api/logout", WithCookie(second), "", "text/plain")->status, 204);
    EXPECT_EQ(client.Post("/api/lock", WithCookie(first), "", "text/plain")->status, 200);
}

TEST_F(Contract, TheRosterIsSavedAsTheEditorSavesIt) {
    auto client = site.Client();
    const std::string cookie = Login(site);
    // Rosters of 2, 200 and 1 pupils follow each other in numbo.cfg. The step from 200 down to 1
    // would show any rest of the longer file left behind the shorter one.
    const std::string before = RosterBytes(NumberedPupils(2));
    site.room.WriteFile("numbo.cfg", before);
    const std::string roster = RosterBytes(NumberedPupils(200));
    // Only the session that holds the lock may save.
    EXPECT_EQ(client.Put("/api/roster", WithCookie(cookie), roster, "application/octet-stream")->status, 409);
    // The refusal alone is not enough: the file must also be untouched, since a check made after
    // the writing would give 409 as well.
    EXPECT_EQ(site.room.ReadFile("numbo.cfg"), before);

    ASSERT_EQ(client.Post("/api/lock", WithCookie(cookie), "", "text/plain")->status, 200);
    EXPECT_EQ(client.Put("/api/roster", WithCookie(cookie), roster, "application/octet-stream")->status, 204);
    EXPECT_EQ(site.room.ReadFile("numbo.cfg"), roster);
    // numbo.cfx holds the roster that the latest save replaced. After the first save that is the 2
    // pupils; after the second it is the 200, while numbo.cfg goes from 200 to 1.
    EXPECT_EQ(site.room.ReadFile("numbo.cfx"), before);
    const std::string one = RosterBytes(NumberedPupils(1));
    EXPECT_EQ(client.Put("/api/roster", WithCookie(cookie), one, "application/octet-stream")->status, 204);
    EXPECT_EQ(site.room.ReadFile("numbo.cfg"), one);
    EXPECT_EQ(site.room.ReadFile("numbo.cfx"), roster);
    // No file of this name may stay in the folder once a save has been answered.
    EXPECT_FALSE(site.room.Exists("numbo.cfg.new"));
    // Served back as saved.
    EXPECT_EQ(client.Get("/api/file/numbo.cfg")->body, one);
}

TEST_F(Contract, TheReportAndItsCsvAreForTheTeacher) {
    // Put into the folder directly, not posted, so the report has to come from the file itself.
    site.room.WriteFile("Progress", kStart + kFinish);
    auto client = site.Client();
    const auto closed = client.Get("/report");
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->status, 401);
    // The page that refuses the report still has to point the teacher to setup.html.
    EXPECT_NE(closed->body.find("setup.html"), std::string::npos);
    EXPECT_EQ(client.Get("/report.csv")->status, 401);

    const std::string cookie = Login(site);
    const auto page = client.Get("/report", WithCookie(cookie));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(page->body.find("ANNA"), std::string::npos);
    EXPECT_EQ(page->get_header_value("Cache-Control"), "no-store");
    const auto csv = client.Get("/report.csv", WithCookie(cookie));
    ASSERT_TRUE(csv);
    EXPECT_EQ(csv->status, 200);
    EXPECT_EQ(csv->get_header_value("Content-Type"), "text/csv; charset=utf-8");
    // The row is made from kStart. On a failure the whole CSV is printed, as a changed column
    // order would otherwise be hard to see.
    EXPECT_NE(csv->body.find("ANNA,Addition,0/9/0/9/10/0/5/2,1992-01-15 09:05:07"), std::string::npos) << csv->body;
}

// The report's policy allows no script and exactly its inline style sheets
// (the report's and the facts' grids), each named by its SHA-256 (checked
// here with another library's hash).
TEST_F(Contract, TheReportsPolicyAllowsItsOwnStyleSheetsOnly) {
    site.room.WriteFile("Progress", kStart + kFinish);
    auto client = site.Client();
    const auto page = client.Get("/report", WithCookie(Login(site)));
    ASSERT_TRUE(page);
    const std::string& html = page->body;
    EXPECT_EQ(html.find("<script"), std::string::npos);
    // A policy that names style sheets by hash does not cover style attributes; browsers would
    // ignore them, and the page would lose that part of its look without an error.
    EXPECT_EQ(html.find(" style=\""), std::string::npos);

    std::string sources;
    // Collects one hash per style sheet in page order. After the step of 7, the length of
    // "<style>", the position is at the first byte of the sheet, and the next search starts from
    // there, so the loop moves on each time.
    for (std::size_t at = html.find("<style>"); at != std::string::npos; at = html.find("<style>", at)) {
        at += 7;
        // Exactly the bytes between the tags, line breaks included, because that is what a browser
        // hashes; one more space gives another digest.
        const std::string css = html.substr(at, html.find("</style>", at) - at);
        unsigned char digest[32];
        SHA256(reinterpret_cast<const unsigned char*>(css.data()), css.size(), digest);
        // 32 bytes become 44 base64 characters, and EVP_EncodeBlock adds a NUL, 45 bytes in all,
        // so 48 is room enough. The count it returns leaves out the NUL, and the resize cuts the
        // string to those 44.
        std::string base64(48, '\0');
        base64.resize(
            static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), digest, 32)));
        sources += " 'sha256-" + base64 + "'";
    }
    // Each source was added with one space in front and base64 has none, so the number of spaces
    // is the number of sheets. A page without sheets would otherwise agree with an empty list.
    EXPECT_EQ(std::count(sources.begin(), sources.end(), ' '), 2) << "not the page's two style sheets";
    EXPECT_EQ(page->get_header_value("Content-Security-Policy"),
              "default-src 'none'; style-src" + sources +
                  "; base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
}

TEST_F(Contract, EveryAnswerCarriesThePolicyAndNoSniffing) {
    const std::string cookie = Login(site);
    struct Case {
        std::string head;  // request line and headers, without the blank line
        std::string body;
        int status;
        bool api;
    };
    // The 9999 row sends no body at all, so its 413 must come from the declared length. The lock
    // row is the one that carries the cookie; the roster row shows the 401 without it. The last
    // row is no HTTP request line, and even that answer needs the headers.
    const std::vector<Case> cases = {
        {"GET /api/hello HTTP/1.1", "", 200, true},
        {"GET /api/file/numbo.cfg HTTP/1.1", "", 404, true},
        {"POST /api/progress HTTP/1.1\r\nContent-Length: 3", "abc", 400, true},
        {"POST /api/progress HTTP/1.1\r\nContent-Length: 9999", "", 413, true},
        {"POST /api/login HTTP/1.1\r\nContent-Length: 5", "wrong", 401, true},
        {"PUT /api/roster HTTP/1.1\r\nContent-Length: 0", "", 401, true},
        {"POST /api/lock HTTP/1.1\r\nCookie: " + cookie + "\r\nContent-Length: 0", "", 200, true},
        {"GET /api/lock HTTP/1.1", "", 405, true},
        {"GET /api/other HTTP/1.1", "", 404, true},
        {"POST /api/progress HTTP/1.1\r\nOrigin: http://elsewhere\r\nContent-Length: 2", "\r\n", 403, true},
        {"GET / HTTP/1.1", "", 200, false},
        {"GET /missing.html HTTP/1.1", "", 404, false},
        {"DELETE /drill.html HTTP/1.1", "", 405, false},
        {"GET /report HTTP/1.1", "", 401, false},
        {"NONSENSE", "", 400, true},
    };
    for (const Case& c : cases) {
        // The head comes without its final line end, so Host and Connection still join the headers
        // and the body follows the blank line. Closing the connection marks the end of the answer
        // for the raw reader.
        const std::string request = c.head + "\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n" + c.body;
        const std::string answer = RawExchange(site.port(), request, 5000);
        EXPECT_EQ(StatusOf(answer), c.status) << c.head;
        EXPECT_EQ(HeaderOf(answer, "Content-Security-Policy"), kPagesPolicy) << c.head;
        EXPECT_EQ(HeaderOf(answer, "X-Content-Type-Options"), "nosniff") << c.head;
        if (c.api) {
            EXPECT_EQ(HeaderOf(answer, "Cache-Control"), "no-store") << c.head;
        }
    }
}

TEST_F(Contract, AMethodARouteDoesNotAnswerGets405AndTheRoutesMethods) {
    struct Case {
        const char* method;
        const char* path;
        const char* allow;
    };
    // No row sends a cookie, yet /api/roster and /report answer 405 and not 401: the method is
    // judged before the session. An unknown method and a lower-case "get" are treated alike, since
    // method names are case-sensitive.
    const std::vector<Case> cases = {
        {"GET", "/api/lock", "POST, DELETE"},
        {"PUT", "/api/lock", "POST, DELETE"},
        {"GET", "/api/progress", "POST"},
        {"DELETE", "/api/login", "POST"},
        {"POST", "/api/roster", "PUT"},
        {"POST", "/api/file/numbo.cfg", "GET, HEAD"},
        {"DELETE", "/drill.html", "GET, HEAD"},
        {"PUT", "/report", "GET, HEAD"},
        {"OPTIONS", "/", "GET, HEAD"},
        {"BREW", "/", "GET, HEAD"},
        {"get", "/", "GET, HEAD"},
    };
    for (const Case& c : cases) {
        const std::string request = std::string(c.method) + " " + c.path +
                                    " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
        const std::string answer = RawExchange(site.port(), request);
        EXPECT_EQ(StatusOf(answer), 405) << c.method << " " << c.path;
        // Compared as a whole text, so the order of the methods counts too.
        EXPECT_EQ(HeaderOf(answer, "Allow"), c.allow) << c.method << " " << c.path;
    }
}

TEST_F(Contract, PagesAreServedWithTheirTypesAndGzipWhenAccepted) {
    auto client = site.Client();
    struct Case {
        const char* path;
        const char* file;
        const char* type;
    };
    const std::vector<Case> cases = {
        {"/", "index.html", "text/html; charset=utf-8"},
        {"/drill.html", "drill.html", "text/html; charset=utf-8"},
        {"/setup.html", "setup.html", "text/html; charset=utf-8"},
        {"/drill.js", "drill.js", "text/javascript; charset=utf-8"},
        {"/drill.wasm", "drill.wasm", "application/wasm"},
        {"/numbo.hlp", "numbo.hlp", "text/plain"},
        {"/numbo.webmanifest", "numbo.webmanifest", "application/manifest+json"},
        {"/style.css", "style.css", "text/css; charset=utf-8"},
        {"/icon.png", "icon.png", "image/png"},
    };
    for (const Case& c : cases) {
        // The file on the disk is the reference for all bodies below, read in binary so that
        // drill.wasm and icon.png compare byte for byte.
        std::ifstream in(site.web / c.file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto plain = client.Get(c.path, {{"Accept-Encoding", "identity"}});
        ASSERT_TRUE(plain) << c.path;
        EXPECT_EQ(plain->status, 200) << c.path;
        EXPECT_EQ(plain->get_header_value("Content-Type"), c.type) << c.path;
        EXPECT_EQ(plain->body, bytes) << c.path;
        EXPECT_FALSE(plain->has_header("Content-Encoding")) << c.path;

        const auto packed = client.Get(c.path, {{"Accept-Encoding", "br;q=1, gzip;q=0.8"}});
        ASSERT_TRUE(packed) << c.path;
        // Either form is right here, as not all files gain from packing. If gzip is chosen it must
        // be smaller than the file and carry Vary, so that a cache does not hand it to a client
        // that cannot unpack it.
        if (packed->get_header_value("Content-Encoding") == "gzip") {
            EXPECT_EQ(Gunzip(packed->body), bytes) << c.path;
            EXPECT_LT(packed->body.size(), bytes.size()) << c.path;
            EXPECT_EQ(packed->get_header_value("Vary"), "Accept-Encoding") << c.path;
        } else {
            EXPECT_EQ(packed->body, bytes) << c.path;
        }
        // A copy the browser has is not sent again. (A 304 has no body; this
        // client would wait for one unless the connection closes.)
        const auto again = client.Get(c.path, {{"If-None-Match", plain->get_header_value("ETag")},
                                               {"Accept-Encoding", "identity"},
                                               {"Connection", "close"}});
        EXPECT_EQ(again->status, 304) << c.path;
    }
    // The text and code of the pages do go compressed.
    for (const char* path : {"/drill.js", "/drill.wasm", "/numbo.hlp"}) {
        // The loop above would also pass if nothing were ever compressed; these three paths must
        // be.
        EXPECT_EQ(client.Get(path, {{"Accept-Encoding", "gzip"}})->get_header_value("Content-Encoding"), "gzip")
            << path;
    }
    // A weight of 0 refuses the encoding, though the header names it. An absent header reads as
    // the empty string.
    EXPECT_EQ(client.Get("/drill.js", {{"Accept-Encoding", "gzip;q=0"}})->get_header_value("Content-Encoding"), "");
    const auto head = client.Head("/drill.wasm", {{"Accept-Encoding", "identity"}});
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    // HEAD sends no body but must still announce the length GET would send; asking for identity
    // makes that the size on the disk.
    EXPECT_EQ(head->get_header_value("Content-Length"),
              std::to_string(std::filesystem::file_size(site.web / "drill.wasm")));
}

// Stands outside the fixture because its server needs extra arguments. The web folder, the
// password and the certificate are all made before the server process that is pointed at them.
TEST(ContractTls, UnderTlsTheCookieIsSecure) {
    testsupport::Classroom room;
    const fs::path web = room.dir().parent_path() / "web";
    MakeWebFolder(web);
    SetPassword(room.dir());
    fs::path cert, key;
    MakeTestCertificate(room.dir().parent_path(), &cert, &key);
    ServerProcess server(room.dir(), web, {"--tls-cert", cert.string(), "--tls-key", key.string()});
    ASSERT_TRUE(server.Started());
    httplib::SSLClient client("127.0.0.1", server.port());
    // The certificate was made just for this test, so the client has no authority to check it
    // against and would refuse the connection.
    client.enable_server_certificate_verification(false);
    const auto hello = client.Get("/api/hello");
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->status, 200);
    const auto login = client.Post("/api/login", kPassword, "text/plain");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->status, 204);
    const std::string cookie = login->get_header_value("Set-Cookie");
    EXPECT_EQ(cookie.substr(cookie.find(';')), "; Path=/; HttpOnly; SameSite=Strict; Secure");
    // The pages' own origin is https here.
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    EXPECT_EQ(client.Post("/api/progress", {{"Origin", "https://" + host}}, kStart, "text/plain")->status, 204);
    // Host and port are the same as in the line above and just the scheme differs, so the server
    // has to compare the whole origin.
    EXPECT_EQ(client.Post("/api/progress", {{"Origin", "http://" + host}}, kStart, "text/plain")->status, 403);
    // Plain HTTP to the TLS port gets nothing.
    EXPECT_EQ(StatusOf(RawExchange(server.port(), "GET /api/hello HTTP/1.1\r\nHost: h\r\n\r\n", 3000)), 0);
}

}  // namespace
