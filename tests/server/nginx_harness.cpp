/*
 * Runs an nginx child process for the life of one object. The constructor picks a port, writes
 * nginx.conf, forks and execs, then tries to connect until nginx answers, exits or ten seconds
 * pass; callers read listening() to learn the outcome. The destructor ends a child that is still
 * running.
 */
#include "tests/server/nginx_harness.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/server/server_harness.h"

namespace servertest {

// Port 0 in the zeroed address lets the kernel choose, and getsockname reads the choice back.
// Returns 0 if either call fails.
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

Nginx::Nginx(const fs::path& dir, const std::vector<ProxyRoute>& routes) : dir_(dir) {
    fs::create_directories(dir_);
    port_ = FreePort();
    std::ofstream config(dir_ / "nginx.conf");
    // With both off, nginx stays in the forked process itself, so pid_ is the process that serves
    // and that SIGTERM must reach.
    config << "daemon off;\nmaster_process off;\npid " << (dir_ / "nginx.pid").string() << ";\n"
           << "error_log " << (dir_ / "error.log").string() << ";\n"
           << "events { worker_connections 64; }\n"
           << "http {\n  access_log off;\n"
           << "  server {\n    listen 127.0.0.1:" << port_ << ";\n";
    for (const ProxyRoute& route : routes) {
        config << "    location " << route.location << " {\n"
               << "      proxy_pass http://"
               << (route.serverSocket.empty() ? "127.0.0.1:" + std::to_string(route.serverPort)
                                              : "unix:" + route.serverSocket)
               << ";\n"
               << "      proxy_http_version 1.1;\n"
               << "      proxy_set_header Connection \"\";\n"
               << "      proxy_set_header Host $http_host;\n"
               << "      proxy_set_header X-Forwarded-For $proxy_add_x_forwarded_for;\n"
               << "      proxy_set_header X-Forwarded-Proto $scheme;\n"
               << "      " << route.directives << "\n"
               << "    }\n";
    }
    config << "  }\n}\n";
    // Flushes the text to disk before the child reads it.
    config.close();
    pid_ = fork();
    if (pid_ == 0) {
        // -e sends errors met before the configuration is read to the file Log() returns.
        execl(kNginx, kNginx, "-p", dir_.c_str(), "-c", (dir_ / "nginx.conf").c_str(), "-e",
              (dir_ / "error.log").c_str(), static_cast<char*>(nullptr));
        // Reached only when exec fails; _exit skips the exit handlers copied from the parent.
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
            // The child is reaped, so its pid may be reused and must not be signalled later.
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

Nginx::~Nginx() {
    // After a failed fork pid_ is -1, and kill(-1) would signal every process this user may.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
}

std::string Nginx::Log() const {
    std::ifstream in(dir_ / "error.log");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace servertest
