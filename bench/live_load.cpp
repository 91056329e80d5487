// Load for the live view's benchmark (not a test): the pupils of many
// classes, each on a keep-alive connection of its own, post one Answers line
// every PERIOD seconds to /CLASS/api/answers, while one teacher a class
// watches /CLASS/api/live; each event a teacher gets is matched with the post
// of the answer it shows, and the time from the post's sending to the event's
// arrival is counted.
//
//   live_load PORT CLASSES PUPILS SECONDS PERIOD COOKIES [THREADS]
//
// COOKIES: a file of one "numbo_session=..." line a class, in class order
// (c000, c001, ...). Pupil P of class C answers as "LxxxPyy" (apart from
// append_load's "CxxxPyy", whose drills start beside), every answer right,
// so that the count of problems done names the answer. The first
// second is a warm-up and not counted.
//
// Prints one line: "events p50_ms p99_ms max_ms non_204 errors missing": the
// events timed, their delays, answers other than 204, failed connections,
// and answers answered 204 whose event never came.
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
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

// It is also the row length of Sent::at: answer 5 of pupil 2 is at 2005. Wait stops a pupil after
// number 999, so a row's place 0 stays unused and no answer runs over into the next row.
constexpr int kMaxAnswers = 1000;  // a pupil's answers in one run, at most

// Filled in by main before the threads start and then shared by reference, so the threads read it
// without a lock.
struct Settings {
    int port = 0;
    int classes = 0;
    int pupils = 0;
    double seconds = 0;
    double period = 2;
    Clock::time_point start, measureFrom, end;
};

// When each pupil's answer number N (its count of problems done after it)
// was sent, in nanoseconds of the steady clock; 0: not sent.
struct Sent {
    // The vector gets its full size here, as atomics can be neither copied nor moved to make it
    // grow. With 30 pupils it has 30,000 places, each starting at 0.
    explicit Sent(std::size_t pupils) : at(pupils * kMaxAnswers) {}
    std::vector<std::atomic<std::int64_t>> at;
    // Atomic because pupils and watchers on several threads count into the same object.
    std::atomic<long> written{0}, non204{0}, errors{0};
};

