// The proxy's Unix socket (--listen-unix): whoever connects there is the
// proxy, so its clients are those X-Forwarded-For names, and only users the
// socket's group and mode let in can connect; a path in use is left alone.
// A trusted proxy at a loopback address, which every local program can
// reach, is warned of.
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "server/options.h"
#include "tests/server/server_harness.h"

namespace {

using namespace servertest;

std::string Post(const std::string& path, const std::string& body, const std::string& forwardedFor) {
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
           (forwardedFor.empty() ? "" : "X-Forwarded-For: " + forwardedFor + "\r\n") +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A classroom with its password and a web folder; the socket's path beside it.
struct SocketSite {
    testsupport::Classroom room;
    fs::path web = room.dir().parent_path() / "web";
    fs::path socket = room.dir().parent_path() / "numbo.sock";

    SocketSite() {
        MakeWebFolder(web);
        SetPassword(room.dir());
    }
    std::vector<std::string> Args(std::vector<std::string> extra = {}) const {
        std::vector<std::string> args{"--dir",         room.dir().string(), "--web",  web.string(),
                                      "--listen-unix", socket.string(),     "--host", "127.0.0.1"};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }
};

// Whether a process of the user `uid` (no groups) can connect to the socket:
// 0, or the errno of connect.
int ConnectAs(uid_t uid, gid_t gid, const fs::path& path) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(100);
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        _exit(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 0 : errno);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ProxySocket, ItsClientsAreThoseTheProxyNamesAndOnlyTheSocketsGroupConnects) {
    SocketSite site;
    {
        ServerProcess server(ServerArguments{site.Args(), site.room.dir().parent_path()});
        ASSERT_TRUE(server.Started());
        struct stat info {};
        ASSERT_EQ(lstat(site.socket.c_str(), &info), 0);
        EXPECT_TRUE(S_ISSOCK(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, 0660u);
        EXPECT_EQ(info.st_uid, geteuid());
        EXPECT_EQ(info.st_gid, getegid());

        // Nobody but the proxy connects: the client is the last address it
        // names, and a request that names none is refused.
        EXPECT_EQ(StatusOf(UnixExchange(site.socket, Post("/api/login", kPassword, ""))), 400);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(StatusOf(UnixExchange(site.socket, Post("/api/login", "wrong-password", "192.0.2.7"))), 401);
        }
        EXPECT_EQ(StatusOf(UnixExchange(site.socket, Post("/api/login", kPassword, "198.51.100.1, 192.0.2.7"))), 429);
        EXPECT_EQ(StatusOf(UnixExchange(site.socket, Post("/api/login", kPassword, "192.0.2.7, 192.0.2.8"))), 204);
        // The pages are served there too.
        EXPECT_EQ(StatusOf(UnixExchange(site.socket, "GET /drill.html HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                                     "X-Forwarded-For: 192.0.2.9\r\nConnection: close\r\n\r\n")),
                  200);

        // A user outside the socket's group cannot connect (the folder lets
        // everyone through to it).
        if (geteuid() == 0) {
            fs::permissions(site.socket.parent_path(),
                            fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
            EXPECT_EQ(ConnectAs(65534, 65534, site.socket), EACCES);
            EXPECT_EQ(ConnectAs(65534, getegid(), site.socket), 0) << "the group may connect";
        }
        EXPECT_EQ(server.Stop(), 0);
    }
    // Removed at the end.
    EXPECT_FALSE(fs::exists(fs::symlink_status(site.socket)));
}

TEST(ProxySocket, ModeAndGroupAreTheGivenOnesAndAPathInUseIsLeftAlone) {
    SocketSite site;
    std::string err;
    // Anything but a socket at the path is refused and kept.
    std::ofstream(site.socket) << "not a socket\n";
    EXPECT_EQ(RunServerCommand(site.Args(), "", &err), 1);
    EXPECT_NE(err.find("is no socket"), std::string::npos) << err;
    std::ifstream kept(site.socket);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "not a socket\n");
    fs::remove(site.socket);

    // A socket that a server left behind is replaced; the given group and mode
    // are the socket's.
    {
        const int left = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, site.socket.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(bind(left, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        close(left);
    }
    const gid_t group = geteuid() == 0 ? 65534 : getegid();
    ServerProcess server(ServerArguments{site.Args({"--unix-mode", "600", "--unix-group", std::to_string(group)}),
                                         site.room.dir().parent_path()});
    ASSERT_TRUE(server.Started());
    struct stat info {};
    ASSERT_EQ(lstat(site.socket.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(info.st_gid, group);

    // A second server on the path of a running one does not take it.
    EXPECT_EQ(RunServerCommand(site.Args(), "", &err), 1);
    EXPECT_NE(err.find("another server listens on " + site.socket.string()), std::string::npos) << err;
    EXPECT_EQ(StatusOf(UnixExchange(site.socket, Post("/api/login", "wrong-password", "192.0.2.7"))), 401);

    EXPECT_EQ(RunServerCommand(site.Args({"--unix-group", "no-such-group-here"}), "", &err), 1);
    EXPECT_NE(err.find("no group no-such-group-here"), std::string::npos) << err;
}

TEST(ProxySocket, StartWarnsOfATrustedProxyAtALoopbackAddressAndOfASocketForEveryone) {
    struct Case {
        std::vector<std::string> args;
        bool warned;
    };
    const std::vector<Case> cases = {
        {{"--trust-proxy", "127.0.0.1"}, true},
        {{"--trust-proxy", "127.0.0.2"}, true},
        {{"--trust-proxy", "::1"}, true},
        {{"--trust-proxy", "::ffff:127.0.0.1"}, true},
        {{"--trust-proxy", "192.0.2.10", "--trust-proxy", "127.0.0.1"}, true},
        {{"--trust-proxy", "192.0.2.10"}, false},
        {{"--listen-unix", "/run/numbo/numbo.sock"}, false},
        {{"--listen-unix", "/run/numbo/numbo.sock", "--unix-mode", "0666"}, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--dir", "c", "--web", "w"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const server::ParsedOptions parsed = server::ParseOptions(args);
        ASSERT_TRUE(parsed.error.empty()) << parsed.error;
        bool warned = false;
        for (const std::string& warning : server::StartWarnings(parsed.options, false)) {
            warned = warned || warning.find("--trust-proxy") != std::string::npos ||
                     warning.find("every user of this machine") != std::string::npos;
        }
        EXPECT_EQ(warned, c.warned) << c.args.front() << " " << c.args[1] << " " << c.args.back();
    }
}

}  // namespace
