#include "server/web_files.h"

#include <brotli/decode.h>
#include <sodium.h>
#include <sys/stat.h>
#include <zlib.h>

#include <boost/beast/http/rfc7230.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "folder/names.h"
#include "server/http_types.h"

namespace server {

namespace {

namespace beast = boost::beast;
namespace http = beast::http;

// Only the part after the last dot counts: "a.min.js" gives "js". A name without a dot gives an
// empty extension.
std::string_view Extension(std::string_view name) {
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

// Refusing a leading dot also keeps out "." and "..". The characters allowed need no escaping in
// an address, so FindWebFile can compare names as they are.
bool ServableName(std::string_view name) {
    if (name.empty() || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
               c == '_';
    });
}

// Text and code shrink well; pictures are compressed already.
bool WorthCompressing(std::string_view type) {
    // "application/" takes in WebAssembly and also the fallback type for unknown extensions;
    // LoadWebFiles drops the copy if it is no smaller.
    return type.rfind("text/", 0) == 0 || type.rfind("application/", 0) == 0 || type == "image/svg+xml";
}

// Returns an empty string on failure, which LoadWebFiles takes as having no gzip copy.
std::string Gzip(const std::string& data) {
    z_stream z{};
    // 15 + 16: a gzip wrapper rather than zlib's own.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // deflateBound gives the most the output can take, so a single deflate call with Z_FINISH can
    // complete.
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return result == Z_STREAM_END ? out : std::string();
}

// True when `packed`, gzip's format, is `plain` compressed: one stream that
// ends with the input and gives exactly those bytes.
bool GunzipsTo(const std::string& packed, const std::string& plain) {
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK) return false;
    std::string out(plain.size() + 1, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&z, Z_FINISH);
    const bool whole = result == Z_STREAM_END && z.avail_in == 0;
    out.resize(z.total_out);
    inflateEnd(&z);
    return whole && out == plain;
}

// The same for Brotli's format: a buffer one byte larger than `plain`
// holds it, so a longer stream fails.
bool UnbrotlisTo(const std::string& packed, const std::string& plain) {
    std::string out(plain.size() + 1, '\0');
    std::size_t size = out.size();
    const BrotliDecoderResult result = BrotliDecoderDecompress(packed.size(),
                                                               reinterpret_cast<const std::uint8_t*>(packed.data()),
                                                               &size, reinterpret_cast<std::uint8_t*>(out.data()));
    out.resize(size);
    return result == BROTLI_DECODER_RESULT_SUCCESS && out == plain;
}

// The quotes are part of the tag, as in the header, so MatchesEtag can compare whole strings. 16
// bytes make 32 hex digits, 34 characters with the quotes.
std::string Etag(const std::string& bytes, std::string_view suffix) {
    unsigned char hash[16];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr,
                       0);
    char hex[2 * sizeof hash + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    return "\"" + std::string(hex) + std::string(suffix) + "\"";
}

// A qvalue of zero: "0", "0." or "0.0" to "0.000".
bool IsZeroWeight(std::string_view q) {
    if (q.empty() || q.front() != '0') return false;
    q.remove_prefix(1);
    if (q.empty()) return true;
    // "0.000" arrives here as ".000", four characters, and is zero. "0.5" has another digit, and
    // "0.0000" is too long to be a qvalue; neither counts as zero.
    return q.front() == '.' && q.size() <= 4 && q.find_first_not_of('0', 1) == std::string_view::npos;
}

// One element of an If-None-Match list for Beast's list parser: "*" or an
// entity tag, the weak ones (W/"...") as their strong tag, since a page
// matches weakly.
struct EntityTagPolicy {
    using value_type = beast::string_view;

    // Each call reads one element from where the last one stopped. True with `it` set to null
    // means the end of the list; false means malformed text, which ends the iteration.
    bool operator()(value_type& v, const char*& it, beast::string_view s) const {
        const char* const end = s.data() + s.size();
        v = {};
        // `it` stands at the start only before the first element; after that a comma must come
        // first. So "a" "b" in quotes fails at the second tag, while extra commas between tags are
        // skipped.
        bool needComma = it != s.data();
        for (;;) {
            while (it != end && (*it == ' ' || *it == '\t')) ++it;
            if (it == end) {
                it = nullptr;
                return true;
            }
            if (*it == ',') {
                needComma = false;
                ++it;
                continue;
            }
            if (needComma) return false;
            if (*it == '*') {
                v = value_type(it, 1);
                ++it;
                return true;
            }
            // Skipping the prefix makes W/"abc" come out as "abc", still in its quotes. Only a
            // capital W is taken; a small one fails the test for the quote.
            if (end - it >= 2 && it[0] == 'W' && it[1] == '/') it += 2;
            if (it == end || *it != '"') return false;
            const char* const open = it++;
            // etagc: any visible byte but '"', and bytes beyond ASCII.
            while (it != end && *it != '"') {
                // Where char is signed, bytes beyond ASCII would be negative and fall below 0x21,
                // so the test is made on the unsigned value.
                const auto c = static_cast<unsigned char>(*it);
                if (c < 0x21 || c == 0x7F) return false;
                ++it;
            }
            if (it == end) return false;
            ++it;
            // The view runs from the opening quote through the closing one, to match the form that
            // Etag makes.
            v = value_type(open, static_cast<std::size_t>(it - open));
            return true;
        }
    }
};

using EntityTagList = http::detail::basic_parsed_list<EntityTagPolicy>;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in) throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
    return bytes.str();
}