// Posts and events are timed in one process by the same steady clock, so two of these values can
// be subtracted; as a plain integer the time fits into an atomic.
std::int64_t Nanos(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

std::string ClassName(int c) {
    char name[16];
    std::snprintf(name, sizeof name, "c%03d", c);
    return name;
}

// One pupil's connection, run as a chain of handlers: Start, StartDrill, then ReadHead and OnHead
// for the answer, then Wait, Send, ReadHead and OnHead over and over. One operation is pending at
// a time, and its handler holds a shared pointer that keeps the object alive. When a step fails or
// Wait starts no timer, the last pointer goes and the connection closes.
class Pupil : public std::enable_shared_from_this<Pupil> {
public:
    Pupil(net::io_context& io, const Settings& settings, Sent& sent, int classIndex, int pupilIndex,
          Clock::duration offset)
        : socket_(io), timer_(io), settings_(settings), sent_(sent) {
        path_ = "/" + ClassName(classIndex) + "/api/answers";
        startPath_ = "/" + ClassName(classIndex) + "/api/progress";
        char name[32];
        std::snprintf(name, sizeof name, "L%03dP%02d", classIndex, pupilIndex);
        pupil_ = name;
        // The pupil's row in Sent::at, counted through the classes: with 30 pupils a class, pupil
        // 3 of class 2 has row 63. Watcher::Events works out the row the same way, so the two must
        // change together.
        index_ = static_cast<std::size_t>(classIndex * settings.pupils + pupilIndex);
        due_ = settings_.start + offset;
    }

    void Start() {
        auto self = shared_from_this();
        socket_.async_connect(tcp::endpoint(net::ip::make_address("127.0.0.1"),
                                            static_cast<unsigned short>(settings_.port)),
                              [self](boost::system::error_code ec) {
                                  if (ec) {
                                      ++self->sent_.errors;
                                      return;
                                  }
                                  // Small posts go out at once instead of being held back to be
                                  // joined with later data, which would add to the measured delay.
                                  self->socket_.set_option(tcp::no_delay(true));
                                  self->StartDrill();
                              });
    }

private:
    // The drill's start line first (an earlier run's pupils start afresh),
    // before the schedule begins.
    void StartDrill() {
        const std::string line = pupil_ + " : Addition [0/9/0/9/100/0/5/2] at 10:37:00 on 2026/11/05\r\n";
        request_ = "POST " + startPath_ + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n" +
                   "Content-Length: " + std::to_string(line.size()) + "\r\n\r\n" + line;
        // Tells OnHead that the next answer belongs to the start line, so that it does not move
        // due_ on or count as a written answer.
        starting_ = true;
        auto self = shared_from_this();
        // The buffer refers to the text without copying it, so the request is kept in a member,
        // which must not change until the write has ended.
        net::async_write(socket_, net::buffer(request_), [self](boost::system::error_code ec, std::size_t) {
            if (ec) {
                ++self->sent_.errors;
                return;
            }
            self->ReadHead();
        });
    }

    void Wait() {
        // The end is compared with the time the post is due, not with the present. A due time
        // already past makes the timer fire at once, so a pupil who fell behind posts without a
        // pause until the schedule is caught up.
        if (due_ >= settings_.end || done_ + 1 >= kMaxAnswers) return;
        auto self = shared_from_this();
        timer_.expires_at(due_);
        timer_.async_wait([self](boost::system::error_code ec) {
            if (!ec) self->Send();
        });
    }

    void Send() {
        char line[160];
        // With 12 answers done, 12 % 9 is 3, so the line has the problem 3+1 and 4 in both number
        // fields that follow: the answer given is right.
        const int n = std::snprintf(line, sizeof line,
                                    "2026-11-05\t10:37:12\t%s\t1\t%d+1\t%d\t%d\tright\t1200\t1\r\n", pupil_.c_str(),
                                    done_ % 9, done_ % 9 + 1, done_ % 9 + 1);
        request_ = "POST " + path_ + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\nContent-Length: " +
                   std::to_string(n) + "\r\n\r\n" + std::string(line, static_cast<std::size_t>(n));
        // The count goes up before it is used as the number of this answer, so the first answer is
        // number 1, the count of problems done that its event will show.
        ++done_;
        // Stored before the write starts, since the event may reach a watcher on another thread
        // before this pupil's write handler runs. An answer due in the warm-up gets -1, which the
        // watcher clears without timing it. Otherwise the time is that of the sending, even if the
        // post was due earlier.
        sent_.at[index_ * kMaxAnswers + static_cast<std::size_t>(done_)].store(
            due_ >= settings_.measureFrom ? Nanos(Clock::now()) : -1);
        auto self = shared_from_this();
        net::async_write(socket_, net::buffer(request_), [self](boost::system::error_code ec, std::size_t) {
            if (ec) {
                ++self->sent_.errors;
                return;
            }
            self->ReadHead();
        });
    }

    void ReadHead() {
        auto self = shared_from_this();
        // The read may bring in bytes beyond the blank line; headSize counts up to and including
        // that line, and the rest stays in buffer_ for the body.
        net::async_read_until(socket_, net::dynamic_buffer(buffer_), "\r\n\r\n",
                              [self](boost::system::error_code ec, std::size_t headSize) {
                                  if (ec) {
                                      ++self->sent_.errors;
                                      return;
                                  }
                                  self->OnHead(headSize);
                              });
    }

    void OnHead(std::size_t headSize) {
        const std::string head = buffer_.substr(0, headSize);
        // In "HTTP/1.1 204 No Content" the status begins at character 9; a head too short to hold
        // one gives 0, which counts as an answer other than 204.
        const int status = head.size() > 12 ? std::atoi(head.c_str() + 9) : 0;
        std::size_t length = 0;
        // Both spellings are 15 characters long, hence the step of 15 to the number. Without the
        // header the length stays 0, as suits a 204, which has no body.
        for (const char* name : {"Content-Length:", "content-length:"}) {
            if (const auto at = head.find(name); at != std::string::npos) {
                length = std::strtoul(head.c_str() + at + 15, nullptr, 10);
            }
        }
        buffer_.erase(0, headSize);
        if (starting_) {
            starting_ = false;
            if (status != 204) ++sent_.non204;
            auto self = shared_from_this();
            // Drops the body and begins the schedule. It is called directly if the body came along
            // with the head, or else after the rest has been read: of 20 bytes with 5 in the
            // buffer, 15 are still to come.
            auto next = [self, length] {
                self->buffer_.erase(0, length);
                self->Wait();
            };
            if (buffer_.size() >= length) return next();
            net::async_read(socket_, net::dynamic_buffer(buffer_), net::transfer_exactly(length - buffer_.size()),
                            [self, next](boost::system::error_code ec, std::size_t) {
                                if (ec) {
                                    ++self->sent_.errors;
                                    return;
                                }
                                next();
                            });
            return;
        }
        if (status == 204) {
            ++sent_.written;
        } else {
            ++sent_.non204;
        }
        auto self = shared_from_this();
        auto next = [self, length] {
            self->buffer_.erase(0, length);
            // Counted from the last due time, not from now, so slow answers do not stretch the
            // schedule. With a period of 2 s, a post due at 10.0 and answered at 10.3 is followed
            // by one at 12.0; if answered at 13.1, the next goes out at once.
            self->due_ += std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(self->settings_.period));
            self->Wait();
        };
        if (buffer_.size() >= length) return next();
        net::async_read(socket_, net::dynamic_buffer(buffer_), net::transfer_exactly(length - buffer_.size()),
                        [self, next](boost::system::error_code ec, std::size_t) {
                            if (ec) {
                                ++self->sent_.errors;
                                return;
                            }
                            next();
                        });
    }

    tcp::socket socket_;
    net::steady_timer timer_;
    // Both objects belong to main and must outlive the handlers that hold this pupil.
    const Settings& settings_;
    Sent& sent_;
    std::string path_;
    std::string startPath_;
    std::string pupil_;
    std::size_t index_ = 0;
    bool starting_ = false;
    std::string request_;
    std::string buffer_;
    Clock::time_point due_;
    int done_ = 0;
};

