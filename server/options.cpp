/*
 * Turns the command line into Options or one error message, and lists the warnings to give at the
 * start. ParseOptions first reads the arguments one by one and checks each value by itself. It
 * then checks the combination, taking the modes in a fixed order: adding a class, importing names,
 * setting a password, and serving when none of these was asked for. The first fault found ends the
 * parsing. StartWarnings works on the finished options and refuses nothing.
 */
#include "server/options.h"

#include <boost/asio/ip/address.hpp>

#include <charconv>

#include "server/client_key.h"
#include "server/host_check.h"
#include "server/school.h"

namespace server {

namespace {

// A whole decimal number of at most `max`.
bool ParseNumber(const std::string& text, std::uint64_t max, std::uint64_t* number) {
    // The whole text must be digits: "80x" stops before its end and a number too large for 64 bits
    // is an error. A number above `max` is still written to *number, so callers may use it only
    // after true.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *number);
    return error == std::errc() && end == text.data() + text.size() && *number <= max;
}

// The overload with an error code reports a malformed address in `ec` instead of throwing.
bool IsAddress(const std::string& text) {
    boost::system::error_code ec;
    boost::asio::ip::make_address(text, ec);
    return !ec;
}

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string>& args) {
    ParsedOptions parsed;
    Options& o = parsed.options;
    // Returns a copy of `parsed`, so the options read before the fault come along with the
    // message.
    auto fail = [&parsed](std::string message) {
        parsed.error = std::move(message);
        return parsed;
    };
    // These two flags record that an option was given at all, which its value can't show when it
    // equals the default.
    bool serveOnlyGiven = false;  // an option that only serving takes
    bool addressGiven = false;    // --bind or --port
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        // Splits at the first '=' only: "--dir=a=b" gives the name "--dir" and the value "a=b". An
        // argument without the leading "--" stays whole.
        if (const auto equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
            hasValue = true;
        }
        // The loop goes on after this, so a faulty argument further along is still reported; only
        // the checks of the combination are skipped.
        if (name == "--help" || name == "-h") {
            o.help = true;
            continue;
        }
        if (name == "--version") {
            o.version = true;
            continue;
        }
        if (name == "--set-password") {
            if (hasValue) return fail("--set-password takes no value");
            o.setPassword = true;
            continue;
        }
        // Every option that takes a value has to be in this list and have a branch in the chain
        // below. One that is only in the list would be accepted and have no effect; one that is
        // only in the chain would be refused as unknown.
        static const char* const kWithValue[] = {
            "--dir",
            "--web",
            "--bind",
            "--tls-cert",
            "--tls-key",
            "--password-file",
            "--port",
            "--host",
            "--trust-proxy",
            "--append-budget",
            "--max-client-connections",
            "--school-append-budget",
            "--answer-budget",
            "--school-answer-budget",
            "--school-wrong-passwords",
            "--max-classes",
            "--school",
            "--add-class",
            "--class",
            "--listen-unix",
            "--unix-mode",
            "--unix-group",
            "--import-names",
        };
        bool known = false;
        for (const char* option : kWithValue) known = known || name == option;
        if (!known) return fail("unknown option '" + name + "'");
        if (!hasValue) {
            if (i + 1 >= args.size()) return fail(name + " needs a value");
            // The next argument is the value whatever it looks like, and stepping `i` keeps the
            // loop from reading it as an option.
            value = args[++i];
        }
        // Catches both "--web=" and an empty argument after "--web". The checks after the loop
        // rely on this, since they take an empty string to mean that the option was not given.
        if (value.empty()) return fail(name + " needs a value");
        // The options named here also belong to the modes that don't serve. A new option counts as
        // one for serving only, and is refused by those modes, unless it is added to this
        // condition.
        if (name != "--dir" && name != "--password-file" && name != "--school" && name != "--add-class" &&
            name != "--class" && name != "--web" && name != "--import-names") {
            serveOnlyGiven = true;
        }

        std::uint64_t number = 0;
        if (name == "--dir") {
            o.dir = value;
        } else if (name == "--school") {
            o.school = value;
        } else if (name == "--add-class" || name == "--class") {
            if (!IsClassName(value)) {
                return fail(name + " needs a class name: 1 to 32 lower-case letters, digits and '-', "
                                   "the first a letter or a digit");
            }
            (name == "--add-class" ? o.addClass : o.className) = value;
        } else if (name == "--web") {
            o.web = value;
        } else if (name == "--import-names") {
            o.importNames = value;
        } else if (name == "--bind") {
            o.bind = value;
            addressGiven = true;
        } else if (name == "--tls-cert") {
            o.tlsCertificate = value;
        } else if (name == "--tls-key") {
            o.tlsKey = value;
        } else if (name == "--password-file") {
            o.passwordFile = value;
        } else if (name == "--port") {
            if (!ParseNumber(value, 65535, &number)) return fail("--port needs a number from 0 to 65535");
            // The cast loses nothing, as the number was just held to 65535.
            o.port = static_cast<unsigned short>(number);
            addressGiven = true;
        } else if (name == "--host") {
            if (!IsHostName(value)) return fail("--host needs a host name or an IP address, without a port");
            // --host and --trust-proxy may be repeated and each adds an entry; the other options
            // with a value keep the last one given.
            o.hosts.push_back(value);
        } else if (name == "--trust-proxy") {
            if (!IsAddress(value)) return fail("--trust-proxy needs an IP address");
            o.trustedProxies.push_back(value);
        } else if (name == "--append-budget") {
            // A post holds up to 4 KB: a smaller budget could never take one.
            if (!ParseNumber(value, kMaxAppendBudgetKb, &number) || (number > 0 && number < 4)) {
                return fail("--append-budget needs 0 (no budget) or a number of KB from 4 up");
            }
            o.appendBudgetKb = number;
        } else if (name == "--listen-unix") {
            o.listenUnix = value;
        } else if (name == "--unix-mode") {
            // Octal, as chmod takes it: 0660, 660.
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), o.unixMode, 8);
            // "0660" is read in base 8 and gives 432. "0680" is refused because reading stops at
            // the 8, and "1777" because it is above 0777.
            if (error != std::errc() || end != value.data() + value.size() || o.unixMode > 0777) {
                return fail("--unix-mode needs a mode in octal, such as 0660");
            }
        } else if (name == "--unix-group") {
            o.unixGroup = value;
        } else if (name == "--max-client-connections") {
            // Zero passes ParseNumber, so it is refused separately; for the budgets it is a valid
            // value that means no budget.
            if (!ParseNumber(value, kMaxClientConnectionsLimit, &number) || number == 0) {
                return fail("--max-client-connections needs a number from 1 up");
            }
            o.maxClientConnections = static_cast<std::size_t>(number);
        } else if (name == "--school-append-budget") {
            if (!ParseNumber(value, kMaxAppendBudgetKb, &number) || (number > 0 && number < 4)) {
                return fail("--school-append-budget needs 0 (no budget) or a number of KB from 4 up");
            }
            o.schoolAppendBudgetKb = number;
        } else if (name == "--answer-budget" || name == "--school-answer-budget") {
            // An Answers post holds up to 4 KB, as a Progress post.
            if (!ParseNumber(value, kMaxAppendBudgetKb, &number) || (number > 0 && number < 4)) {
                return fail(name + " needs 0 (no budget) or a number of KB from 4 up");
            }
            (name == "--answer-budget" ? o.answerBudgetKb : o.schoolAnswerBudgetKb) = number;
        } else if (name == "--school-wrong-passwords") {
            // Fewer than a class's own 5 would leave a teacher fewer tries
            // than the class's limit says.
            if (!ParseNumber(value, kMaxSchoolWrongPasswords, &number) || number < 5) {
                return fail("--school-wrong-passwords needs a number from 5 up");
            }
            o.schoolWrongPasswords = static_cast<int>(number);
        } else if (name == "--max-classes") {
            if (!ParseNumber(value, kMaxClassesLimit, &number) || number == 0) {
                return fail("--max-classes needs a number from 1 to " + std::to_string(kMaxClassesLimit));
            }
            o.maxClasses = static_cast<std::size_t>(number);
        }
    }
    // Comes before the checks of the combination, so that --help alone isn't refused for lack of
    // --dir.
    if (o.help || o.version) return parsed;
    if (!o.dir.empty() && !o.school.empty()) return fail("give either --dir or --school, not both");
    // Past this line exactly one of --dir and --school is set, so the checks below take an empty
    // o.school to mean --dir.
    if (o.dir.empty() && o.school.empty()) return fail("--dir CLASSROOM or --school DIR is needed");
    if (o.school.empty() && (!o.addClass.empty() || !o.className.empty())) {
        return fail(std::string(o.addClass.empty() ? "--class" : "--add-class") + " goes with --school DIR");
    }
    if (!o.school.empty() && !o.passwordFile.empty()) {
        return fail("--password-file goes with --dir only: each class keeps its password in its folder");
    }
    if (!o.addClass.empty()) {
        // --password-file needs no test here: --add-class has been held to --school by now, and
        // --school with a password file has already failed.
        if (o.setPassword || !o.className.empty() || !o.importNames.empty() || serveOnlyGiven) {
            return fail("--add-class takes only --school and --web (its password comes from standard input)");
        }
        return parsed;
    }
    if (!o.importNames.empty()) {
        // --web is tested by itself because it doesn't set serveOnlyGiven, being allowed with
        // --add-class.
        if (o.setPassword || serveOnlyGiven || !o.web.empty() || !o.passwordFile.empty()) {
            return fail(o.school.empty() ? "--import-names takes only --dir"
                                         : "--import-names takes only --school and --class");
        }
        if (!o.school.empty() && o.className.empty()) return fail("--import-names with --school needs --class NAME");
        return parsed;
    }
    // Importing names has returned by now, so a class name is left with a meaning only when a
    // password is being set.
    if (!o.className.empty() && !o.setPassword) {
        return fail("--class NAME goes with --set-password or --import-names");
    }
    if (o.setPassword) {
        if (!o.school.empty() && o.className.empty()) return fail("--set-password with --school needs --class NAME");
        if (serveOnlyGiven || !o.web.empty()) {
            return fail(o.school.empty() ? "--set-password takes only --dir and --password-file"
                                         : "--set-password takes only --school and --class");
        }
        return parsed;
    }
    // Only serving gets this far, so the requirements from here on don't touch the other modes.
    if (o.web.empty()) return fail("--web WEBDIR is needed");
    // The two sides differ when just one of the files is given; both or neither passes.
    if (o.tlsCertificate.empty() != o.tlsKey.empty()) return fail("--tls-cert and --tls-key go together");
    const bool unixGiven = !o.listenUnix.empty();
    if (!unixGiven && (o.unixMode != kDefaultUnixMode || !o.unixGroup.empty())) {
        return fail("--unix-mode and --unix-group go with --listen-unix PATH");
    }
    // Tests the flag and not the values, so --bind or --port is refused here even when it repeats
    // the default.
    if (unixGiven && addressGiven) return fail("--listen-unix takes the place of --bind and --port");
    if (unixGiven && !o.tlsCertificate.empty()) {
        return fail("--listen-unix serves plain HTTP to the proxy on this machine: TLS is the proxy's");
    }
    if (unixGiven && !o.trustedProxies.empty()) {
        return fail("--trust-proxy names proxies at IP addresses; the one on --listen-unix is trusted already");
    }
    return parsed;
}

