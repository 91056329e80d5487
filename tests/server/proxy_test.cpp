// numbo-server behind Debian's nginx, configured as the README shows: two
// clients of the proxy are told apart by the X-Forwarded-For it adds, so
// one's wrong passwords and appends leave the other's alone.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/server/server_harness.h"

namespace {

using namespace servertest;

constexpr char kNginx[] = "/usr/sbin/nginx";

// A port no one listens on just now.
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof any;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&any), &size) == 0) {
        port = ntohs(any.sin_port);
    }
    close(fd);
    return port;
}

std::string Slurp(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// nginx in the foreground on 127.0.0.1, passing everything to numbo-server.
class Nginx {
public:
    Nginx(const fs::path& dir, int serverPort) : dir_(dir) {
        fs::create_directories(dir_);
        port_ = FreePort();
        std::ofstream(dir_ / "nginx.conf")
            << "daemon off;\nmaster_process off;\npid " << (dir_ / "nginx.pid").string() << ";\n"
            << "error_log " << (dir_ / "error.log").string() << ";\n"
            << "events { worker_connections 64; }\n"
            << "http {\n  access_log off;\n"
            << "  server {\n    listen 127.0.0.1:" << port_ << ";\n"
            << "    location / {\n"
            << "      proxy_pass http://127.0.0.1:" << serverPort << ";\n"
            << "      proxy_http_version 1.1;\n"
            << "      proxy_set_header Connection \"\";\n"
            << "      proxy_set_header Host $http_host;\n"
            << "      proxy_set_header X-Forwarded-For $proxy_add_x_forwarded_for;\n"
            << "      proxy_set_header X-Forwarded-Proto $scheme;\n"
            << "    }\n  }\n}\n";
        pid_ = fork();
        if (pid_ == 0) {
            execl(kNginx, kNginx, "-p", dir_.c_str(), "-c", (dir_ / "nginx.conf").c_str(), "-e",
                  (dir_ / "error.log").c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Listening once a connection is taken.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            const int fd = Connect(port_);
            if (fd >= 0) {
                close(fd);
                listening_ = true;
                return;
            }
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~Nginx() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    Nginx(const Nginx&) = delete;
    Nginx& operator=(const Nginx&) = delete;

    bool listening() const { return listening_; }
    int port() const { return port_; }
    std::string Log() const { return Slurp(dir_ / "error.log"); }

private:
    fs::path dir_;
    int port_ = 0;
    pid_t pid_ = -1;
    bool listening_ = false;
};

TEST(BehindNginx, ClientsAreToldApartByTheAddressTheProxyAdds) {
    ASSERT_EQ(access(kNginx, X_OK), 0) << kNginx << " is missing: this test needs Debian's nginx "
                                       << "(apt-get install nginx; scripts/test.sh installs it)";
    // Each client is its own: one from this machine's other address, one
    // from the loopback. Both reach the server only through nginx.
    const std::string other = OtherClientAddress();
    ASSERT_FALSE(other.empty());
    Site site({"--trust-proxy", "127.0.0.1", "--append-budget", "4"});
    ASSERT_TRUE(site.server->Started());
    Nginx nginx(site.room.dir().parent_path() / "nginx", site.port());
    ASSERT_TRUE(nginx.listening()) << "nginx did not start:\n" << nginx.Log();

    auto send = [&](const std::string& path, const std::string& body, const char* source) {
        const std::string request = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(nginx.port()) +
                                    "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
                                    "\r\n\r\n" + body;
        return StatusOf(RawExchange(nginx.port(), request, 10000, source));
    };
    const char* const pupil = other.c_str();
    const char* const teacher = "127.0.0.1";
    // One client's wrong passwords close the door to that client only; a
    // header it makes up itself changes nothing.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(send("/api/login", "wrong-password", pupil), 401) << i;
    EXPECT_EQ(send("/api/login", kPassword, pupil), 429);
    const std::string spoofed = "POST /api/login HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Forwarded-For: 198.51.100.9\r\n"
                                "Connection: close\r\nContent-Length: " +
                                std::to_string(std::string(kPassword).size()) + "\r\n\r\n" + kPassword;
    EXPECT_EQ(StatusOf(RawExchange(nginx.port(), spoofed, 10000, pupil)), 429);
    EXPECT_EQ(send("/api/login", kPassword, teacher), 204);
    // Each has a budget of its own (4 KB a minute here).
    const std::string full = [] {
        std::string lines;
        for (int i = 0; i < 16; ++i) lines += std::string(254, 'p') + "\r\n";
        return lines;
    }();
    EXPECT_EQ(send("/api/progress", full, pupil), 204);
    EXPECT_EQ(send("/api/progress", "PUPIL : more\r\n", pupil), 429);
    EXPECT_EQ(send("/api/progress", "TEACHER : line\r\n", teacher), 204);
    EXPECT_EQ(site.room.ReadFile("Progress"), full + "TEACHER : line\r\n");
}

}  // namespace