// A teacher's page: the stream's chunks read as they come, each event's
// pupil and count of problems done looked up among the posts sent.
class Watcher : public std::enable_shared_from_this<Watcher> {
public:
    // The delays and their mutex are shared by the watchers of the other classes, which may run on
    // other threads.
    Watcher(net::io_context& io, const Settings& settings, Sent& sent, int classIndex, std::string cookie,
            std::vector<double>& delays, std::mutex& mutex)
        : socket_(io),
          settings_(settings),
          sent_(sent),
          class_(classIndex),
          cookie_(std::move(cookie)),
          delays_(delays),
          mutex_(mutex) {}

    void Start() {
        auto self = shared_from_this();
        socket_.async_connect(tcp::endpoint(net::ip::make_address("127.0.0.1"),
                                            static_cast<unsigned short>(settings_.port)),
                              [self](boost::system::error_code ec) {
                                  if (ec) {
                                      ++self->sent_.errors;
                                      return;
                                  }
                                  self->socket_.set_option(tcp::no_delay(true));
                                  self->request_ = "GET /" + ClassName(self->class_) +
                                                   "/api/live HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                                   "Accept: text/event-stream\r\nCookie: " +
                                                   self->cookie_ + "\r\n\r\n";
                                  net::async_write(self->socket_, net::buffer(self->request_),
                                                   [self](boost::system::error_code e, std::size_t) {
                                                       if (e) {
                                                           ++self->sent_.errors;
                                                           return;
                                                       }
                                                       self->Read();
                                                   });
                              });
    }

private:
    void Read() {
        auto self = shared_from_this();
        // One read is pending at a time, so chunk_ is free for use again once Take has returned.
        // The handler's pointer keeps the watcher alive between reads.
        socket_.async_read_some(net::buffer(chunk_), [self](boost::system::error_code ec, std::size_t n) {
            if (ec) return;  // the end of the run closes the streams
            // Taken before the text is searched, so that work is not counted in the delay; the
            // events found after one read share this time.
            const auto now = Clock::now();
            self->buffer_.append(self->chunk_, n);
            self->Take(now);
            self->Read();
        });
    }

