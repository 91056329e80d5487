/*
 * Passes close requests to one installed handler, with a flag against re-entry.
 */
#include "platform/close_request.h"

namespace pc {

namespace {

CloseRequestHandler handler = nullptr;
bool asking = false;

}  // namespace

void SetCloseRequestHandler(CloseRequestHandler h) { handler = h; }

bool CloseRequested() {
    if (handler == nullptr) return true;
    if (asking) return false;
    asking = true;
    bool endNow = true;
    try {
        endNow = handler();
    } catch (...) {
        // Cleared on a throw too, or later requests to the handler would be ignored.
        asking = false;
        throw;
    }
    asking = false;
    return endNow;
}

}  // namespace pc
