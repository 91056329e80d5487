// numbo-server's command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace server {

inline constexpr char kUsage[] =
    "usage: numbo-server --dir CLASSROOM --web WEBDIR [--bind ADDRESS] [--port PORT]\n"
    "                    [--tls-cert FILE --tls-key FILE] [--password-file FILE]\n"
    "                    [--host NAME]... [--trust-proxy ADDRESS]...\n"
    "                    [--append-budget KB] [--max-client-connections N]\n"
    "                    [--school-append-budget KB] [--school-wrong-passwords N]\n"
    "                    [--answer-budget KB] [--school-answer-budget KB]\n"
    "                    [--max-classes N]\n"
    "       numbo-server --dir CLASSROOM --web WEBDIR --listen-unix PATH\n"
    "                    [--unix-mode MODE] [--unix-group GROUP] [--host NAME]... [...]\n"
    "       numbo-server --dir CLASSROOM --set-password [--password-file FILE]\n"
    "       numbo-server --school DIR --web WEBDIR [the options of --dir but --password-file]\n"
    "       numbo-server --school DIR --add-class NAME [--web WEBDIR]\n"
    "       numbo-server --school DIR --class NAME --set-password\n"
    "       numbo-server --dir CLASSROOM --import-names FILE\n"
    "       numbo-server --school DIR --class NAME --import-names FILE\n"
    "\n"
    "Serves the Numbo pages of WEBDIR (the files its list numbo-web.list names, as\n"
    "scripts/build-web.sh writes them) and the classroom folder CLASSROOM to browsers.\n"
    "  --bind ADDRESS      the address to listen on (default 127.0.0.1, this machine only)\n"
    "  --port PORT         the port (default 8080; 0 takes any free port)\n"
    "  --tls-cert FILE     serve HTTPS with this certificate chain (PEM) ...\n"
    "  --tls-key FILE      ... and this private key (PEM)\n"
    "  --password-file FILE  where the teacher's password hash is kept\n"
    "                      (default: numbo.pwd in the classroom folder)\n"
    "  --host NAME         a name the pupils reach the server by (repeatable); besides\n"
    "                      its addresses and localhost, other names are answered 421\n"
    "  --trust-proxy ADDRESS  a reverse proxy in front (repeatable): for its requests\n"
    "                      the client is the last address of X-Forwarded-For\n"
    "  --append-budget KB  what one client may append to Progress a minute\n"
    "                      (default 64; 0: no budget; else at least 4)\n"
    "  --max-client-connections N  open connections of one client (default 256)\n"
    "  --school-append-budget KB  what one client may append a minute to all the\n"
    "                      classes together (default 1280; 0: no budget; else at least 4)\n"
    "  --answer-budget KB  what one client may append to Answers (a line a pupil's\n"
    "                      answer) a minute (default 192: a class of 30 behind one\n"
    "                      address answering every 2 s uses 72 at most; 0: no\n"
    "                      budget; else at least 4)\n"
    "  --school-answer-budget KB  what one client may append to Answers a minute in\n"
    "                      all the classes together (default 3840; 0: no budget;\n"
    "                      else at least 4)\n"
    "  --school-wrong-passwords N  wrong passwords one client may try a minute at all\n"
    "                      the classes together (default 20; at least 5); 5 in each class\n"
    "  --max-classes N     the classes a school's server serves and lists, the first\n"
    "                      ones by name (default 1000)\n"
    "  --listen-unix PATH  listen on a Unix socket at PATH, for a reverse proxy on this\n"
    "                      machine, instead of an IP address and port: whoever connects\n"
    "                      there is the proxy, and the client is the last address of\n"
    "                      X-Forwarded-For\n"
    "  --unix-mode MODE    the socket's mode, in octal (default 0660: the server's user\n"
    "                      and group may connect)\n"
    "  --unix-group GROUP  the socket's group (default the server's), e.g. one the\n"
    "                      proxy's user is in and no one else\n"
    "  --set-password      read the teacher's new password (at least 8 characters)\n"
    "                      from standard input, store its hash and end\n"
    "\n"
    "A school: every subfolder of DIR named with 1 to 32 lower-case letters, digits\n"
    "and '-', the first a letter or a digit, is a class, a classroom folder with its\n"
    "own teacher's password, served at /NAME/; / lists the classes.\n"
    "  --school DIR        serve every class of DIR (instead of --dir)\n"
    "  --add-class NAME    make the class NAME in DIR (its folder, its help file from\n"
    "                      WEBDIR when given) with the password read from standard input\n"
    "  --class NAME        the class whose password --set-password sets, or whose list\n"
    "                      --import-names adds to\n"
    "\n"
    "  --import-names FILE add the pupils' names of FILE (one a line, or a CSV file's\n"
    "                      first column or its column headed \"name\") to the list, each\n"
    "                      with the settings of *** DEFAULT PROFILE, and end; refused\n"
    "                      while an editor has the list open\n";

constexpr std::uint64_t kMaxAppendBudgetKb = 1u << 30;
constexpr std::size_t kMaxClientConnectionsLimit = 1u << 20;
constexpr int kMaxSchoolWrongPasswords = 1000;
constexpr unsigned kDefaultUnixMode = 0660;

struct Options {
    std::string dir;          // one classroom folder ...
    std::string school;       // ... or a school folder of classes
    std::string addClass;     // --add-class: the class to make
    std::string className;    // --class: the class whose password is set or list imported to
    std::string importNames;  // --import-names: the names file to add to the list
    std::string web;
    std::string bind = "127.0.0.1";
    unsigned short port = 8080;
    std::string tlsCertificate;
    std::string tlsKey;
    std::string passwordFile;  // empty: numbo.pwd in the classroom folder
    std::vector<std::string> hosts;
    std::vector<std::string> trustedProxies;
    std::uint64_t appendBudgetKb = 64;  // 0: no budget
    std::size_t maxClientConnections = 256;
    // One client's share of the whole school (every class served), beside
    // its share of each class: with 20 classes behind one address, no more
    // than they use.
    std::uint64_t schoolAppendBudgetKb = 1280;  // 0: no budget
    // Answers's budgets, of their own: one line a pupil's answer.
    std::uint64_t answerBudgetKb = 192;         // 0: no budget
    std::uint64_t schoolAnswerBudgetKb = 3840;  // 0: no budget
    int schoolWrongPasswords = 20;
    std::size_t maxClasses = 1000;
    std::string listenUnix;  // a Unix socket instead of bind and port
    unsigned unixMode = kDefaultUnixMode;
    std::string unixGroup;  // empty: the server's own group
    bool setPassword = false;
    bool help = false;
    bool version = false;
};

struct ParsedOptions {
    Options options;
    std::string error;  // empty when the command line is right
};

// `args` without the program name; "--name value" and "--name=value".
ParsedOptions ParseOptions(const std::vector<std::string>& args);

// What the admin is warned of when the server starts with these options:
// the password and sessions crossing a network in the clear, running as root,
// a trusted proxy at a loopback address (every local program would count as
// the proxy), a Unix socket every local user may connect to.
std::vector<std::string> StartWarnings(const Options& options, bool runningAsRoot);

}  // namespace server
