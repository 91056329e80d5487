// The browser pages: the plain files of the web folder, read once at start
// (a fixed list; nothing is looked up on the disk per request), each with its
// content type, a gzip copy when that is smaller, and entity tags.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// Limits that keep the pages' memory small and bounded.
constexpr std::size_t kMaxWebFile = 16u << 20;
constexpr std::size_t kMaxWebTotal = 32u << 20;

struct WebFile {
    std::string name;  // as in the folder, e.g. "drill.wasm"
    std::string type;  // Content-Type
    std::string plain;
    std::string gzip;  // empty when not worth it
    std::string etag;
    std::string gzipEtag;
};

struct WebFiles {
    std::vector<WebFile> files;
};

// Reads the folder's plain files whose names are made of letters, digits,
// '.', '-' and '_' and do not start with '.'; throws std::runtime_error when
// the folder cannot be read or is too large.
WebFiles LoadWebFiles(const std::string& folder);

// The file a request path names ("/" is index.html), or null.
const WebFile* FindWebFile(const WebFiles& web, std::string_view path);

// The content type for a file name, by its extension.
std::string ContentTypeFor(std::string_view name);

// True when an Accept-Encoding header accepts gzip.
bool AcceptsGzip(std::string_view acceptEncoding);

// True when an If-None-Match header names this entity tag.
bool MatchesEtag(std::string_view ifNoneMatch, std::string_view etag);

}  // namespace server
