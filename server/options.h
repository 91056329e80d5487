// numbo-server's command line.
#pragma once

#include <string>
#include <vector>

namespace server {

inline constexpr char kUsage[] =
    "usage: numbo-server --dir CLASSROOM --web WEBDIR [--bind ADDRESS] [--port PORT]\n"
    "                    [--tls-cert FILE --tls-key FILE] [--password-file FILE]\n"
    "       numbo-server --dir CLASSROOM --set-password [--password-file FILE]\n"
    "\n"
    "Serves the Numbo pages of WEBDIR and the classroom folder CLASSROOM to browsers.\n"
    "  --bind ADDRESS      the address to listen on (default 127.0.0.1, this machine only)\n"
    "  --port PORT         the port (default 8080; 0 takes any free port)\n"
    "  --tls-cert FILE     serve HTTPS with this certificate chain (PEM) ...\n"
    "  --tls-key FILE      ... and this private key (PEM)\n"
    "  --password-file FILE  where the teacher's password hash is kept\n"
    "                      (default: numbo.pwd in the classroom folder)\n"
    "  --set-password      read the teacher's new password (at least 8 characters)\n"
    "                      from standard input, store its hash and end\n";

struct Options {
    std::string dir;
    std::string web;
    std::string bind = "127.0.0.1";
    unsigned short port = 8080;
    std::string tlsCertificate;
    std::string tlsKey;
    std::string passwordFile;  // empty: numbo.pwd in the classroom folder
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

}  // namespace server
