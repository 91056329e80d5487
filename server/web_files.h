// The browser pages: the files of the web folder that its list names (the
// build writes the list, numbo-web.list, beside the pages), read once at
// start (nothing is looked up on the disk per request), each with its
// content type, a gzip copy when that is smaller, and entity tags. A file
// the list does not name is never served, whatever else the folder holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// Limits that keep the pages' memory small and bounded.
constexpr std::size_t kMaxWebFile = 16u << 20;
constexpr std::size_t kMaxWebTotal = 32u << 20;
constexpr std::size_t kMaxWebFileCount = 256;

// The list of the pages' files in the web folder: one name a line.
inline constexpr char kWebFileList[] = "numbo-web.list";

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

// The names of a file list, one a line (blank lines aside). Each is made of
// letters, digits, '.', '-' and '_', does not start with '.', is no file of
// a classroom folder (numbo.cfg, numbo.pwd, Progress, ...) and is named
// once, at most kMaxWebFileCount of them; otherwise none, with the reason
// in `problem`.
std::vector<std::string> ParseWebFileList(std::string_view text, std::string* problem);

// True for the names of a classroom folder's own files (as the programs
// find them, in any case), which are never pages.
bool IsClassDataName(std::string_view name);

// Reads the files the folder's list names, each a plain file; throws
// std::runtime_error, naming the folder and the file, when the list is
// missing or wrong, a file it names cannot be read, or all is too large.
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