// The copy NAME.br or NAME.gz beside a listed file, empty when there is
// none; one that is not a plain file, too large, or not the listed file
// compressed is refused, so a folder never serves two builds' bytes.
std::string ReadEncodedCopy(const std::string& path, const std::string& plain,
                            bool (*decodesTo)(const std::string&, const std::string&)) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return {};
        throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode)) throw std::runtime_error(path + " is no plain file");
    if (static_cast<std::size_t>(st.st_size) > kMaxWebFile) throw std::runtime_error(path + " is too large to serve");
    std::string packed = ReadFile(path);
    if (!decodesTo(packed, plain)) {
        throw std::runtime_error(path + " does not decompress to the file beside it (a copy from another build?): "
                                        "build the pages again, or remove it");
    }
    return packed;
}

}  // namespace

// Answers also carry "nosniff", so browsers go by this type: a script or style sheet sent under a
// wrong one would not be used.
std::string ContentTypeFor(std::string_view name) {
    const std::string_view ext = Extension(name);
    auto is = [ext](std::string_view e) { return CaseBlindEqual(ext, e); };
    if (is("html") || is("htm")) return "text/html; charset=utf-8";
    if (is("js") || is("mjs")) return "text/javascript; charset=utf-8";
    if (is("wasm")) return "application/wasm";
    if (is("css")) return "text/css; charset=utf-8";
    if (is("json")) return "application/json";
    if (is("webmanifest")) return "application/manifest+json";
    if (is("png")) return "image/png";
    if (is("svg")) return "image/svg+xml";
    if (is("ico")) return "image/x-icon";
    // The help file is code page 437, which no browser decodes by name; the
    // pages read it as bytes.
    if (is("hlp")) return "text/plain";
    if (is("txt")) return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

bool IsClassDataName(std::string_view name) {
    for (const std::string_view data : {"numbo.cfg", "numbo.cfx", "numbo.pwd", "numbo.lck", "Progress"}) {
        if (folder::SameIgnoringCase(name, data)) return true;
    }
    return false;
}

std::vector<std::string> ParseWebFileList(std::string_view text, std::string* problem) {
    std::vector<std::string> names;
    auto fail = [&](std::string why) {
        *problem = std::move(why);
        return std::vector<std::string>();
    };
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        const std::string name(line);
        if (!ServableName(name)) return fail("it names \"" + name.substr(0, 64) + "\", which is no page's file name");
        if (IsClassDataName(name)) return fail("it names " + name + ", a file of a classroom folder");
        if (std::find(names.begin(), names.end(), name) != names.end()) return fail("it names " + name + " twice");
        if (names.size() == kMaxWebFileCount)
            return fail("it names more than " + std::to_string(kMaxWebFileCount) + " files");
        names.push_back(name);
    }
    return names;
}

WebFiles LoadWebFiles(const std::string& folder) {
    const std::string listPath = folder + "/" + kWebFileList;
    struct stat listed {};
    if (lstat(listPath.c_str(), &listed) != 0) {
        throw std::runtime_error("the web folder " + folder + " has no " + kWebFileList +
                                 ", the list of the pages' files that scripts/build-web.sh writes: give --web the "
                                 "folder of the built pages");
    }
    if (!S_ISREG(listed.st_mode) || static_cast<std::size_t>(listed.st_size) > 64 * 1024) {
        throw std::runtime_error(listPath + " is not a list of the pages' files");
    }
    std::string problem;
    std::vector<std::string> names = ParseWebFileList(ReadFile(listPath), &problem);
    if (!problem.empty()) throw std::runtime_error(listPath + " is refused: " + problem);
    std::sort(names.begin(), names.end());

    WebFiles web;
    std::size_t total = 0;
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) {
            throw std::runtime_error("cannot read " + path + ", which " + kWebFileList +
                                     " names: " + std::strerror(errno));
        }
        if (!S_ISREG(st.st_mode))
            throw std::runtime_error(path + ", which " + kWebFileList + " names, is no plain file");
        if (static_cast<std::size_t>(st.st_size) > kMaxWebFile)
            throw std::runtime_error(path + " is too large to serve");
        WebFile file;
        file.name = name;
        file.type = ContentTypeFor(name);
        file.plain = ReadFile(path);
        file.etag = Etag(file.plain, "");
        std::string gzip = ReadEncodedCopy(path + ".gz", file.plain, GunzipsTo);
        if (gzip.empty() && WorthCompressing(file.type)) gzip = Gzip(file.plain);
        if (!gzip.empty() && gzip.size() < file.plain.size()) {
            file.gzip = std::move(gzip);
            file.gzipEtag = Etag(file.plain, "-gzip");
        }
        std::string brotli = ReadEncodedCopy(path + ".br", file.plain, UnbrotlisTo);
        if (!brotli.empty() && brotli.size() < file.plain.size()) {
            file.brotli = std::move(brotli);
            file.brotliEtag = Etag(file.plain, "-br");
        }
        total += file.plain.size() + file.gzip.size() + file.brotli.size();
        if (total > kMaxWebTotal) throw std::runtime_error("the web folder " + folder + " is too large to serve");
        web.files.push_back(std::move(file));
    }
    return web;
}

