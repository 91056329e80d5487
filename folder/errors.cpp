/*
 * Gives the Error values a std::error_category of their own, so that they travel in
 * std::error_code beside errno values without being mistaken for them.
 */
#include "folder/errors.h"

namespace folder {

namespace {

class FolderCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "folder"; }
    std::string message(int value) const override {
        switch (static_cast<Error>(value)) {
            case Error::kSymbolicLink: return "Is a symbolic link";
            case Error::kNotAPlainFile: return "Not a plain file";
            case Error::kLockedElsewhere: return "Locked by another program";
        }
        return "Unknown error";
    }
};

}  // namespace

const std::error_category& Category() {
    // Categories compare by address, so there must be just this one object.
    static const FolderCategory category;
    return category;
}

std::error_code make_error_code(Error error) { return {static_cast<int>(error), Category()}; }

}  // namespace folder
