#include "server/program.h"

#include <fcntl.h>
#include <signal.h>
#include <sodium.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "folder/descriptor.h"
#include "server/classroom_files.h"
#include "server/http_server.h"
#include "server/options.h"
#include "server/password.h"
#include "server/progress_writer.h"
#include "server/routes.h"

namespace server {

namespace {

constexpr char kProgram[] = "numbo-server: ";

// One line from standard input, without its line end. On a terminal the
// typing is not shown, and the password is asked for twice.
bool ReadNewPassword(std::string* password) {
    auto readLine = [](std::string* line) {
        line->clear();
        int c;
        while ((c = std::getchar()) != EOF && c != '\n') {
            if (line->size() <= kMaxPasswordBytes) line->push_back(static_cast<char>(c));
        }
        if (!line->empty() && line->back() == '\r') line->pop_back();
        return c == '\n' || !line->empty();
    };
    if (!isatty(STDIN_FILENO)) return readLine(password);
    termios saved{};
    tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    std::string again;
    std::fprintf(stderr, "New teacher password: ");
    bool ok = readLine(password);
    std::fprintf(stderr, "\nThe same again: ");
    ok = ok && readLine(&again);
    std::fprintf(stderr, "\n");
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    if (ok && again != *password) {
        std::fprintf(stderr, "%sthe two passwords differ\n", kProgram);
        ok = false;
    }
    sodium_memzero(again.data(), again.size());
    return ok;
}

int SetPassword(const PasswordPlace& passwordFile) {
    std::string password;
    if (!ReadNewPassword(&password)) {
        std::fprintf(stderr, "%sno password was given\n", kProgram);
        return 1;
    }
    if (const auto problem = PasswordProblem(password)) {
        sodium_memzero(password.data(), password.size());
        std::fprintf(stderr, "%s%s\n", kProgram, problem->c_str());
        return 1;
    }
    try {
        const std::string hash = HashPassword(password);
        sodium_memzero(password.data(), password.size());
        WritePasswordFile(passwordFile, hash);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s%s\n", kProgram, e.what());
        return 1;
    }
    std::printf("%sthe teacher's password is set (its hash is in %s)\n", kProgram, passwordFile.shown.c_str());
    return 0;
}

int ServeFolder(const Options& o, int classroom, const PasswordPlace& passwordFile) {
    App app(classroom);
    app.passwordFile = passwordFile;
    app.hosts.names = o.hosts;
    for (const std::string& proxy : o.trustedProxies) app.proxies.addresses.push_back(boost::asio::ip::make_address(proxy));
    app.appends.bytesPerMinute = o.appendBudgetKb * 1024;
    try {
        app.web = LoadWebFiles(o.web);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s%s\n", kProgram, e.what());
        return 1;
    }
    for (const WebFile& file : app.web.files) {
        if (file.name == kHelpFileName) ProvideHelpFile(classroom, file.plain);
    }
    RepairProgress(classroom);
    const StoredPassword stored = ReadPasswordFile(passwordFile);
    if (stored.state == StoredPassword::State::kMissing) {
        std::fprintf(stderr, "%sno teacher password is set yet: the teacher's pages stay closed until "
                     "numbo-server --dir FOLDER --set-password\n", kProgram);
    } else if (stored.state == StoredPassword::State::kUnusable) {
        std::fprintf(stderr, "%sthe password file is refused: %s\n", kProgram, stored.problem.c_str());
    }
    for (const std::string& warning : StartWarnings(o, geteuid() == 0)) {
        std::fprintf(stderr, "%s%s\n", kProgram, warning.c_str());
    }

    ListenSettings listen;
    listen.address = o.bind;
    listen.port = o.port;
    listen.tlsCertificate = o.tlsCertificate;
    listen.tlsKey = o.tlsKey;
    listen.maxClientConnections = o.maxClientConnections;
    return Serve(app, listen);
}

}  // namespace

int RunServerProgram(const std::vector<std::string>& args) {
    const ParsedOptions parsed = ParseOptions(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "%s%s\n%s", kProgram, parsed.error.c_str(), kUsage);
        return 2;
    }
    Options o = parsed.options;
    if (o.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (o.version) {
        std::printf("numbo-server %s\n", kServerVersion);
        return 0;
    }
    if (sodium_init() < 0) {
        std::fprintf(stderr, "%scannot start libsodium\n", kProgram);
        return 1;
    }
    std::signal(SIGPIPE, SIG_IGN);
    // The classroom folder is held open and named by its descriptor in every
    // file operation; the server's current directory plays no part.
    const folder::Opened classroom = folder::OpenFolder(AT_FDCWD, o.dir);
    if (classroom.error) {
        std::fprintf(stderr, "%scannot enter the classroom folder %s: %s\n", kProgram, o.dir.c_str(),
                     classroom.error.message().c_str());
        return 1;
    }
    PasswordPlace passwordFile{classroom.fd.get(), kPasswordFileName, kPasswordFileName};
    folder::Place passwordFolder;
    if (!o.passwordFile.empty()) {
        passwordFolder = folder::OpenPlace(AT_FDCWD, o.passwordFile);
        if (passwordFolder.error) {
            std::fprintf(stderr, "%scannot open the folder of %s: %s\n", kProgram, o.passwordFile.c_str(),
                         passwordFolder.error.message().c_str());
            return 1;
        }
        passwordFile = {passwordFolder.folder.get(), passwordFolder.name, o.passwordFile};
    }
    if (o.setPassword) return SetPassword(passwordFile);
    return ServeFolder(o, classroom.fd.get(), passwordFile);
}

}  // namespace server
