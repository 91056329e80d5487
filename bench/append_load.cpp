// Load for the school benchmark (not a test): many pupils of many classes,
// each on a keep-alive connection of its own, posting one Progress line at a
// time to /CLASS/api/progress of a numbo-server on this machine.
//
//   append_load PORT CLASSES PUPILS SECONDS RATE [THREADS [answers]]
//
// "answers": the pupils drill as the pages send a drill's lines, one Answers
// line a post to /CLASS/api/answers for each verdict, and a Progress line
// (a drill's start or finish) every tenth post.
// RATE 0: every pupil posts again as soon as its answer came (a closed
// loop: the most the server can take). RATE > 0: the pupils together post
// RATE lines a second, each on a fixed schedule; a post's time is counted
// from when it was due, so a server that falls behind shows it in the tail
// (no coordinated omission). The first second is a warm-up and not counted.
// Classes are named c000, c001, ...; pupil P of class C writes "CxxxPyy".
// CLASSES 0: one server of one class (--dir), at /api/progress.
//
// Prints one line: "answers/s p50_ms p99_ms max_ms non_204 errors timed written":
// the answers that came within the measured time a second, the times of the
// posts due then, answers other than 204, failed connections (and threads
// still waiting for answers 10 s after the end), the posts timed, and the
// 204 answers of the whole run (the lines the server says it wrote).
#include <sys/resource.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

struct Stats {
    std::vector<double> latenciesMs;  // of posts due after the warm-up
    long answeredInTime = 0;          // answers that came within the measured time
    long written = 0;                 // 204 answers of the whole run, warm-up included
    long non204 = 0;
    long errors = 0;
};

struct Settings {
    int port = 0;
    int classes = 0;
    int pupils = 0;
    double seconds = 0;
    double rate = 0;       // lines a second, all pupils together; 0: closed loop
    bool answers = false;  // Answers lines, with a Progress line every tenth post
    Clock::time_point start, measureFrom, end;
};

class Pupil : public std::enable_shared_from_this<Pupil> {
public:
    Pupil(net::io_context& io, const Settings& settings, Stats& stats, int classIndex, int pupilIndex,
          Clock::duration offset)
        : socket_(io), timer_(io), settings_(settings), stats_(stats) {
        char name[32];
        std::snprintf(name, sizeof name, "c%03d", classIndex);
        prefix_ = settings_.classes > 0 ? std::string("/") + name : std::string();
        std::snprintf(name, sizeof name, "C%03dP%02d", classIndex, pupilIndex);
        pupil_ = name;
        if (settings_.rate > 0) {
            const double pupils = static_cast<double>(std::max(settings_.classes, 1)) * settings_.pupils;
            period_ = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(pupils / settings_.rate));
        }
        due_ = settings_.start + offset;
    }

    void Start() {
        auto self = shared_from_this();
        socket_.async_connect(tcp::endpoint(net::ip::make_address("127.0.0.1"),
                                            static_cast<unsigned short>(settings_.port)),
                              [self](boost::system::error_code ec) {
                                  if (ec) {
                                      ++self->stats_.errors;
                                      return;
                                  }
                                  self->socket_.set_option(tcp::no_delay(true));
                                  self->Wait();
                              });
    }

