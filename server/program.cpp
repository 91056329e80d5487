/*
 * Turns the command line into one run: print the usage or version, carry out one command, or
 * serve. RunServerProgram parses the options, starts libsodium, opens the named folder and
 * branches on whether it is a school or a single classroom. The commands set a password, add a
 * class or import names, then return; the serving paths fill an App on their own stack, load the
 * pages, report what is wrong with the folders, and end in Listen. Folders travel as bare
 * descriptor numbers, so whoever opened one keeps the owning object in scope until the work using
 * it returns. The status each step returns is handed back up as the exit status.
 */
#include "server/program.h"

#include <fcntl.h>
#include <signal.h>
#include <sodium.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>

#include "folder/descriptor.h"
#include "folder/names.h"
#include "folder/read.h"
#include "server/app.h"
#include "server/classroom_files.h"
#include "server/folder_warnings.h"
#include "server/http_server.h"
#include "server/import_names.h"
#include "server/options.h"
#include "server/password.h"
#include "server/progress_writer.h"
#include "server/school.h"
#include "server/tls_context.h"
#include "server/web_folder.h"

namespace server {

namespace {

constexpr char kProgram[] = "numbo-server: ";

// One line from standard input, without its line end. On a terminal the
// typing is not shown, and the password is asked for twice.
bool ReadNewPassword(std::string* password) {
    // `c` is an int so that EOF stays distinct from a byte of value 255.
    auto readLine = [](std::string* line) {
        line->clear();
        int c;
        while ((c = std::getchar()) != EOF && c != '\n') {
            // Keeps up to one byte more than the limit and drops the rest of the line. An overlong
            // password thus stays overlong for PasswordProblem instead of being cut to one that
            // fits, and the extra byte leaves room for the '\r' of a password of exactly the
            // limit.
            if (line->size() <= kMaxPasswordBytes) line->push_back(static_cast<char>(c));
        }
        if (!line->empty() && line->back() == '\r') line->pop_back();
        // False only when the input ended before any text: an empty line still counts as read, and
        // so does a last line without its '\n'.
        return c == '\n' || !line->empty();
    };
    // Piped input is read once, with no prompt, so scripts can supply the password.
    if (!isatty(STDIN_FILENO)) return readLine(password);
    // The settings are kept whole and put back below. Nothing between the two tcsetattr calls
    // returns early, so a failed read also gets its echo back.
    termios saved{};
    tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    std::string again;
    std::fprintf(stderr, "New teacher password: ");
    bool ok = readLine(password);
    // Starts with a line break because the Enter that ended the first entry was not echoed.
    std::fprintf(stderr, "\nThe same again: ");
    // When the first read met the end of input, the second is skipped.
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

// The hash of a new password read from standard input; empty, with the
// reason on standard error, when there is none to use.
std::string NewPasswordHash() {
    std::string password;
    if (!ReadNewPassword(&password)) {
        std::fprintf(stderr, "%sno password was given\n", kProgram);
        return {};
    }
    // Checked before hashing, so a password that is refused never costs a hash.
    if (const auto problem = PasswordProblem(password)) {
        sodium_memzero(password.data(), password.size());
        std::fprintf(stderr, "%s%s\n", kProgram, problem->c_str());
        return {};
    }
    // Stays empty when HashPassword throws. Control then still reaches the wipe below, and the
    // empty result tells the caller of the failure.
    std::string hash;
    try {
        hash = HashPassword(password);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s%s\n", kProgram, e.what());
    }
    sodium_memzero(password.data(), password.size());
    return hash;
}

// Shared by the single classroom and the class of a school; `passwordFile` says which file is
// meant. The hash is made first, so when no usable password is typed the file is not touched.
int SetPassword(const PasswordPlace& passwordFile) {
    const std::string hash = NewPasswordHash();
    if (hash.empty()) return 1;
    try {
        WritePasswordFile(passwordFile, hash);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s%s\n", kProgram, e.what());
        return 1;
    }
    std::printf("%sthe teacher's password is set (its hash is in %s)\n", kProgram, passwordFile.shown.c_str());
    return 0;
}

// --school DIR --add-class NAME [--web WEBDIR]: the class's folder, its help
// file from the web folder, and its teacher's password.
int AddClassCommand(const Options& o, int school) {
    // Everything the class needs is gathered here before AddClass is called, so an unreadable help
    // file or a refused password ends the command with nothing made in the school folder.
    NewClass start;
    if (!o.web.empty()) {
        const folder::Opened web = folder::OpenFolder(AT_FDCWD, o.web);
        // The help file is read only if the web folder opened; otherwise the folder's own error is
        // the one reported. Doing this before the prompt spares the user typing a password for a
        // command that would fail anyway.
        const std::error_code error = web.error ? web.error
                                                : folder::ReadFile(web.fd.get(),
                                                                   folder::FindName(web.fd.get(), kHelpFileName),
                                                                   kMaxWebFile, &start.helpFile);
        if (error) {
            std::fprintf(stderr, "%scannot read %s/%s: %s\n", kProgram, o.web.c_str(), kHelpFileName,
                         error.message().c_str());
            return 1;
        }
    }
    start.passwordHash = NewPasswordHash();
    if (start.passwordHash.empty()) return 1;
    if (const folder::Result added = AddClass(school, o.addClass, start); !added) {
        // An existing class gets its own message, since the remedy is another command:
        // --set-password rather than --add-class.
        if (added.error == std::errc::file_exists) {
            std::fprintf(stderr,
                         "%sthe class %s is there already in %s (--class %s --set-password changes its "
                         "password)\n",
                         kProgram, o.addClass.c_str(), o.school.c_str(), o.addClass.c_str());
        } else {
            std::fprintf(stderr, "%scannot make the class %s in %s: %s\n", kProgram, o.addClass.c_str(),
                         o.school.c_str(), added.Text().c_str());
        }
        return 1;
    }
    // `helpFile` is empty when no --web was given, and the message then says that the server will
    // supply it. For class 4a in school S it reads "ready in S/4a and served at /4a/".
    std::printf("%sthe class %s is ready in %s/%s and served at /%s/%s\n", kProgram, o.addClass.c_str(),
                o.school.c_str(), o.addClass.c_str(), o.addClass.c_str(),
                start.helpFile.empty() ? " (the server puts its help file there)" : "");
    return 0;
}

// The school folder of --school, or its error said on standard error.
folder::Opened OpenSchoolFolder(const Options& o) {
    // The callers hold the returned object until their work is done and pass on only the number
    // from fd.get().
    folder::Opened school = folder::OpenFolder(AT_FDCWD, o.school);
    if (school.error) {
        std::fprintf(stderr, "%scannot enter the school folder %s: %s\n", kProgram, o.school.c_str(),
                     school.error.message().c_str());
    }
    return school;
}

// The commands of a school folder.
int SchoolCommand(const Options& o) {
    const folder::Opened school = OpenSchoolFolder(o);
    if (school.error) return 1;
    // Comes before OpenClassFolder because the class to be added has no folder yet.
    if (!o.addClass.empty()) return AddClassCommand(o, school.fd.get());
    const folder::Opened room = OpenClassFolder(school.fd.get(), o.className);
    if (room.error) {
        // Only a missing folder earns the hint about --add-class; for any other error, such as
        // denied access, the system's message is shown instead.
        const bool missing = room.error == std::errc::no_such_file_or_directory;
        std::fprintf(stderr, "%s%s %s in %s%s\n", kProgram, missing ? "there is no class" : "cannot open the class",
                     o.className.c_str(), o.school.c_str(),
                     missing ? " (--add-class makes one)" : (": " + room.error.message()).c_str());
        return 1;
    }
    // Names to import take precedence over --set-password. With neither this nor --add-class
    // given, the caller would not have come here, so what remains is setting the password.
    if (!o.importNames.empty()) return ImportNamesCommand(room.fd.get(), o.school + "/" + o.className, o.importNames);
    const std::string shown = o.school + "/" + o.className + "/" + kPasswordFileName;
    return SetPassword({room.fd.get(), kPasswordFileName, shown, ClassOwner(o.className)});
}

// What a server of one folder and a school's server share: the pages, the
// names it answers to, the proxies it trusts, each client's share of the
// school. False, with the reason on standard error, when the pages cannot be
// read, or the web folder is no pages' folder (`classroom` and `school`: the
// served folder's descriptor, the other -1).
bool SetUpShared(const Options& o, App& app, int classroom, int school) {
    // Checked before anything is loaded, so that a web folder that is refused has none of its
    // files read into `app`.
    if (const std::string problem = WebFolderProblem(o.web, classroom, school); !problem.empty()) {
        std::fprintf(stderr, "%s%s\n", kProgram, problem.c_str());
        return false;
    }
    app.hosts.names = o.hosts;
    // These limits cover the whole school; the budgets of a single class are set by ServeFolder
    // and ServeSchool. Options count in KB and the limits in bytes, so 600 becomes 614400.
    app.limits.logins.maxTries = o.schoolWrongPasswords;
    app.limits.appends.bytesPerMinute = o.schoolAppendBudgetKb * 1024;
    app.limits.answerAppends.bytesPerMinute = o.schoolAnswerBudgetKb * 1024;
    for (const std::string& proxy : o.trustedProxies)
        app.proxies.addresses.push_back(boost::asio::ip::make_address(proxy));
    try {
        // HelpFileOf searches what is loaded here, so both servers must call SetUpShared before
        // it.
        app.web = LoadWebFiles(o.web);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s%s\n", kProgram, e.what());
        return false;
    }
    return true;
}

// The result is a view into `app.web.files`, good only while those stay unchanged, and empty when
// the web folder has no help file.
std::string_view HelpFileOf(const App& app) {
    for (const WebFile& file : app.web.files) {
        if (file.name == kHelpFileName) return file.plain;
    }
    return {};
}

// Prints each line with the program's prefix; an empty list prints nothing, so callers can pass on
// the result of a warnings check as it is.
void Say(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) std::fprintf(stderr, "%s%s\n", kProgram, line.c_str());
}

// The last step of both servers: gives the warnings that depend on the options alone, copies the
// network settings, and returns what Serve returns as the exit status. `app` must be completely
// filled in by now.
int Listen(const Options& o, App& app) {
    Say(StartWarnings(o, geteuid() == 0));
    // Without a TLS key there is no file to look at.
    if (!o.tlsKey.empty()) {
        if (const std::string warning = KeyFileWarning(o.tlsKey); !warning.empty()) Say({warning});
    }
    ListenSettings listen;
    listen.address = o.bind;
    listen.port = o.port;
    listen.tlsCertificate = o.tlsCertificate;
    listen.tlsKey = o.tlsKey;
    listen.maxClientConnections = o.maxClientConnections;
    listen.unixSocket = {o.listenUnix, o.unixMode, o.unixGroup};
    return Serve(app, listen);
}

// Serves one classroom with a fixed password place. The caller keeps both `classroom` and the
// descriptor inside `passwordFile` open until this returns, as the App holds only their numbers.
int ServeFolder(const Options& o, int classroom, const PasswordPlace& passwordFile) {
    App app;
    app.classes = OneClass(classroom);
    Classroom& room = *app.classes.only;
    room.shown = o.dir;
    room.passwordFile = passwordFile;
    room.appends.bytesPerMinute = o.appendBudgetKb * 1024;
    room.answerAppends.bytesPerMinute = o.answerBudgetKb * 1024;
    // The -1 says that no school folder is served; ServeSchool passes its -1 in the other place.
    if (!SetUpShared(o, app, classroom, -1)) return 1;
    if (const std::string_view help = HelpFileOf(app); !help.empty()) ProvideHelpFile(classroom, help, o.dir);
    // Both logs are repaired before Listen, ahead of the first request. The outcomes are not used:
    // a log that is locked or cannot be repaired does not keep the server from starting.
    RepairProgress(classroom, o.dir);
    RepairProgress(classroom, o.dir, kAnswersLogName);
    Say(FolderWarnings(classroom, "the classroom folder " + o.dir));
    // Read here just to tell the person starting the server. A missing or unusable password is
    // reported with the command that sets one, and the server starts all the same.
    const StoredPassword stored = ReadPasswordFile(passwordFile);
    if (stored.state == StoredPassword::State::kMissing) {
        std::fprintf(stderr,
                     "%sno teacher password is set yet in %s: the teacher's pages stay closed until "
                     "numbo-server --dir %s --set-password\n",
                     kProgram, passwordFile.shown.c_str(), o.dir.c_str());
    } else if (stored.state == StoredPassword::State::kUnusable) {
        std::fprintf(stderr, "%sthe password file is refused: %s (numbo-server --dir %s --set-password)\n", kProgram,
                     stored.problem.c_str(), o.dir.c_str());
    }
    return Listen(o, app);
}

// --school DIR: every class of the school folder, each made ready the first
// time it is asked for.
int ServeSchool(const Options& o) {
    const folder::Opened school = OpenSchoolFolder(o);
    if (school.error) return 1;
    App app;
    // Must precede HelpFileOf below, which looks through the pages loaded here.
    if (!SetUpShared(o, app, -1, school.fd.get())) return 1;
    app.classes.school = std::make_unique<SchoolClasses>();
    SchoolClasses& served = *app.classes.school;
    served.folder = school.fd.get();
    served.shown = o.school;
    // Copied into a string of its own, as HelpFileOf returns only a view.
    served.helpFile = std::string(HelpFileOf(app));
    served.appendBytesPerMinute = o.appendBudgetKb * 1024;
    served.answerBytesPerMinute = o.answerBudgetKb * 1024;
    served.maxClasses = o.maxClasses;
    // Listed up to the fixed limit rather than --max-classes, so that the number left out can be
    // told.
    std::vector<std::string> classes = ListClasses(school.fd.get(), kMaxClassesLimit);
    std::fprintf(stderr, "%s%zu class%s in %s\n", kProgram, classes.size(), classes.size() == 1 ? "" : "es",
                 o.school.c_str());
    Say(FolderWarnings(school.fd.get(), "the school folder " + o.school));
    // With a limit of 2 and classes 4a, 4b and 5a, the message names 4b as the last one served and
    // counts 1 that is not. The index needs a limit of at least 1.
    if (classes.size() > o.maxClasses) {
        std::fprintf(stderr,
                     "%sonly the first %zu classes by name are served (--max-classes), up to %s: %zu are "
                     "not\n",
                     kProgram, o.maxClasses, classes[o.maxClasses - 1].c_str(), classes.size() - o.maxClasses);
        classes.resize(o.maxClasses);
    }
    // This pass only reports: each class is opened, looked at and let go, and nothing is stored in
    // `served`.
    for (const std::string& name : classes) {
        const std::string shown = o.school + "/" + name;
        const folder::Opened room = OpenClassFolder(school.fd.get(), name);
        // One class that cannot be opened does not stop the others from being checked or the
        // server from starting.
        if (room.error) {
            std::fprintf(stderr, "%scannot open the class %s (%s): %s; it is not served while that lasts\n", kProgram,
                         name.c_str(), shown.c_str(), room.error.message().c_str());
            continue;
        }
        Say(FolderWarnings(room.fd.get(), "the class " + name + " (" + shown + ")"));
        const StoredPassword stored = ReadPasswordFile(
            {room.fd.get(), kPasswordFileName, shown + "/" + kPasswordFileName, ClassOwner(name)});
        if (stored.state == StoredPassword::State::kMissing) {
            std::fprintf(stderr,
                         "%sthe class %s has no teacher password yet: its teacher's pages stay closed until "
                         "numbo-server --school DIR --class %s --set-password\n",
                         kProgram, name.c_str(), name.c_str());
        } else if (stored.state == StoredPassword::State::kUnusable) {
            std::fprintf(stderr,
                         "%sthe password file of the class %s is refused: %s (numbo-server --school %s "
                         "--class %s --set-password)\n",
                         kProgram, name.c_str(), stored.problem.c_str(), o.school.c_str(), name.c_str());
        }
    }
    return Listen(o, app);
}

}  // namespace

int RunServerProgram(const std::vector<std::string>& args) {
    // A wrong command line prints the usage on standard error with status 2, whereas --help prints
    // it on standard output with status 0.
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
    // libsodium must be initialised before its other functions are used, so this precedes every
    // path that hashes a password. A negative result is failure; 1 would mean it was already
    // initialised.
    if (sodium_init() < 0) {
        std::fprintf(stderr, "%scannot start libsodium\n", kProgram);
        return 1;
    }
    // Writing to a connection that the other end has closed raises SIGPIPE, which by default ends
    // the process. Ignored, it becomes an ordinary EPIPE error of that write.
    std::signal(SIGPIPE, SIG_IGN);
    if (!o.school.empty()) {
        // Any of these three options makes this a command that ends by itself; without them the
        // school is served.
        if (!o.addClass.empty() || o.setPassword || !o.importNames.empty()) return SchoolCommand(o);
        return ServeSchool(o);
    }
    // The classroom folder is held open and named by its descriptor in every
    // file operation; the server's current directory plays no part.
    const folder::Opened classroom = folder::OpenFolder(AT_FDCWD, o.dir);
    if (classroom.error) {
        std::fprintf(stderr, "%scannot enter the classroom folder %s: %s\n", kProgram, o.dir.c_str(),
                     classroom.error.message().c_str());
        return 1;
    }
    // Importing needs neither the password file nor its owner, so it branches off before both are
    // worked out.
    if (!o.importNames.empty()) return ImportNamesCommand(classroom.fd.get(), o.dir, o.importNames);
    // The password belongs to this folder wherever it is named from: its
    // real path, as --set-password and the server both find it.
    char* real = ::realpath(o.dir.c_str(), nullptr);
    if (real == nullptr) {
        std::fprintf(stderr, "%scannot find the real path of the classroom folder %s: %s\n", kProgram, o.dir.c_str(),
                     std::strerror(errno));
        return 1;
    }
    // `owner` is made before the buffer that realpath allocated is freed. Started with "." or with
    // the full path, the same folder gives the same owner.
    const std::string owner = FolderOwner(real);
    std::free(real);
    PasswordPlace passwordFile{classroom.fd.get(), kPasswordFileName, o.dir + "/" + kPasswordFileName, owner};
    // Declared outside the `if` because `passwordFile` takes only its descriptor number: the
    // folder has to stay open until SetPassword or ServeFolder returns.
    folder::Place passwordFolder;
    if (!o.passwordFile.empty()) {
        passwordFolder = folder::OpenPlace(AT_FDCWD, o.passwordFile);
        if (passwordFolder.error) {
            std::fprintf(stderr, "%scannot open the folder of %s: %s\n", kProgram, o.passwordFile.c_str(),
                         passwordFolder.error.message().c_str());
            return 1;
        }
        // Only the place changes with --password-file; the owner is still the classroom folder's.
        passwordFile = {passwordFolder.folder.get(), passwordFolder.name, o.passwordFile, owner};
    }
    if (o.setPassword) return SetPassword(passwordFile);
    return ServeFolder(o, classroom.fd.get(), passwordFile);
}

}  // namespace server
