/*
 * Replaces a file whole: the constructor opens the folder and the replacement, Write adds bytes,
 * Commit puts them in place, and a failure in any of them throws through Fail.
 */
#include "report/files.h"

#include <fcntl.h>

#include <stdexcept>

namespace report {

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
    folder::Place place = folder::OpenPlace(AT_FDCWD, path_);
    name_ = std::move(place.name);
    // name_ must be set before this call, since Fail compares the failed entry's name with it.
    if (place.error) Fail({place.error, name_});
    folder_ = std::move(place.folder);
    // folder_ is declared before file_, so it is destroyed after it.
    file_.emplace(folder_.get(), name_);
    if (!file_->State()) Fail(file_->State());
}

void OutputFile::Fail(const folder::Result& failed) const {
    // The entry is named only when it is not the file itself ("PATH.new").
    const std::string why = failed.name == name_ ? failed.error.message() : failed.Text();
    throw std::runtime_error("cannot write '" + path_ + "': " + why);
}

void OutputFile::Write(std::string_view bytes) {
    if (!file_->Write(bytes)) Fail(file_->State());
}

void OutputFile::Commit() {
    if (const folder::Result done = file_->Commit(); !done) Fail(done);
}

void ReplaceFile(const std::string& path, std::string_view bytes) {
    OutputFile file(path);
    file.Write(bytes);
    file.Commit();
}

}  // namespace report