const WebFile* FindWebFile(const WebFiles& web, std::string_view path) {
    // The path is compared without decoding, and loaded names hold no slash, so "/a/b.js" finds
    // nothing.
    if (path.empty() || path.front() != '/') return nullptr;
    std::string_view name = path.substr(1);
    if (name.empty()) name = "index.html";
    for (const WebFile& file : web.files) {
        if (file.name == name) return &file;
    }
    return nullptr;
}

namespace {

// True when an Accept-Encoding header accepts one of `names` (a coding and
// its aliases).
bool AcceptsCoding(std::string_view header, std::initializer_list<std::string_view> names) {
    // An explicit name of the coding decides; otherwise "*" does. A weight
    // of 0 refuses, wherever "q" stands among the parameters; a "q" without
    // a value is none (Beast's list drops such a parameter before a comma,
    // so it must not count at the end either).
    std::optional<bool> named, any;
    for (const auto& [codingView, params] : http::ext_list(beast::string_view(header.data(), header.size()))) {
        const std::string_view coding(codingView.data(), codingView.size());
        // A coding that ends the header has no parameters; Boost 1.74's list
        // hands it those of the coding before it.
        const bool last = coding.data() + coding.size() == header.data() + header.size();
        bool refused = false;
        for (const auto& [name, value] : last ? http::param_list() : params) {
            if (CaseBlindEqual(std::string_view(name.data(), name.size()), "q") && !value.empty()) {
                refused = IsZeroWeight(std::string_view(value.data(), value.size()));
            }
        }
        if (std::any_of(names.begin(), names.end(),
                        [coding](std::string_view n) { return CaseBlindEqual(coding, n); })) {
            if (!named) named = !refused;
        } else if (coding == "*") {
            if (!any) any = !refused;
        }
    }
    return named.value_or(any.value_or(false));
}

}  // namespace

bool AcceptsGzip(std::string_view header) { return AcceptsCoding(header, {"gzip", "x-gzip"}); }

bool AcceptsBrotli(std::string_view header) { return AcceptsCoding(header, {"br"}); }

WebBody ChooseWebBody(const WebFile& file, std::string_view acceptEncoding) {
    if (!file.brotli.empty() && AcceptsBrotli(acceptEncoding)) return {file.brotli, file.brotliEtag, "br"};
    if (!file.gzip.empty() && AcceptsGzip(acceptEncoding)) return {file.gzip, file.gzipEtag, "gzip"};
    return {file.plain, file.etag, ""};
}

Response WebFileAnswer(const WebFile& file, const RequestHead& head) {
    const WebBody body = ChooseWebBody(file, head.acceptEncoding);
    Response r;
    r.Set("Content-Type", file.type);
    r.Set("ETag", std::string(body.etag));
    if (!file.gzip.empty() || !file.brotli.empty()) r.Set("Vary", "Accept-Encoding");
    if (!body.encoding.empty()) r.Set("Content-Encoding", std::string(body.encoding));
    if (!head.ifNoneMatch.empty() && MatchesEtag(head.ifNoneMatch, body.etag)) {
        r.status = 304;
        return r;
    }
    r.useShared = true;
    r.sharedBody = body.bytes;
    return r;
}

bool MatchesEtag(std::string_view header, std::string_view etag) {
    const EntityTagList list(beast::string_view(header.data(), header.size()));
    for (auto it = list.begin(); it != list.end(); ++it) {
        const std::string_view tag((*it).data(), (*it).size());
        // A bare * matches whatever the tag is; one in quotes keeps them in the view and is
        // compared as an ordinary tag. Tags ahead of a malformed element still count.
        if (tag == "*" || tag == etag) return true;
    }
    return false;
}

}  // namespace server
