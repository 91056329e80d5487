/*
 * Runs numbo-server as a child process and holds the client side of the conversation with it. Site
 * ties the steps together in a fixed order: it fills the web folder, sets the password with a
 * one-shot command, and only then starts the long-running server, whose port is read from its
 * first line of output. Requests then go through the HTTP client, or as raw bytes through an
 * exchange that takes over the descriptor and closes it, and the answer is picked apart as text.
 * ServerProcess keeps pid_ positive only while there is a child to signal and reap, and both ways
 * of ending the server reset it to -1.
 */
#include "tests/server/server_harness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace servertest {

namespace {

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void Put(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// The pointers lead into the strings of `args`, so that vector must outlive the result and stay
// unchanged until execv. The closing null is how execv finds the end.
std::vector<char*> Argv(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

// Waits for the child for up to `seconds`; its wait status, or -1.
int WaitFor(pid_t pid, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        int status = 0;
        // WNOHANG returns 0 while the child still runs, which leaves the loop free to watch the
        // deadline.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return status;
        if (done < 0) return -1;
        if (std::chrono::steady_clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The step through unsigned char matters for bytes above 127: tolower is undefined for a negative
// char.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

void MakeWebFolder(const fs::path& dir) {
    fs::create_directories(dir / "sub");
    Put(dir / "index.html", "<!DOCTYPE html>\n<title>Numbo</title>\n<p><a href=\"drill.html\">Drill</a></p>\n");
    Put(dir / "drill.html", "<!DOCTYPE html>\n<title>Numbo Drill</title>\n<canvas id=\"screen\"></canvas>\n"
                            "<script src=\"drill.js\"></script>\n");
    Put(dir / "setup.html", "<!DOCTYPE html>\n<title>Numbo Setup</title>\n<script src=\"setup.js\"></script>\n");
    std::string script;
    for (int i = 0; i < 200; ++i)
        script += "function f" + std::to_string(i) + "() { return " + std::to_string(i) + "; }\n";
    Put(dir / "drill.js", script);
    // The length is given because the bytes start with a null; built from the bare literal, the
    // string would be empty. With the 4000 bytes added below, the file has 4008.
    std::string wasm("\0asm\x01\0\0\0", 8);
    for (int i = 0; i < 4000; ++i) wasm += static_cast<char>(i % 7);
    Put(dir / "drill.wasm", wasm);
    Put(dir / "numbo.webmanifest", "{\"name\":\"Numbo\",\"start_url\":\"index.html\"}\n");
    Put(dir / "style.css", "canvas { image-rendering: pixelated; }\n");
    Put(dir / "icon.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, '\x01'));
    // overwrite_existing lets the folder be made a second time in the same place, where copy_file
    // would otherwise throw.
    fs::copy_file(fs::path(NUMBO_SOURCE_DIR) / "data" / "numbo.hlp", dir / "numbo.hlp",
                  fs::copy_options::overwrite_existing);
    Put(dir / ".htpasswd", "not for anyone\n");
    Put(dir / "sub" / "inner.html", "<p>inner</p>\n");
    Put(dir / "notes.txt", "a file the pages' list does not name\n");
    // The list of the pages' files, as the pages' build writes it.
    Put(dir / "numbo-web.list", "index.html\ndrill.html\nsetup.html\ndrill.js\ndrill.wasm\nnumbo.webmanifest\n"
                                "style.css\nicon.png\nnumbo.hlp\n");
}

// Standard error goes to a temporary file and not a pipe, so the child can write much of it
// without blocking while nobody reads. The result is -1 when the setup fails, the command outlasts
// 60 seconds or a signal ends it.
int RunServerCommand(const std::vector<std::string>& arguments, const std::string& input, std::string* err) {
    char errPattern[] = "/tmp/numbo-server-err-XXXXXX";
    const int errFd = mkstemp(errPattern);
    int in[2];
    if (errFd < 0 || pipe(in) != 0) return -1;
    std::vector<std::string> args{NUMBO_SERVER};
    args.insert(args.end(), arguments.begin(), arguments.end());
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(errFd, 2);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        // A child that kept this write end would hold its own standard input open and never see
        // its end.
        close(in[1]);
        auto argv = Argv(args);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stream buffers that
        // fork copied from the test process.
        _exit(127);
    }
    close(in[0]);
    (void)!write(in[1], input.data(), input.size());
    // Closing the pipe is what gives the command the end of its input.
    close(in[1]);
    int status = WaitFor(pid, 60);
    if (status < 0) {
        // Still running (a command that should have ended serves instead):
        // it goes with the test.
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        status = -1;
    }
    close(errFd);
    if (err) *err = Slurp(errPattern);
    unlink(errPattern);
    // A command that exits with 1 has a wait status of 256, from which WEXITSTATUS takes the 1.
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ASSERT_EQ needs a function returning void, and it leaves only this function: the caller runs on
// after a failure.
void SetPassword(const fs::path& dir, const std::string& password) {
    std::string err;
    ASSERT_EQ(RunServerCommand({"--dir", dir.string(), "--set-password"}, password + "\n", &err), 0) << err;
}

ServerProcess::ServerProcess(const fs::path& classroom, const fs::path& web, std::vector<std::string> extra)
    : ServerProcess(
          ServerArguments{[&] {
                              std::vector<std::string> args{"--dir", classroom.string(), "--web", web.string()};
                              args.insert(args.end(), extra.begin(), extra.end());
                              return args;
                          }(),
                          classroom.parent_path()}) {}

ServerProcess::ServerProcess(const ServerArguments& arguments) {
    // The process id and clock reading give each server its own log, even when several share a
    // folder.
    errPath_ = arguments.logDir /
               ("server-" + std::to_string(getpid()) + "-" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".err");
    int out[2];
    if (pipe(out) != 0) return;
    // On a Unix socket (--listen-unix) there is no port to take.
    const bool onSocket = std::find(arguments.args.begin(), arguments.args.end(), "--listen-unix") !=
                          arguments.args.end();
    std::vector<std::string> args{NUMBO_SERVER};
    // Port 0 has the kernel choose a free port, so the real one must be read from the server's
    // output below.
    if (!onSocket) args.insert(args.end(), {"--port", "0"});
    args.insert(args.end(), arguments.args.begin(), arguments.args.end());
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], 1);
        const int err = open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, 2);
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        close(out[0]);
        auto argv = Argv(args);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // Without this close, read would not report the end of output when the child dies early, and
    // the loop would wait out its 30 seconds.
    close(out[1]);
    // The first line names the address: "numbo-server: serving http://127.0.0.1:PORT/".
    std::string line;
    pollfd p{out[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The line may arrive in pieces, so they are gathered until a newline. Each poll lasts at most
    // 100 ms, so the deadline is checked even when the server says nothing.
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[256];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    const auto slash = line.rfind('/');
    const auto colon = line.rfind(':', slash);
    if (onSocket) {
        started_ = line.find("serving http://unix:") != std::string::npos;
    } else if (line.find("serving ") != std::string::npos && colon != std::string::npos &&
               slash != std::string::npos) {
        port_ = std::atoi(line.substr(colon + 1, slash - colon - 1).c_str());
        started_ = port_ > 0;
    }
    // Kill also resets pid_, so the destructor does not report the same server a second time.
    if (!started_) {
        ADD_FAILURE() << "numbo-server did not start: " << line << Stderr();
        Kill();
    }
}

// A server still running here must end with status 0 or the test fails. A test that has already
// called Stop or Kill gets no such check.
ServerProcess::~ServerProcess() {
    if (pid_ > 0) {
        const int status = Stop();
        if (status != 0) ADD_FAILURE() << "numbo-server ended with status " << status << ":\n" << Stderr();
    }
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove(errPath_, ignored);
}

int ServerProcess::Stop() {
    // This guard matters beyond a second call: kill with -1 would signal every process the user
    // may signal.
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    int status = WaitFor(pid_, 30);
    // A server that ignores SIGTERM for 30 seconds is killed and reaped, and counts as -1 even
    // though waitpid then succeeds.
    if (status < 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        status = -1;
    }
    pid_ = -1;
    if (status >= 0 && WIFEXITED(status)) return WEXITSTATUS(status);
    return -1;
}

void ServerProcess::Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

// Reads the log afresh at each call, so it works while the server runs and after it has ended,
// until the destructor removes the file.
std::string ServerProcess::Stderr() const { return Slurp(errPath_); }

// `web` is derived from `room`, so `room` must stay declared before it. The server is optional so
// that it can be started after the folders are ready.
Site::Site(std::vector<std::string> extra) : web(room.dir().parent_path() / "web") {
    MakeWebFolder(web);
    SetPassword(room.dir());
    server.emplace(room.dir(), web, std::move(extra));
}

httplib::Client Site::Client() const {
    httplib::Client client("127.0.0.1", server->port());
    client.set_keep_alive(true);
    client.set_read_timeout(30, 0);
    // Bodies stay as they were sent, so a test sees the encoded bytes.
    client.set_decompress(false);
    return client;
}

std::string Login(const Site& site, const std::string& password) {
    auto client = site.Client();
    const auto result = client.Post("/api/login", password, "text/plain");
    if (!result || result->status != 204) return {};
    const std::string cookie = result->get_header_value("Set-Cookie");
    // Cuts off the attributes: "numbo_session=abc; Path=/" becomes "numbo_session=abc". Without a
    // semicolon the whole value is kept.
    return cookie.substr(0, cookie.find(';'));
}

httplib::Headers WithCookie(const std::string& cookie) { return {{"Cookie", cookie}}; }

// The caller owns the returned descriptor and must close it.
int Connect(int port, const char* source, const char* destination) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (source != nullptr) {
        // The local port stays 0, so only the address is fixed and the kernel picks the port.
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, source, &local.sin_addr);
        if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            close(fd);
            return -1;
        }
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, destination, &to.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::string OtherClientAddress() {
    ifaddrs* list = nullptr;
    std::string found;
    if (getifaddrs(&list) == 0) {
        for (const ifaddrs* a = list; a != nullptr && found.empty(); a = a->ifa_next) {
            // An interface entry may carry no address at all, so the null test comes before the
            // family is read.
            if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET || (a->ifa_flags & IFF_UP) == 0) continue;
            const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
            if ((ntohl(in->sin_addr.s_addr) >> 24) == 127) continue;
            char text[INET_ADDRSTRLEN];
            if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr) found = text;
        }
        freeifaddrs(list);
    }
    if (found.empty()) {
        ADD_FAILURE() << "this machine has no IPv4 address outside the loopback, needed as a second client";
    }
    return found;
}

namespace {

// Sends the request on the connection, reads until the server closes it or
// the time is up, and closes it.
std::string Exchange(int fd, const std::string& request, int timeoutMs) {
    std::size_t sent = 0;
    while (sent < request.size()) {
        // MSG_NOSIGNAL turns a connection closed by the server into an error here; SIGPIPE would
        // end the whole test process.
        const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        // A failed send still goes on to the reading, since the server may have answered before it
        // took the whole request.
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    pollfd p{fd, POLLIN, 0};
    while (std::chrono::steady_clock::now() < deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        // The time left is rounded down to whole milliseconds, so the last fraction would be 0 and
        // poll would spin; it waits at least 1.
        if (poll(&p, 1, static_cast<int>(std::max<long>(1, left.count()))) <= 0) continue;
        char buffer[65536];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return answer;
}

}  // namespace

std::string RawExchange(int port, const std::string& request, int timeoutMs, const char* source,
                        const char* destination) {
    const int fd = Connect(port, source, destination);
    // A failed connection looks like a silent server: both give an empty answer, which StatusOf
    // turns into 0.
    if (fd < 0) return {};
    return Exchange(fd, request, timeoutMs);
}

std::string UnixExchange(const fs::path& path, const std::string& request, int timeoutMs) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The structure starts zeroed and its last byte is never written, so the path stays
    // null-terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0) close(fd);
        return {};
    }
    return Exchange(fd, request, timeoutMs);
}

int StatusOf(const std::string& answer) {
    // In "HTTP/1.1 204 No Content" the code starts at offset 9, so 12 characters are needed to
    // hold its three digits.
    if (answer.rfind("HTTP/1.", 0) != 0 || answer.size() < 12) return 0;
    return std::atoi(answer.substr(9, 3).c_str());
}

std::string HeaderOf(const std::string& answer, const std::string& name) {
    // Only the part before the blank line is searched, so a body line cannot pass for a header.
    // Without a blank line the whole answer counts as head.
    const std::string head = answer.substr(0, answer.find("\r\n\r\n"));
    std::istringstream lines(head);
    const std::string wanted = Lower(name) + ":";
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The colon is part of the comparison, so "Content" does not match "Content-Length". The
        // first match wins, and a missing header gives the same empty string as an empty one.
        if (Lower(line.substr(0, wanted.size())) == wanted) {
            std::string value = line.substr(wanted.size());
            while (!value.empty() && value.front() == ' ') value.erase(0, 1);
            return value;
        }
    }
    return {};
}

void MakeTestCertificate(const fs::path& dir, fs::path* certificate, fs::path* key) {
    *certificate = dir / "cert.pem";
    *key = dir / "key.pem";
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -keyout '" +
                             key->string() + "' -out '" + certificate->string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0);
}

// Subfolders are not entered; they appear only as a marker. The map makes two snapshots comparable
// with ==, whatever order the directory is read in.
std::map<std::string, std::string> FolderContents(const fs::path& dir) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        contents[name] = entry.is_regular_file() ? Slurp(entry.path()) : std::string("<not a file>");
    }
    return contents;
}

std::size_t RaiseOpenFileLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    // The limit is read again because setrlimit may have been refused. An unlimited one is
    // reported as 1048576, a number callers can count with.
    getrlimit(RLIMIT_NOFILE, &limit);
    return limit.rlim_cur == RLIM_INFINITY ? (1u << 20) : static_cast<std::size_t>(limit.rlim_cur);
}

}  // namespace servertest
