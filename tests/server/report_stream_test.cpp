// The teacher's report of a large Progress: streamed as the client takes it,
// read no further than the client has taken, not read on once the client has
// gone, kept apart from logins and saves, and made for a log of any size.
// How much of the log the server has read is seen in /proc/PID/io.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/server/server_harness.h"
#include "tests/support/records.h"

namespace {

using namespace servertest;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::uint64_t kMegabyte = 1 << 20;

std::string Drill(const std::string& name, int n) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "%s : Addition [0/9/0/9/10/0/5/2] at 9:%02d:%02d on 1992/01/15\r\n"
                  "   finished  10 problems at 9:%02d:%02d with   3   repeats   ELAPSED TIME= 2:23\r\n\r\n",
                  name.c_str(), n / 60 % 60, n % 60, n / 60 % 60, n % 60);
    return line;
}

// A log of about `megabytes` of whole drills: FIRST's drill, then many of
// PUPILS', then LAST's.
void WriteLargeProgress(const fs::path& path, std::uint64_t megabytes) {
    std::string block;
    for (int n = 0; block.size() < 64 * 1024; ++n) block += Drill("PUPIL " + std::to_string(n % 40), n);
    std::ofstream out(path, std::ios::binary);
    out << Drill("FIRST", 1);
    for (std::uint64_t written = 0; written < megabytes * kMegabyte; written += block.size()) out << block;
    out << Drill("LAST", 2);
}

// The bytes the process has read with read() and its like, files and
// sockets alike.
std::uint64_t BytesRead(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    return 0;
}

// BytesRead once it has stopped growing for half a second (at most 20 s).
std::uint64_t BytesReadWhenStill(pid_t pid) {
    std::uint64_t last = BytesRead(pid);
    for (auto still = Clock::now(), end = Clock::now() + 20s; Clock::now() < end;) {
        std::this_thread::sleep_for(100ms);
        const std::uint64_t now = BytesRead(pid);
        if (now != last) {
            last = now;
            still = Clock::now();
        } else if (Clock::now() - still >= 500ms) {
            break;
        }
    }
    return last;
}

std::string ReportRequest(const std::string& target, const std::string& cookie, const char* version = "HTTP/1.1",
                          const char* method = "GET") {
    return std::string(method) + " " + target + " " + version + "\r\nHost: 127.0.0.1\r\nCookie: " + cookie +
           "\r\n\r\n";
}

// A connection that has sent its request; -1 when it could not.
int SendRequest(int port, const std::string& request) {
    const int fd = Connect(port);
    if (fd < 0) return -1;
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        close(fd);
        return -1;
    }
    return fd;
}

// Everything the server sends until it closes or is silent for `quiet`.
std::string ReadAnswers(int fd, std::chrono::milliseconds quiet = 5000ms) {
    std::string answer;
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, static_cast<int>(quiet.count())) > 0) {
        char buffer[65536];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    return answer;
}

// What the server sends until `end` came, it closes, or it is silent for 3 s.
std::string ReadUntil(int fd, const std::string& end) {
    std::string answers;
    while (answers.find(end) == std::string::npos) {
        const std::string more = ReadAnswers(fd, 3000ms);
        if (more.empty()) break;
        answers += more;
    }
    return answers;
}

// The body of a chunked answer that starts at `at` (its head included), and
// where the answer ends; npos when it is not whole.
std::string Unchunk(const std::string& answers, std::size_t& at) {
    std::size_t p = answers.find("\r\n\r\n", at);
    std::string body;
    for (p = p == std::string::npos ? p : p + 4; p != std::string::npos;) {
        const std::size_t lineEnd = answers.find("\r\n", p);
        if (lineEnd == std::string::npos) break;
        const std::size_t size = std::stoul(answers.substr(p, lineEnd - p), nullptr, 16);
        if (size == 0) {
            at = lineEnd + 4;
            return body;
        }
        if (lineEnd + 2 + size + 2 > answers.size()) break;
        body.append(answers, lineEnd + 2, size);
        p = lineEnd + 2 + size + 2;
    }
    at = std::string::npos;
    return body;
}

class ReportStream : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(site.server->Started());
        cookie = Login(site);
        ASSERT_FALSE(cookie.empty());
    }
    Site site;
    std::string cookie;
};

// The CSV file goes out chunked (or, to an HTTP/1.0 client, up to the end of
// the connection), whole, with the report's headers; a HEAD gets the head
// only; the connection serves the next request afterwards.
TEST_F(ReportStream, TheCsvIsStreamedWholeWithItsHeaders) {
    WriteLargeProgress(site.room.Path("Progress"), 1);
    const int fd = SendRequest(site.port(), ReportRequest("/report.csv", cookie) +
                                                ReportRequest("/report.csv", cookie, "HTTP/1.1", "HEAD") +
                                                ReportRequest("/report", cookie));
    ASSERT_GE(fd, 0);
    const std::string answers = ReadUntil(fd, "</html>");
    close(fd);
    ASSERT_EQ(StatusOf(answers), 200) << answers.substr(0, 500);
    EXPECT_EQ(HeaderOf(answers, "Transfer-Encoding"), "chunked");
    EXPECT_EQ(HeaderOf(answers, "Content-Disposition"), "attachment; filename=\"numbo-drills.csv\"");
    EXPECT_EQ(HeaderOf(answers, "Cache-Control"), "no-store");
    EXPECT_NE(HeaderOf(answers, "Content-Security-Policy").find("default-src 'none'"), std::string::npos);
    std::size_t at = 0;
    const std::string csv = Unchunk(answers, at);
    ASSERT_NE(at, std::string::npos) << "the CSV did not end";
    EXPECT_EQ(csv.find("FIRST,Addition"), csv.find("\r\n") + 2);
    EXPECT_NE(csv.find("\r\nLAST,Addition"), std::string::npos);

    // The HEAD's answer: a head, no body, and the page's answer right after.
    const std::string rest = answers.substr(at);
    EXPECT_EQ(StatusOf(rest), 200);
    const std::size_t headEnd = rest.find("\r\n\r\n") + 4;
    EXPECT_EQ(rest.compare(headEnd, 8, "HTTP/1.1"), 0) << rest.substr(0, 300);
    std::size_t pageAt = headEnd;
    const std::string page = Unchunk(rest, pageAt);
    EXPECT_NE(pageAt, std::string::npos) << "the page did not end";
    EXPECT_NE(page.find("LAST"), std::string::npos);

    const std::string old = RawExchange(site.port(), ReportRequest("/report.csv", cookie, "HTTP/1.0"), 30000);
    EXPECT_EQ(StatusOf(old), 200);
    EXPECT_EQ(HeaderOf(old, "Transfer-Encoding"), "");
    EXPECT_EQ(HeaderOf(old, "Connection"), "close");
    EXPECT_EQ(old.substr(old.find("\r\n\r\n") + 4), csv);
}

