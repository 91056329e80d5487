// Requests and answers as the server's routes see them, apart from the
// HTTP library that carries them.
#pragma once

// Beast's verb.hpp prints verbs to streams without declaring them.
#include <ostream>

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/verb.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

// Case-blind comparison of ASCII text (header values, names), by Beast.
inline bool CaseBlindEqual(std::string_view a, std::string_view b) {
    return boost::beast::iequals(boost::beast::string_view(a.data(), a.size()),
                                 boost::beast::string_view(b.data(), b.size()));
}

struct RequestHead {
    boost::beast::http::verb method = boost::beast::http::verb::unknown;
    unsigned version = 11;  // HTTP/1.1
    std::string target;     // as sent: path and query
    std::string host;
    std::size_t hostFields = 0;  // Host header fields sent
    std::string origin;
    bool hasOrigin = false;
    std::string cookie;
    std::string acceptEncoding;
    std::string ifNoneMatch;
    std::optional<std::uint64_t> contentLength;
    bool chunked = false;
    std::string peer;    // the address of the connection's other end
    std::string local;   // the address the connection came in on
    std::string client;  // the client as per-client limits count it; empty: a trusted proxy named none
    bool https = false;  // the client's own connection is HTTPS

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
    bool close = false;  // close the connection after this answer

    void Set(std::string name, std::string value) { headers.emplace_back(std::move(name), std::move(value)); }
    std::string_view Body() const { return useShared ? sharedBody : std::string_view(body); }
};

}  // namespace server
