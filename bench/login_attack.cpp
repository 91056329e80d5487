// Load for the login benchmark (not a test): a pupil guessing teachers'
// passwords of a school through a trusted proxy, and a teacher logging in
// to a class that nobody attacks meanwhile.
//
//   login_attack PORT CLASSES GUESSES SPREAD PASSWORD
//
// Sends GUESSES wrong logins to each of the classes c001 ... (CLASSES of
// them), each on a connection of its own closed as soon as it is sent, as
// the client 198.51.100.7 (SPREAD "one") or a client of its own for each
// class (SPREAD "each"); then, at once, the teacher's login to c000 with
// PASSWORD as another client, waiting for its answer. Prints one line:
// "teacher_ms status guesses_sent".
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

std::string Login(const std::string& name, const std::string& client, const std::string& password) {
    return "POST /" + name +
           "/api/login HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nX-Forwarded-For: " + client +
           "\r\nContent-Length: " + std::to_string(password.size()) + "\r\n\r\n" + password;
}

std::string ClassName(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "c%03d", i);
    return name;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: login_attack PORT CLASSES GUESSES one|each PASSWORD\n");
        return 2;
    }
    const unsigned short port = static_cast<unsigned short>(std::atoi(argv[1]));
    const int classes = std::atoi(argv[2]);
    const int guesses = std::atoi(argv[3]);
    const bool oneClient = std::string(argv[4]) == "one";
    const std::string password = argv[5];
    net::io_context io;
    const tcp::endpoint server(net::ip::make_address("127.0.0.1"), port);
    int sent = 0;
    for (int c = 1; c <= classes; ++c) {
        const std::string client = oneClient ? "198.51.100.7"
                                             : "10." + std::to_string(c / 256) + "." + std::to_string(c % 256) + ".1";
        for (int g = 0; g < guesses; ++g) {
            boost::system::error_code ec;
            tcp::socket socket(io);
            socket.connect(server, ec);
            if (!ec) net::write(socket, net::buffer(Login(ClassName(c), client, "wrong-password")), ec);
            if (!ec) ++sent;
        }
    }
    const auto start = Clock::now();
    tcp::socket teacher(io);
    teacher.connect(server);
    net::write(teacher, net::buffer(Login("c000", "203.0.113.50", password)));
    net::streambuf answer;
    boost::system::error_code ec;
    net::read_until(teacher, answer, "\r\n\r\n", ec);
    const double headMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    net::read(teacher, answer, ec);  // to the end: the answer's text, for a login that failed
    const double ms = headMs;
    std::string head(net::buffers_begin(answer.data()), net::buffers_end(answer.data()));
    const int status = head.size() > 12 ? std::atoi(head.c_str() + 9) : 0;
    if (status != 204) std::fprintf(stderr, "the teacher's login: %s\n", head.c_str());
    std::printf("%.1f %d %d\n", ms, status, sent);
    return 0;
}
