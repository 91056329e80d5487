// Debian's nginx in front of numbo-server for the tests: in the foreground
// on 127.0.0.1, on a free port, passing requests on as the README shows.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace servertest {

inline constexpr char kNginx[] = "/usr/sbin/nginx";

// A location of nginx's configuration ("/", "/4a/") and the port of the
// server it passes requests to, or its Unix socket (--listen-unix).
struct ProxyRoute {
    ProxyRoute(std::string location, int serverPort, std::string directives = {})
        : location(std::move(location)), serverPort(serverPort), directives(std::move(directives)) {}
    ProxyRoute(std::string location, std::string serverSocket)
        : location(std::move(location)), serverSocket(std::move(serverSocket)) {}

    std::string location;
    int serverPort = 0;
    std::string serverSocket;  // a path: passed there instead of the port
    std::string directives;    // more of the location's configuration
};

// A port no one listens on just now.
int FreePort();

class Nginx {
public:
    // Writes its configuration, logs and pid file into `dir`.
    Nginx(const std::filesystem::path& dir, const std::vector<ProxyRoute>& routes);
    ~Nginx();
    Nginx(const Nginx&) = delete;
    Nginx& operator=(const Nginx&) = delete;

    bool listening() const { return listening_; }
    int port() const { return port_; }
    std::string Log() const;

private:
    std::filesystem::path dir_;
    int port_ = 0;
    pid_t pid_ = -1;
    bool listening_ = false;
};

}  // namespace servertest