    // Whole events of the body, once the head and the chunks' sizes are off.
    void Take(Clock::time_point now) {
        // The head may come in pieces; until its blank line is there, the bytes wait in buffer_
        // for the next read.
        if (!headDone_) {
            const auto end = buffer_.find("\r\n\r\n");
            if (end == std::string::npos) return;
            if (buffer_.compare(0, 12, "HTTP/1.1 200") != 0) {
                std::fprintf(stderr, "live_load: %s refused the stream: %s\n", ClassName(class_).c_str(),
                             buffer_.substr(0, end).c_str());
                ++sent_.errors;
            }
            buffer_.erase(0, end + 4);
            headDone_ = true;
        }
        for (;;) {
            const auto line = buffer_.find("\r\n");
            if (line == std::string::npos) return;
            // The size line is hexadecimal, and strtoul stops at its end. For "1a" the line break
            // is at 2 and the size is 26, so the whole chunk takes 2 + 2 + 26 + 2 = 32 bytes, both
            // line breaks included.
            const std::size_t size = std::strtoul(buffer_.c_str(), nullptr, 16);
            // An incomplete chunk is left untouched, and its size is read again when more bytes
            // have come.
            if (buffer_.size() < line + 2 + size + 2) return;
            const std::string piece = buffer_.substr(line + 2, size);
            buffer_.erase(0, line + 2 + size + 2);
            Events(piece, now);
        }
    }

    // Looks at one chunk at a time and keeps nothing between calls, so an event is matched when
    // its marker, name and count lie within the same chunk.
    void Events(const std::string& piece, Clock::time_point now) {
        for (std::size_t at = piece.find("event: pupil\ndata: "); at != std::string::npos;
             at = piece.find("event: pupil\ndata: ", at + 1)) {
            const auto name = piece.find("\"name\":\"L", at);
            const auto done = piece.find("\"done\":", at);
            if (name == std::string::npos || done == std::string::npos) continue;
            // The searched text up to and including the L is 9 characters. In "L003P07" the class
            // digits start there, and the pupil's digits 4 further on, after three digits and the
            // P; atoi stops at the first character that is no digit.
            const int c = std::atoi(piece.c_str() + name + 9);
            const int p = std::atoi(piece.c_str() + name + 13);
            const int n = std::atoi(piece.c_str() + done + 7);
            // Keeps the place worked out below within this class's rows and within one pupil's
            // row, whatever numbers the text holds.
            if (c != class_ || p < 0 || p >= settings_.pupils || n <= 0 || n >= kMaxAnswers) continue;
            auto& slot = sent_.at[(static_cast<std::size_t>(c * settings_.pupils + p)) * kMaxAnswers +
                                  static_cast<std::size_t>(n)];
            // Taking the time out and leaving 0 means that a second event with the same count is
            // not timed again, and that a time still there at the end marks an answer whose event
            // did not come.
            const std::int64_t sentAt = slot.exchange(0);
            if (sentAt > 0) {
                const std::lock_guard<std::mutex> guard(mutex_);
                // From nanoseconds to milliseconds: 2,500,000 becomes 2.5.
                delays_.push_back(static_cast<double>(Nanos(now) - sentAt) / 1e6);
            }
        }
    }

    tcp::socket socket_;
    const Settings& settings_;
    Sent& sent_;
    int class_;
    std::string cookie_;
    std::vector<double>& delays_;
    std::mutex& mutex_;
    std::string request_;
    char chunk_[65536];
    std::string buffer_;
    bool headDone_ = false;
};

// The values must be in ascending order. The place is rounded down: for 200 values and p 0.99,
// 0.99 * 199 = 197.01 gives place 197. An empty list gives 0.
double Percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    return sorted[static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1))];
}

}  // namespace

