// The browser pages: the files of the web folder that its list names (the
// build writes the list, numbo-web.list, beside the pages), read once at
// start (nothing is looked up on the disk per request), each with its
// content type, its Brotli and gzip copies, and entity tags. The build
// writes NAME.br and NAME.gz beside each file; they are served only as
// encodings of the file the list names, never by their own names, and only
// when they decompress to that file. A file the list does not name is never
// served, whatever else the folder holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "server/http_types.h"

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
    std::string gzip;    // empty when not worth it
    std::string brotli;  // empty when the folder has no NAME.br
    std::string etag;
    std::string gzipEtag;
    std::string brotliEtag;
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

// Reads the files the folder's list names, each a plain file, with the
// NAME.br and NAME.gz beside them (the gzip copy made here when there is no
// NAME.gz); throws std::runtime_error, naming the folder and the file, when
// the list is missing or wrong, a file it names cannot be read, a NAME.br or
// NAME.gz is not a plain file or not NAME compressed (a copy from another
// build), or all is too large.
WebFiles LoadWebFiles(const std::string& folder);

// The file a request path names ("/" is index.html), or null.
const WebFile* FindWebFile(const WebFiles& web, std::string_view path);

// The content type for a file name, by its extension.
std::string ContentTypeFor(std::string_view name);

// True when an Accept-Encoding header accepts gzip.
bool AcceptsGzip(std::string_view acceptEncoding);

// True when an Accept-Encoding header accepts Brotli ("br").
bool AcceptsBrotli(std::string_view acceptEncoding);

// The bytes of a file a request gets: Brotli when the file has a Brotli
// copy and the request accepts it, otherwise gzip likewise, otherwise the
// file as it is. `encoding` is the Content-Encoding ("" for none), `etag`
// the entity tag of those bytes.
struct WebBody {
    std::string_view bytes;
    std::string_view etag;
    std::string_view encoding;
};
WebBody ChooseWebBody(const WebFile& file, std::string_view acceptEncoding);

// The answer to a GET or HEAD of a page's file: its type, the body
// ChooseWebBody gives with its entity tag and Content-Encoding, Vary:
// Accept-Encoding when the file has an encoded copy, and 304 when the
// request's If-None-Match names that tag. (The pages' server serves no
// ranges: a Range header is not read, and the whole body goes.)
Response WebFileAnswer(const WebFile& file, const RequestHead& head);

// True when an If-None-Match header names this entity tag.
bool MatchesEtag(std::string_view ifNoneMatch, std::string_view etag);

}  // namespace server
