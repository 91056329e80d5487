// A roster save and the editor's lock, in the server's own process: the save
// waits its turn behind a slow save while the page gives the lock up and a
// desktop numbo-setup takes "numbo.lck". The save must then write nothing.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/asio/post.hpp>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "server/routes.h"
#include "tests/server/in_process.h"
#include "tests/support/classroom.h"
#include "tests/support/records.h"

namespace {

using namespace server;
using testsupport::NumberedPupils;
using testsupport::RosterBytes;

class RosterUnderLock : public servertest::InProcessServer {
protected:
    // Handles a request of the page; its answer, once there is one.
    std::future<Response> Send(const std::string& method, const std::string& target, std::string body = {}) {
        return Request(method, target, std::move(body));
    }
    // Takes "numbo.lck" as a desktop numbo-setup does: the descriptor holding
    // it, or -1 when somebody else holds it.
    int DesktopLock() const {
        const int fd = ::open(room_.Path("numbo.lck").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
        if (fd >= 0) ::close(fd);
        return -1;
    }
};

TEST_F(RosterUnderLock, ASaveWhoseLockWasGivenUpWhileItWaitedWritesNothing) {
    const std::string before = RosterBytes(NumberedPupils(3));
    room_.WriteFile("numbo.cfg", before);
    ASSERT_EQ(Send("POST", "/api/lock").get().status, 200);
    // A slow save (of another page of the session) runs first.
    std::promise<void> slowJobEnds;
    boost::asio::post(pools_.saves, [ends = slowJobEnds.get_future().share()] { ends.wait(); });
    auto saved = Send("PUT", "/api/roster", RosterBytes(NumberedPupils(1)));
    ASSERT_EQ(Send("DELETE", "/api/lock").get().status, 204);
    // The lock is free at once: a desktop editor takes it and reads the list.
    const int desktop = DesktopLock();
    EXPECT_GE(desktop, 0);
    slowJobEnds.set_value();
    ASSERT_EQ(saved.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(saved.get().status, 409);
    EXPECT_EQ(room_.ReadFile("numbo.cfg"), before);
    EXPECT_FALSE(room_.Exists("numbo.cfx"));
    if (desktop >= 0) ::close(desktop);
}

TEST_F(RosterUnderLock, ASaveUnderTheLockIsWrittenAndTheLockStaysTaken) {
    ASSERT_EQ(Send("POST", "/api/lock").get().status, 200);
    const std::string list = RosterBytes(NumberedPupils(2));
    auto saved = Send("PUT", "/api/roster", list);
    ASSERT_EQ(saved.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(saved.get().status, 204);
    EXPECT_EQ(room_.ReadFile("numbo.cfg"), list);
    EXPECT_EQ(DesktopLock(), -1);
    // Without the lock (never taken, or given up), nothing is written.
    ASSERT_EQ(Send("DELETE", "/api/lock").get().status, 204);
    EXPECT_EQ(Send("PUT", "/api/roster", RosterBytes(NumberedPupils(5))).get().status, 409);
    EXPECT_EQ(room_.ReadFile("numbo.cfg"), list);
}

}  // namespace
