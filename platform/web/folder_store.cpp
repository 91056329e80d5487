/*
 * Translates folder changes into storage requests. KindOf picks the request from the change and
 * its names; RequestFor repeats that choice and calls the given reader only when the bytes are
 * needed.
 */
#include "platform/web/folder_store.h"

namespace pc::web {

bool IsFolderName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Tested as unsigned, so UTF-8 bytes from 0x80 up pass instead of counting as negative.
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
}

StoreRequest::Kind KindOf(const FileChange& change) {
    using Kind = StoreRequest::Kind;
    if (!IsFolderName(change.name)) return Kind::Nothing;  // not a classroom file: nothing to store
    switch (change.kind) {
        case FileChange::Kind::Written: return Kind::Put;
        case FileChange::Kind::Appended: return Kind::Append;
        case FileChange::Kind::Erased: return Kind::Remove;
        case FileChange::Kind::Renamed:
            return IsFolderName(change.from) ? Kind::Move : Kind::Put;  // Put: from outside
    }
    return Kind::Nothing;
}

std::optional<StoreRequest> RequestFor(const FileChange& change, StoreNeed need, const FileReader& read) {
    StoreRequest request;
    request.name = change.name;
    // A request of kind Nothing is a success with no work; an empty optional means that a read
    // failed.
    if (need == StoreNeed::Nothing) return request;
    request.kind = KindOf(change);
    if (request.kind == StoreRequest::Kind::Move) request.from = change.from;
    if (request.kind == StoreRequest::Kind::Append) request.at = change.appendedAt;
    if (need == StoreNeed::Name || request.kind == StoreRequest::Kind::Nothing ||
        request.kind == StoreRequest::Kind::Remove) {
        return request;
    }
    if (request.kind == StoreRequest::Kind::Append) {
        // With appendedAt 100 and a file now of 140 bytes, this sends 40 bytes with `at` 100.
        if (auto added = read(change.name, change.appendedAt)) {
            request.bytes = std::move(*added);
            return request;
        }
        // Shorter than before the append (or unreadable): only the whole file is right.
        request.kind = StoreRequest::Kind::Put;
        request.at = 0;
    }
    // Reached by Put, by Move and by an append that fell back to Put.
    auto bytes = read(change.name, 0);
    if (!bytes) return std::nullopt;
    request.bytes = std::move(*bytes);
    return request;
}

}  // namespace pc::web
