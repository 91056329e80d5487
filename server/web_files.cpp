#include "server/web_files.h"

#include <dirent.h>
#include <sodium.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace server {

namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

std::string_view Extension(std::string_view name) {
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

bool ServableName(std::string_view name) {
    if (name.empty() || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
               c == '_';
    });
}

// Text and code shrink well; pictures are compressed already.
bool WorthCompressing(std::string_view type) {
    return type.rfind("text/", 0) == 0 || type.rfind("application/", 0) == 0 || type == "image/svg+xml";
}

std::string Gzip(const std::string& data) {
    z_stream z{};
    // 15 + 16: a gzip wrapper rather than zlib's own.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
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

std::string Etag(const std::string& bytes, std::string_view suffix) {
    unsigned char hash[16];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr,
                       0);
    char hex[2 * sizeof hash + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    return "\"" + std::string(hex) + std::string(suffix) + "\"";
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in) throw std::runtime_error("cannot read " + path);
    return bytes.str();
}

}  // namespace

std::string ContentTypeFor(std::string_view name) {
    const std::string ext = Lower(Extension(name));
    if (ext == "html" || ext == "htm") return "text/html; charset=utf-8";
    if (ext == "js" || ext == "mjs") return "text/javascript; charset=utf-8";
    if (ext == "wasm") return "application/wasm";
    if (ext == "css") return "text/css; charset=utf-8";
    if (ext == "json") return "application/json";
    if (ext == "webmanifest") return "application/manifest+json";
    if (ext == "png") return "image/png";
    if (ext == "svg") return "image/svg+xml";
    if (ext == "ico") return "image/x-icon";
    // The help file is code page 437, which no browser decodes by name; the
    // pages read it as bytes.
    if (ext == "hlp") return "text/plain";
    if (ext == "txt") return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

WebFiles LoadWebFiles(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) throw std::runtime_error("cannot read the web folder " + folder);
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        if (ServableName(entry->d_name)) names.emplace_back(entry->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());

    WebFiles web;
    std::size_t total = 0;
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (static_cast<std::size_t>(st.st_size) > kMaxWebFile) throw std::runtime_error(path + " is too large to serve");
        WebFile file;
        file.name = name;
        file.type = ContentTypeFor(name);
        file.plain = ReadFile(path);
        file.etag = Etag(file.plain, "");
        if (WorthCompressing(file.type)) {
            std::string packed = Gzip(file.plain);
            if (!packed.empty() && packed.size() < file.plain.size()) {
                file.gzip = std::move(packed);
                file.gzipEtag = Etag(file.plain, "-gzip");
            }
        }
        total += file.plain.size() + file.gzip.size();
        if (total > kMaxWebTotal) throw std::runtime_error("the web folder " + folder + " is too large to serve");
        web.files.push_back(std::move(file));
    }
    return web;
}

const WebFile* FindWebFile(const WebFiles& web, std::string_view path) {
    if (path.empty() || path.front() != '/') return nullptr;
    std::string_view name = path.substr(1);
    if (name.empty()) name = "index.html";
    for (const WebFile& file : web.files) {
        if (file.name == name) return &file;
    }
    return nullptr;
}

bool AcceptsGzip(std::string_view header) {
    while (!header.empty()) {
        const std::size_t comma = header.find(',');
        std::string_view item = header.substr(0, comma);
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
        const std::size_t semicolon = item.find(';');
        std::string_view coding = item.substr(0, semicolon);
        while (!coding.empty() && coding.front() == ' ') coding.remove_prefix(1);
        while (!coding.empty() && coding.back() == ' ') coding.remove_suffix(1);
        const std::string name = Lower(coding);
        if (name != "gzip" && name != "x-gzip" && name != "*") continue;
        // "q=0" (with any zeros after the point) refuses it.
        bool refused = false;
        if (semicolon != std::string_view::npos) {
            std::string params = Lower(item.substr(semicolon + 1));
            params.erase(std::remove(params.begin(), params.end(), ' '), params.end());
            if (params.rfind("q=0", 0) == 0) {
                refused = params.find_first_not_of("0.", 2) == std::string::npos;
            }
        }
        if (!refused) return true;
        if (name != "*") return false;
    }
    return false;
}

bool MatchesEtag(std::string_view header, std::string_view etag) {
    while (!header.empty()) {
        const std::size_t comma = header.find(',');
        std::string_view item = header.substr(0, comma);
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        if (item.rfind("W/", 0) == 0) item.remove_prefix(2);
        if (item == etag || item == "*") return true;
    }
    return false;
}

}  // namespace server
