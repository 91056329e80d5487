// The server's own routes in this process, on a scratch classroom folder and
// the server's own pools, with a teacher's session: for the tests that need
// to order a request's steps against each other (a save behind a slow save,
// a lock given up meanwhile), which a server in another process cannot show.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/beast/http/verb.hpp>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "server/pools.h"
#include "server/routes.h"
#include "tests/support/classroom.h"

namespace servertest {

class InProcessServer : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = ::open(room_.dir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder_, 0);
        app_.emplace();
        app_->classes = server::OneClass(folder_);
        app_->pools = &pools_;
        teacher_ = NewSession();
    }
    void TearDown() override {
        pools_.FinishFiles();
        app_.reset();
        ::close(folder_);
    }
    // A new teacher's session: its "numbo_session=..." cookie.
    std::string NewSession() {
        return std::string(server::kSessionCookie) + "=" +
               server::StartSession(app_->classes.only->sessions, server::Clock::now());
    }
    // Hands a request of a page to the routes (from 127.0.0.1, with the
    // teacher's session unless another cookie is given); its answer, once
    // there is one.
    std::future<server::Response> Request(const std::string& method, const std::string& target, std::string body = {},
                                          std::optional<std::string> cookie = std::nullopt) {
        server::RequestHead head;
        head.method = boost::beast::http::string_to_verb(method);
        head.target = target;
        head.host = "127.0.0.1";
        head.hostFields = 1;
        head.cookie = cookie.value_or(teacher_);
        head.peer = head.client = head.local = "127.0.0.1";
        auto answer = std::make_shared<std::promise<server::Response>>();
        server::Answer(*app_, head, std::move(body),
                       [answer](server::Response r) { answer->set_value(std::move(r)); });
        return answer->get_future();
    }

    testsupport::Classroom room_;
    int folder_ = -1;
    server::Pools pools_;
    std::optional<server::App> app_;
    std::string teacher_;
};

}  // namespace servertest
