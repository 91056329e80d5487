// A hold on a connection that lives on a strand of its own, for the jobs on
// other threads that answer it.
#pragma once

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>

#include <memory>

namespace server {

// A hold on a connection from a job on another thread (a reply waiting for
// a password check, a piece of a report being made). Whatever runs through
// it runs on the connection's strand, and every copy gives its hold back
// there, so whichever copy goes last, the connection ends on its strand,
// never on a pool's thread while its strand may be running.
template <class C>
class Held {
public:
    explicit Held(std::shared_ptr<C> c) : c_(std::move(c)) {}
    Held(const Held&) = default;
    Held(Held&&) noexcept = default;
    Held& operator=(const Held&) = delete;
    Held& operator=(Held&&) = delete;
    ~Held() {
        if (!c_ || c_->strand().running_in_this_thread()) return;
        const auto strand = c_->strand();
        boost::asio::post(strand, [c = std::move(c_)] {});
    }

    // Runs `f(connection)` on the connection's strand: at once when this is
    // it, else later. The hold goes with it, so nothing is left to give
    // back: a reply is used once.
    template <class F>
    void Run(F f) && {
        const auto strand = c_->strand();
        boost::asio::dispatch(strand, [c = std::move(c_), f = std::move(f)]() mutable { f(*c); });
    }

private:
    std::shared_ptr<C> c_;
};

}  // namespace server
