// Requests and answers as the server's routes see them, apart from the
// HTTP library that carries them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

struct RequestHead {
    std::string method;  // "GET", "POST", ...
    std::string target;  // as sent: path and query
    std::string host;
    std::string origin;
    bool hasOrigin = false;
    std::string cookie;
    std::string acceptEncoding;
    std::string ifNoneMatch;
    std::optional<std::uint64_t> contentLength;
    bool chunked = false;
    std::string peer;  // the client's address
    bool tls = false;

    // The path without the query.
    std::string_view Path() const {
        const std::string_view t(target);
        return t.substr(0, t.find('?'));
    }
};

struct Response {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // A body that lives as long as the server (the pages), sent without a copy.
    std::string_view sharedBody;
    bool useShared = false;
    bool headOnly = false;  // HEAD: the length of the body, not the body
    bool close = false;     // close the connection after this answer

    void Set(std::string name, std::string value) { headers.emplace_back(std::move(name), std::move(value)); }
    std::string_view Body() const { return useShared ? sharedBody : std::string_view(body); }
};

}  // namespace server
