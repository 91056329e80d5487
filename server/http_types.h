// Requests and answers as the server's routes see them, apart from the
// HTTP library that carries them.
#pragma once

// Beast's verb.hpp prints verbs to streams without declaring them.
#include <ostream>

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/verb.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

// Case-blind comparison of ASCII text (header values, names). Not Beast's
// iequals: in Boost 1.74 it reads a byte past the end of both texts when
// they differ in case, and a header value may end where its buffer does.
inline bool CaseBlindEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y) return false;
    }
    return true;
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
    std::string ifMatch;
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

// A body made piece by piece while it is sent: the connection asks for the
// next piece only once the previous one has gone out, so a client that does
// not read holds up a piece or two, never the whole body. The pieces are made
// by jobs that `Post` runs away from the connections' threads, one at a time.
class BodyStream {
public:
    virtual ~BodyStream() = default;
    // Runs `job`, later, where the pieces are made.
    virtual void Post(std::function<void()> job) = 0;
    // The next piece into `chunk`, which may come back empty where this step
    // made none; false once all was handed out. `gone` is set when the client
    // went away: a long step stops early then. Throws std::exception on a
    // failure (the answer is cut off).
    virtual bool Next(std::string& chunk, const std::atomic<bool>& gone) = 0;
};

struct Response {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // A body that lives as long as the server (the pages), sent without a copy.
    std::string_view sharedBody;
    bool useShared = false;
    bool close = false;  // close the connection after this answer
    // A body sent as it is made (chunked; to an HTTP/1.0 client, up to the
    // end of the connection) instead of `body`.
    std::shared_ptr<BodyStream> stream;

    void Set(std::string name, std::string value) { headers.emplace_back(std::move(name), std::move(value)); }
    std::string_view Body() const { return useShared ? sharedBody : std::string_view(body); }
};

}  // namespace server
