// A login's try counts from the moment its head is let in, not when its body
// has been read: heads sent first, bodies after, get no more passwords
// checked than logins sent one by one. Both for a server of one folder and
// for a class of a school.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "server/login_limit.h"
#include "tests/server/school_harness.h"
#include "tests/server/server_harness.h"

namespace {

using namespace servertest;

// One client's connection, holding a login's head sent with
// "Expect: 100-continue": the server's first answer says whether the try was
// let in (100) or refused at once.
class HeldLogin {
public:
    HeldLogin(int port, const std::string& target, std::string password)
        : fd_(Connect(port, "127.0.0.2")), password_(std::move(password)) {
        const std::string head = "POST " + target +
                                 " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                 "Expect: 100-continue\r\nContent-Length: " +
                                 std::to_string(password_.size()) + "\r\n\r\n";
        if (fd_ >= 0) ::send(fd_, head.data(), head.size(), MSG_NOSIGNAL);
    }
    ~HeldLogin() {
        if (fd_ >= 0) ::close(fd_);
    }
    HeldLogin(const HeldLogin&) = delete;
    HeldLogin& operator=(const HeldLogin&) = delete;

    // The status of the next answer's head, 0 when none came.
    int NextStatus() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::size_t end;
        while ((end = read_.find("\r\n\r\n")) == std::string::npos) {
            if (fd_ < 0 || std::chrono::steady_clock::now() > deadline) return 0;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) return 0;
            read_.append(buffer, static_cast<std::size_t>(n));
        }
        const int status = StatusOf(read_);
        read_.erase(0, end + 4);
        return status;
    }
    void SendBody() { ::send(fd_, password_.data(), password_.size(), MSG_NOSIGNAL); }

private:
    int fd_;
    std::string password_;
    std::string read_;
};

struct Mode {
    const char* name;
    bool school;
};

void PrintTo(const Mode& mode, std::ostream* out) { *out << mode.name; }

class SplitLogins : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override {
        if (GetParam().school) {
            school_.emplace();
            ASSERT_TRUE(school_->server->Started());
            port_ = school_->port();
            target_ = "/4a/api/login";
            password_ = ClassPassword("4a");
        } else {
            site_.emplace();
            ASSERT_TRUE(site_->server->Started());
            port_ = site_->port();
            target_ = "/api/login";
            password_ = kPassword;
        }
    }
    std::optional<Site> site_;
    std::optional<SchoolSite> school_;
    int port_ = 0;
    std::string target_;
    std::string password_;
};

TEST_P(SplitLogins, HeadsFirstAndBodiesAfterGetNoMoreTriesThanTheLimit) {
    constexpr int kLogins = 30;
    std::vector<std::unique_ptr<HeldLogin>> logins;
    std::vector<HeldLogin*> letIn;
    for (int i = 0; i < kLogins; ++i) {
        // The right password comes last, as a guesser's lucky try would.
        logins.push_back(
            std::make_unique<HeldLogin>(port_, target_, i + 1 == kLogins ? password_ : "wrong-password"));
        const int first = logins.back()->NextStatus();
        if (first == 100) {
            letIn.push_back(logins.back().get());
        } else {
            EXPECT_EQ(first, 429) << i;
        }
    }
    EXPECT_LE(letIn.size(), static_cast<std::size_t>(server::kMaxWrongLogins));
    int checked = 0;
    for (HeldLogin* login : letIn) {
        login->SendBody();
        const int status = login->NextStatus();
        EXPECT_TRUE(status == 401 || status == 204) << status;
        if (status == 401 || status == 204) ++checked;
    }
    EXPECT_LE(checked, server::kMaxWrongLogins);
    // The tries are used up for the minute.
    HeldLogin after(port_, target_, password_);
    EXPECT_EQ(after.NextStatus(), 429);
}

INSTANTIATE_TEST_SUITE_P(BothModes, SplitLogins, ::testing::Values(Mode{"Folder", false}, Mode{"School", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