std::vector<std::string> StartWarnings(const Options& o, bool runningAsRoot) {
    std::vector<std::string> warnings;
    boost::system::error_code ec;
    const auto bind = boost::asio::ip::make_address(o.bind, ec);
    // The certificate alone is enough to test, because ParseOptions lets it through only together
    // with its key. An address that can't be parsed brings no warning here.
    if (!ec && !bind.is_loopback() && o.tlsCertificate.empty()) {
        warnings.push_back("warning: listening on " + o.bind +
                           " without TLS: the teacher's password and session cross the network in the clear "
                           "(give --tls-cert and --tls-key)");
    }
    for (const std::string& proxy : o.trustedProxies) {
        const auto address = boost::asio::ip::make_address(proxy, ec);
        if (!ec && PlainAddress(address).is_loopback()) {
            warnings.push_back("warning: --trust-proxy " + proxy +
                               " trusts every program on this machine: any local user can connect there and name "
                               "any client in X-Forwarded-For; let the proxy connect through --listen-unix PATH "
                               "instead");
        }
    }
    // 0002 is the write permission for all other users, which connecting to a Unix socket requires
    // on Linux: 0666 brings the warning, 0660 doesn't.
    if (!o.listenUnix.empty() && (o.unixMode & 0002) != 0) {
        warnings.push_back("warning: every user of this machine may connect to " + o.listenUnix +
                           " (--unix-mode) and is taken for the proxy");
    }
    if (runningAsRoot) {
        warnings.push_back("warning: running as root; run the server as a user of its own (the package's is numbo)");
    }
    return warnings;
}

}  // namespace server
