// Files in the program's folder: the current directory when the program
// first looks into it after pc::Attach, held open from then on.
//
// Names are matched without regard to letter case when a file is opened,
// searched for, deleted or renamed; a new file gets the name as the program
// spells it. Failures of files the program needs end the program with a
// run-time error (runtime.h); Try* functions report failure instead.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace pc {

// The answer to a request for the exclusive lock on a name of the folder.
enum class LockAnswer {
    Held,       // this program holds it now
    Busy,       // another program holds it
    NoLocking,  // the folder takes no lock at all (nobody can hold one)
};

}  // namespace pc

namespace pc::files {

// The program's folder as an open descriptor.
int Folder();

// The run-time error number for an errno of a failed open, create, erase or
// rename: 2 missing, 3 no such folder, 5 anything else.
int ErrorNumberOf(int err);

// The name of the existing entry that matches `name` without regard to case
// (the exact match first), or `name` itself when none does.
std::string Resolve(std::string_view name);
// Directory search with any attributes: true when an entry of that name
// (file, directory or anything else) exists.
bool Exists(std::string_view name);
void Erase(std::string_view name);                        // runtime error on failure
void Rename(std::string_view from, std::string_view to);  // runtime error on failure

// Renames `from` over `to` in one step, replacing a file of that name, and
// makes the rename durable (names used as given). Returns 0, or the errno of
// the failed rename. The host learns of the change; when it cannot store it,
// the program ends with run-time error 101.
int MoveOver(const std::string& from, const std::string& to);

// Programs appending to the same log (on one machine, or through a share)
// hold an advisory lock on it while they write, so their lines never mix.
// Waits up to `waitMs` for another appender; false when the lock was not had
// in time. A file system without locks counts as locked: nothing to wait for.
bool LockForAppending(int fd, int waitMs);

// The exclusive lock on `name` of the folder, held until UnlockName or the
// end of the program, as the host keeps it (Backend::Lock): on a desktop an
// advisory lock on a file of that name, in the browser the browser's own.
LockAnswer LockName(const std::string& name);
void UnlockName(const std::string& name);

// Removes `name` when it is a plain file, without a word to the host: what
// is half written of the program's own goes, what somebody else put there
// (a folder, a pipe, a link) stays.
void RemoveHalfWritten(const std::string& name);

// The whole of an existing plain file, read from the one descriptor that was
// opened and checked: a symbolic link in its place is refused, not followed.
// 0, or the run-time error number (2 missing, 5 a link, folder or pipe, 100
// a read error).
int TryReadWhole(std::string_view name, std::string* bytes);

// Appends whole lines (each ending in CR LF) to `name`, made when missing,
// under the appenders' lock, waiting at most `waitMs` for it. A failed append
// leaves nothing of it in the file. 0 or the error number; never a runtime
// error, for a log kept beside the program's own work. The host is told of
// the lines appended; a host that cannot store them does not end the program.
int AppendLines(std::string_view name, std::string_view lines, int waitMs);

// A file of fixed-size records.
class RecordFile {
public:
    explicit RecordFile(std::size_t recordSize);
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Opens an existing file for reading; returns 0 or the run-time error
    // number (2 missing, 5 a directory or no permission).
    int TryOpenRead(std::string_view name);
    // Creates (or truncates) a file for writing; runtime error on failure.
    void Create(std::string_view name);
    // True when no whole record is left to read (a shorter tail counts as end).
    bool Eof();
    // Reads the next whole record; runtime error 100 on a read error or when
    // no whole record is left.
    void Read(void* record);
    void Write(const void* record);  // runtime error 101 on failure
    void Flush();                    // flush to disk (fsync); runtime error 101
    void Close();
    bool IsOpen() const { return file_ != nullptr; }

private:
    std::size_t recordSize_;
    std::FILE* file_ = nullptr;
    std::string name_;
    bool writing_ = false;  // created: the host learns of it at Close
};

// A text file of lines ending in CR LF.
class TextFile {
public:
    TextFile() = default;
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    int TryOpenRead(std::string_view name);  // 0 or the error number
    void OpenRead(std::string_view name);    // runtime error on failure
    void Create(std::string_view name);      // runtime error on failure
    // Opens for appending, holding the appenders' lock (LockForAppending)
    // until Close; after 2 s of waiting it writes without it rather than
    // stop the program. Runtime error on failure (2 when missing).
    void Append(std::string_view name);
    // Opens for appending as Append does, making the file when it is missing
    // but never emptying one: lines that another appender wrote since the
    // caller looked for the file stay. Runtime error on failure.
    void CreateForAppending(std::string_view name);
    bool Eof();
    // Reads one line (without its line end; CR LF, LF or CR alone end a line);
    // a longer line counts as its first 255 characters.
    std::string ReadLine();
    void Write(std::string_view bytes);      // runtime error 101 on failure
    void WriteLine(std::string_view bytes);  // bytes then CR LF
    void Close();                            // runtime error 101 when the final flush fails
    bool IsOpen() const { return file_ != nullptr; }

private:
    void OpenAppending(std::string_view name, bool create, const std::string& place);

    std::FILE* file_ = nullptr;
    std::string name_;
    enum class Mode { Reading, Creating, Appending } mode_ = Mode::Reading;
    std::uint64_t appendedAt_ = 0;  // size when opened for appending
};

}  // namespace pc::files
