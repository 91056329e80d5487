#include "server/options.h"

#include <charconv>

namespace server {

ParsedOptions ParseOptions(const std::vector<std::string>& args) {
    ParsedOptions parsed;
    Options& o = parsed.options;
    auto fail = [&parsed](std::string message) {
        parsed.error = std::move(message);
        return parsed;
    };
    bool portGiven = false, bindGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        if (const auto equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
            hasValue = true;
        }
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
        std::string* target = nullptr;
        if (name == "--dir") target = &o.dir;
        else if (name == "--web") target = &o.web;
        else if (name == "--bind") target = &o.bind, bindGiven = true;
        else if (name == "--tls-cert") target = &o.tlsCertificate;
        else if (name == "--tls-key") target = &o.tlsKey;
        else if (name == "--password-file") target = &o.passwordFile;
        std::string port;
        if (name == "--port") target = &port, portGiven = true;
        if (target == nullptr) return fail("unknown option '" + name + "'");
        if (!hasValue) {
            if (i + 1 >= args.size()) return fail(name + " needs a value");
            value = args[++i];
        }
        if (value.empty()) return fail(name + " needs a value");
        *target = value;
        if (target == &port) {
            unsigned number = 0;
            const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
            if (error != std::errc() || end != port.data() + port.size() || number > 65535) {
                return fail("--port needs a number from 0 to 65535");
            }
            o.port = static_cast<unsigned short>(number);
        }
    }
    if (o.help || o.version) return parsed;
    if (o.dir.empty()) return fail("--dir CLASSROOM is needed");
    if (o.setPassword) {
        if (!o.web.empty() || portGiven || bindGiven || !o.tlsCertificate.empty() || !o.tlsKey.empty()) {
            return fail("--set-password takes only --dir and --password-file");
        }
        return parsed;
    }
    if (o.web.empty()) return fail("--web WEBDIR is needed");
    if (o.tlsCertificate.empty() != o.tlsKey.empty()) return fail("--tls-cert and --tls-key go together");
    return parsed;
}

}  // namespace server
