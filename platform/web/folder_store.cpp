/*
 * Turns one folder change into at most one storage request, calling the reader only for the kinds
 * that carry bytes. The name is checked before anything is read: a name that fails gives a request
 * of kind Nothing, while a failed read gives no request at all, so callers have to tell the two
 * apart.
 */
#include "platform/web/folder_store.h"

namespace pc::web {

bool IsFolderName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
    for (const char c : name) {
        // Where char is signed, the bytes of "é" are negative and would fall below 0x20, so the
        // comparison is made unsigned.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
}

std::optional<StoreRequest> RequestFor(const FileChange& change, const FileReader& read) {
    StoreRequest request;
    request.name = change.name;
    if (!IsFolderName(change.name)) return request;  // not a classroom file: nothing to store
    switch (change.kind) {
        case FileChange::Kind::Written: {
            auto bytes = read(change.name);
            if (!bytes) return std::nullopt;
            request.kind = StoreRequest::Kind::Put;
            request.bytes = std::move(*bytes);
            return request;
        }
        case FileChange::Kind::Appended: {
            auto bytes = read(change.name);
            if (!bytes) return std::nullopt;
            // This test also guards the substr below, which throws when its start lies past the
            // end.
            if (bytes->size() < change.appendedAt) {
                // Shorter than before the append: only the whole file is right.
                request.kind = StoreRequest::Kind::Put;
                request.bytes = std::move(*bytes);
                return request;
            }
            request.kind = StoreRequest::Kind::Append;
            request.at = change.appendedAt;
            // With appendedAt 100 and 130 bytes read, the last 30 go out with at = 100; equal
            // sizes give an empty append.
            request.bytes = bytes->substr(static_cast<std::size_t>(change.appendedAt));
            return request;
        }
        case FileChange::Kind::Erased:
            request.kind = StoreRequest::Kind::Remove;
            return request;
        case FileChange::Kind::Renamed: {
            auto bytes = read(change.name);
            if (!bytes) return std::nullopt;
            // Storage holds nothing under such an old name, so there is nothing to move.
            if (!IsFolderName(change.from)) {
                request.kind = StoreRequest::Kind::Put;  // came from outside the folder
            } else {
                request.kind = StoreRequest::Kind::Move;
                request.from = change.from;
            }
            request.bytes = std::move(*bytes);
            return request;
        }
    }
    return request;
}

}  // namespace pc::web