// Opens the teachers' streams and the pupils' connections, spreads them over the threads, lets
// each thread run its own io_context until a fixed time, and then counts what is left in Sent. The
// counting needs no lock, as the threads have been joined by then.
int main(int argc, char** argv) {
    if (argc < 7) {
        std::fprintf(stderr, "usage: live_load PORT CLASSES PUPILS SECONDS PERIOD COOKIES [THREADS]\n");
        return 2;
    }
    Settings settings;
    settings.port = std::atoi(argv[1]);
    settings.classes = std::max(1, std::atoi(argv[2]));
    settings.pupils = std::atoi(argv[3]);
    settings.seconds = std::atof(argv[4]);
    settings.period = std::atof(argv[5]);
    std::vector<std::string> cookies;
    std::ifstream cookieFile(argv[6]);
    for (std::string line; std::getline(cookieFile, line);) cookies.push_back(line);
    // More lines than classes do no harm, as the first ones are used; with fewer, some class would
    // have no cookie for its watcher.
    if (static_cast<int>(cookies.size()) < settings.classes) {
        std::fprintf(stderr, "live_load: %s has %zu cookies for %d classes\n", argv[6], cookies.size(),
                     settings.classes);
        return 2;
    }
    const int threads = argc > 7 ? std::max(1, std::atoi(argv[7])) : 4;
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    // Each connection takes a file descriptor, so the soft limit is raised to the hard one, the
    // most a process may set without privileges.
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);

    const int total = settings.classes * settings.pupils;
    // The streams open and the connections are made first; the answers start a second later.
    settings.start = Clock::now() + std::chrono::seconds(1);
    settings.measureFrom = settings.start + std::chrono::seconds(1);
    settings.end = settings.measureFrom +
                   std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(settings.seconds));
    // Declared before the io_contexts, and so destroyed after them: destroying a context drops its
    // waiting handlers, and with them the pupils and watchers that refer to this object, the
    // delays and the mutex.
    Sent sent(static_cast<std::size_t>(total));
    std::vector<double> delays;
    std::mutex mutex;
    std::vector<std::unique_ptr<net::io_context>> ios;
    // Each context is run by a single thread, which the hint of 1 tells it, so the handlers of one
    // pupil or watcher never run at the same time and its own members need no lock.
    for (int t = 0; t < threads; ++t) ios.push_back(std::make_unique<net::io_context>(1));
    for (int c = 0; c < settings.classes; ++c) {
        // Made by make_shared because Start calls shared_from_this; after this statement the
        // pending connect holds the object.
        std::make_shared<Watcher>(*ios[static_cast<std::size_t>(c % threads)], settings, sent, c,
                                  cookies[static_cast<std::size_t>(c)], delays, mutex)
            ->Start();
    }
    for (int i = 0; i < total; ++i) {
        // Spread over one period, so that the pupils do not answer in step.
        const auto offset = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(settings.period * i / total));
        // With 30 pupils a class, i = 65 is pupil 5 of class 2. Pupils are dealt out to the
        // threads one by one, so a class's pupils may run on other threads than its watcher.
        std::make_shared<Pupil>(*ios[static_cast<std::size_t>(i % threads)], settings, sent, i / settings.pupils,
                                i % settings.pupils, offset)
            ->Start();
    }
    // Events still on their way get 2 s after the last post.
    const auto until = settings.end + std::chrono::seconds(2);
    std::vector<std::thread> runners;
    // The open streams always have a read waiting, so their contexts would not run out of work by
    // themselves; the time limit ends them.
    for (int t = 0; t < threads; ++t) runners.emplace_back([&ios, t, until] { ios[t]->run_until(until); });
    for (std::thread& r : runners) r.join();

    long missing = 0;
    // Places at 0 were not sent or have been matched, and those at -1 belong to the warm-up, so
    // neither counts here.
    for (const auto& slot : sent.at) missing += slot.load() > 0 ? 1 : 0;
    std::sort(delays.begin(), delays.end());
    std::printf("%zu %.2f %.2f %.2f %ld %ld %ld\n", delays.size(), Percentile(delays, 0.5), Percentile(delays, 0.99),
                delays.empty() ? 0.0 : delays.back(), sent.non204.load(), sent.errors.load(), missing);
    return 0;
}
