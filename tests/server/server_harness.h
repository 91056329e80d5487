// A real numbo-server on an ephemeral port for the tests: started on a
// scratch classroom folder and web folder, talked to over real sockets (the
// cpp-httplib client and raw sockets), stopped or killed.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <httplib.h>

#include "tests/support/classroom.h"

namespace servertest {

namespace fs = std::filesystem;

inline constexpr char kPassword[] = "teacher-pass";

// A web folder like the pages' build: the three pages, script, WebAssembly,
// help file, icon, manifest and style sheet, and the list of them
// (numbo-web.list), plus things never to be served (a dotfile, a subfolder,
// a file the list does not name).
void MakeWebFolder(const fs::path& dir);

// Runs numbo-server with these arguments, `input` on its standard input;
// its exit status, and what it wrote to standard error in `err`.
int RunServerCommand(const std::vector<std::string>& args, const std::string& input, std::string* err = nullptr);

// Sets the teacher's password of a folder with --set-password.
void SetPassword(const fs::path& dir, const std::string& password = kPassword);

// A server's whole command line ("--port 0" is added) and the folder its
// standard error goes to.
struct ServerArguments {
    std::vector<std::string> args;
    fs::path logDir;
};

class ServerProcess {
public:
    // Starts the server on the folder; ASSERTs (through Started) that it runs.
    ServerProcess(const fs::path& classroom, const fs::path& web, std::vector<std::string> extra = {});
    explicit ServerProcess(const ServerArguments& arguments);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool Started() const { return started_; }
    int port() const { return port_; }  // 0 on a Unix socket (--listen-unix)
    pid_t pid() const { return pid_; }
    // Ends it with SIGTERM; its exit status (0 for a clean end, no sanitizer report).
    int Stop();
    void Kill();  // SIGKILL
    std::string Stderr() const;

private:
    pid_t pid_ = -1;
    int port_ = 0;
    bool started_ = false;
    fs::path errPath_;
};

// A classroom folder with its password set, a web folder and a running server.
struct Site {
    testsupport::Classroom room;
    fs::path web;
    std::optional<ServerProcess> server;

    explicit Site(std::vector<std::string> extra = {});
    httplib::Client Client() const;
    int port() const { return server->port(); }
};

// Logs in and returns the session cookie's "numbo_session=..." pair (empty
// on failure).
std::string Login(const Site& site, const std::string& password = kPassword);
httplib::Headers WithCookie(const std::string& cookie);

// The same over the Unix socket at `path` (--listen-unix).
std::string UnixExchange(const fs::path& path, const std::string& request, int timeoutMs = 5000);

// Sends raw bytes and returns everything the server sends back until it
// closes the connection or `timeoutMs` passes. `source` picks the local
// address (any of 127.0.0.0/8, or OtherClientAddress()); `destination` the
// server's address.
std::string RawExchange(int port, const std::string& request, int timeoutMs = 5000, const char* source = nullptr,
                        const char* destination = "127.0.0.1");
// An IPv4 address of this machine outside the loopback: connections from it
// (see RawExchange's `source`) come from another client than those from
// 127.0.0.0/8, which all count as one. Fails the test when there is none.
std::string OtherClientAddress();
// A connection to the port from `source` (null: the default), or -1.
int Connect(int port, const char* source = nullptr, const char* destination = "127.0.0.1");

// The status code of the first answer in raw bytes, 0 when there is none.
int StatusOf(const std::string& answer);
// The value of a header of the first answer in raw bytes (case-insensitive).
std::string HeaderOf(const std::string& answer, const std::string& name);

// A self-signed certificate for 127.0.0.1 and its key, made with openssl in
// `dir`; ASSERTs that it was made.
void MakeTestCertificate(const fs::path& dir, fs::path* certificate, fs::path* key);

// Every file of a folder with its bytes, to see that nothing was written.
std::map<std::string, std::string> FolderContents(const fs::path& dir);

// Raises this process's open-file limit as far as allowed; the new limit.
std::size_t RaiseOpenFileLimit();

}  // namespace servertest