private:
    void Wait() {
        if (settings_.rate <= 0) due_ = Clock::now();
        if (due_ >= settings_.end) return;
        auto self = shared_from_this();
        timer_.expires_at(due_);
        timer_.async_wait([self](boost::system::error_code ec) {
            if (!ec) self->Send();
        });
    }

    void Send() {
        ++drill_;
        char line[128];
        const bool answer = settings_.answers && drill_ % 10 != 0;
        // An answer of drill 3: a x b, right at the first ask, in 1.7 s.
        const int a = drill_ % 10;
        const int b = drill_ / 10 % 10;
        const int n = answer ? std::snprintf(line, sizeof line,
                                             "2026-11-05\t10:%02d:%02d\t%s\t3\t%dx%d\t%d\t%d\tright\t1710\t1\r\n",
                                             (drill_ / 60) % 60, drill_ % 60, pupil_.c_str(), a, b, a * b, a * b)
                             : std::snprintf(line, sizeof line,
                                             "%s : Addition [0/9/0/9/10/0/5/2] at 9:%02d:%02d on 1992/01/15\r\n",
                                             pupil_.c_str(), (drill_ / 60) % 60, drill_ % 60);
        const std::string path = prefix_ + (answer ? "/api/answers" : "/api/progress");
        request_ = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\nContent-Length: " +
                   std::to_string(n) + "\r\n\r\n" + std::string(line, static_cast<std::size_t>(n));
        auto self = shared_from_this();
        net::async_write(socket_, net::buffer(request_), [self](boost::system::error_code ec, std::size_t) {
            if (ec) {
                ++self->stats_.errors;
                return;
            }
            self->ReadHead();
        });
    }

    void ReadHead() {
        auto self = shared_from_this();
        net::async_read_until(socket_, net::dynamic_buffer(buffer_), "\r\n\r\n",
                              [self](boost::system::error_code ec, std::size_t headSize) {
                                  if (ec) {
                                      ++self->stats_.errors;
                                      return;
                                  }
                                  self->OnHead(headSize);
                              });
    }

    void OnHead(std::size_t headSize) {
        const std::string head = buffer_.substr(0, headSize);
        status_ = head.size() > 12 ? std::atoi(head.c_str() + 9) : 0;
        std::size_t length = 0;
        for (const char* name : {"Content-Length:", "content-length:"}) {
            if (const auto at = head.find(name); at != std::string::npos) {
                length = std::strtoul(head.c_str() + at + 15, nullptr, 10);
            }
        }
        buffer_.erase(0, headSize);
        if (buffer_.size() >= length) return OnAnswer(length);
        auto self = shared_from_this();
        net::async_read(socket_, net::dynamic_buffer(buffer_), net::transfer_exactly(length - buffer_.size()),
                        [self, length](boost::system::error_code ec, std::size_t) {
                            if (ec) {
                                ++self->stats_.errors;
                                return;
                            }
                            self->OnAnswer(length);
                        });
    }

    void OnAnswer(std::size_t length) {
        buffer_.erase(0, length);
        const auto now = Clock::now();
        if (due_ >= settings_.measureFrom) {
            stats_.latenciesMs.push_back(std::chrono::duration<double, std::milli>(now - due_).count());
            if (status_ != 204) ++stats_.non204;
        }
        if (now >= settings_.measureFrom && now <= settings_.end) ++stats_.answeredInTime;
        if (status_ == 204) ++stats_.written;
        if (settings_.rate > 0) due_ += period_;
        Wait();
    }

    tcp::socket socket_;
    net::steady_timer timer_;
    const Settings& settings_;
    Stats& stats_;
    std::string prefix_;  // the class's address, "/c000" (empty for --dir)
    std::string pupil_;
    std::string request_;
    std::string buffer_;
    Clock::duration period_{};
    Clock::time_point due_;
    int drill_ = 0;
    int status_ = 0;
};

double Percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    const auto at = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1));
    return sorted[at];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: append_load PORT CLASSES PUPILS SECONDS RATE [THREADS [answers]]\n");
        return 2;
    }
    Settings settings;
    settings.port = std::atoi(argv[1]);
    settings.classes = std::atoi(argv[2]);
    settings.pupils = std::atoi(argv[3]);
    settings.seconds = std::atof(argv[4]);
    settings.rate = std::atof(argv[5]);
    const int threads = argc > 6 ? std::max(1, std::atoi(argv[6])) : 4;
    settings.answers = argc > 7 && std::string(argv[7]) == "answers";
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);

    const int total = std::max(settings.classes, 1) * settings.pupils;
    // Connections are made first; the schedule starts half a second later.
    settings.start = Clock::now() + std::chrono::milliseconds(500);
    settings.measureFrom = settings.start + std::chrono::seconds(1);
    settings.end = settings.measureFrom +
                   std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(settings.seconds));
    std::vector<std::unique_ptr<net::io_context>> ios;
    std::vector<Stats> stats(static_cast<std::size_t>(threads));
    for (int t = 0; t < threads; ++t) ios.push_back(std::make_unique<net::io_context>(1));
    for (int i = 0; i < total; ++i) {
        const int t = i % threads;
        // Spread the first posts over one period, so the pupils do not post in step.
        Clock::duration offset{};
        if (settings.rate > 0) {
            offset = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(i / settings.rate));
        }
        std::make_shared<Pupil>(*ios[t], settings, stats[t], i / settings.pupils, i % settings.pupils, offset)
            ->Start();
    }
    std::vector<std::thread> runners;
    // Answers still missing 10 s after the end are counted as errors.
    const auto giveUp = settings.end + std::chrono::seconds(10);
    for (int t = 0; t < threads; ++t) runners.emplace_back([&ios, t, giveUp] { ios[t]->run_until(giveUp); });
    for (std::thread& r : runners) r.join();

    Stats all;
    long missing = 0;
    for (const auto& io : ios) missing += io->stopped() ? 0 : 1;
    all.errors += missing;
    for (const Stats& s : stats) {
        all.answeredInTime += s.answeredInTime;
        all.written += s.written;
        all.latenciesMs.insert(all.latenciesMs.end(), s.latenciesMs.begin(), s.latenciesMs.end());
        all.non204 += s.non204;
        all.errors += s.errors;
    }
    std::sort(all.latenciesMs.begin(), all.latenciesMs.end());
    const double rate = static_cast<double>(all.answeredInTime) / settings.seconds;
    std::printf("%.0f %.2f %.2f %.2f %ld %ld %zu %ld\n", rate, Percentile(all.latenciesMs, 0.5),
                Percentile(all.latenciesMs, 0.99), all.latenciesMs.empty() ? 0.0 : all.latenciesMs.back(), all.non204,
                all.errors, all.latenciesMs.size(), all.written);
    return 0;
}