// A client that does not read holds the server to what fits into the
// connection's buffers, not the whole log; once it reads, it gets all of it.
TEST_F(ReportStream, AClientThatDoesNotReadHoldsTheReadingOfTheLog) {
    constexpr std::uint64_t kLog = 64;
    WriteLargeProgress(site.room.Path("Progress"), kLog);
    const pid_t server = site.server->pid();
    const std::uint64_t before = BytesReadWhenStill(server);
    const int fd = SendRequest(site.port(), ReportRequest("/report.csv", cookie));
    ASSERT_GE(fd, 0);
    const std::uint64_t waiting = BytesReadWhenStill(server) - before;
    EXPECT_LT(waiting, kLog * kMegabyte / 2) << "read while the client took nothing";
    const std::string answer = ReadUntil(fd, "\r\n0\r\n\r\n");
    close(fd);
    EXPECT_GE(BytesRead(server) - before, kLog * kMegabyte);
    std::size_t at = 0;
    const std::string csv = Unchunk(answer, at);
    EXPECT_NE(at, std::string::npos) << "the CSV did not end";
    EXPECT_NE(csv.find("\r\nLAST,Addition"), std::string::npos);
}

// A client that goes away right after asking: the server stops reading the
// log, for the page (made whole before it is sent) and for the CSV file.
TEST_F(ReportStream, AReportWhoseClientWentAwayStopsReadingTheLog) {
    constexpr std::uint64_t kLog = 64;
    WriteLargeProgress(site.room.Path("Progress"), kLog);
    const pid_t server = site.server->pid();
    for (const char* target : {"/report", "/report.csv"}) {
        const std::uint64_t before = BytesReadWhenStill(server);
        const int fd = SendRequest(site.port(), ReportRequest(target, cookie));
        ASSERT_GE(fd, 0);
        close(fd);
        EXPECT_LT(BytesReadWhenStill(server) - before, kLog * kMegabyte / 2) << target;
    }
    // The server is well and makes the report for a client that stays.
    auto client = site.Client();
    const auto page = client.Get("/report", WithCookie(cookie));
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("LAST"), std::string::npos);
}

// A log larger than any limit the server had (256 MB): a sparse file, so
// the test writes little. Its drills before and after the hole are reported.
TEST_F(ReportStream, ALogOfAnySizeIsReported) {
    {
        std::ofstream out(site.room.Path("Progress"), std::ios::binary);
        out << Drill("FIRST", 1);
    }
    const fs::path progress = site.room.Path("Progress");
    fs::resize_file(progress, fs::file_size(progress) + 300 * kMegabyte);
    {
        std::ofstream out(progress, std::ios::binary | std::ios::app);
        out << "\r\n" << Drill("LAST", 2);
    }
    auto client = site.Client();
    client.set_read_timeout(300, 0);
    const auto csv = client.Get("/report.csv", WithCookie(cookie));
    ASSERT_TRUE(csv);
    EXPECT_EQ(csv->status, 200);
    EXPECT_NE(csv->body.find("FIRST,Addition"), std::string::npos);
    EXPECT_NE(csv->body.find("LAST,Addition"), std::string::npos);
    const auto page = client.Get("/report", WithCookie(cookie));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("FIRST"), std::string::npos);
    EXPECT_NE(page->body.find("LAST"), std::string::npos);
}

// Five reports of a large log whose clients never read: a save and a login
// still answer at once.
TEST_F(ReportStream, PendingReportsHoldUpNeitherASaveNorALogin) {
    WriteLargeProgress(site.room.Path("Progress"), 100);
    std::vector<int> readers;
    for (const char* target : {"/report.csv", "/report", "/report.csv", "/report", "/report.csv"}) {
        readers.push_back(SendRequest(site.port(), ReportRequest(target, cookie)));
        ASSERT_GE(readers.back(), 0);
    }
    std::this_thread::sleep_for(200ms);  // they are under way

    auto client = site.Client();
    ASSERT_EQ(client.Post("/api/lock", WithCookie(cookie), "", "text/plain")->status, 200);
    const auto saveStart = Clock::now();
    const auto saved = client.Put("/api/roster", WithCookie(cookie),
                                  testsupport::RosterBytes(testsupport::NumberedPupils(3)),
                                  "application/octet-stream");
    const auto saveTime = Clock::now() - saveStart;
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->status, 204);
    const auto loginStart = Clock::now();
    EXPECT_FALSE(Login(site).empty());
    const auto loginTime = Clock::now() - loginStart;
    for (const int fd : readers) close(fd);
    EXPECT_LT(saveTime, 3s);
    EXPECT_LT(loginTime, 3s);
}

}  // namespace
