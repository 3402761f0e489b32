#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/errors.hpp"

namespace lv {

// The user's temporary folder without trailing separator; "." when none.
std::string GetTempFolder();
// Removes every trailing path separator (but keeps a lone root "/").
std::string MacheDirName(std::string path);

// A failure of our own file handling; the message is German and names the file.
class FileError : public Error {
public:
    explicit FileError(const std::string& message) : Error("EDateiFehler", message) {}
};

// Reads a whole file; throws FileError. maxBytes bounds what is accepted.
std::string readFile(const std::string& path, std::uint64_t maxBytes = UINT64_MAX);

// Writes a file so that no reader ever sees half of it: the data goes to an
// unnamed temporary file in the target folder (a hidden named one where the
// file system has none, removed when the program is stopped by a signal),
// which gets the target's name when complete. Without `replace`, an
// existing target is never replaced (FileError); a read-only target is
// never replaced. Throws FileError on any failure (a full disk as "Der
// Datenträger ist voll: …") and leaves nothing behind.
class AtomicFile {
public:
    AtomicFile(std::string target, bool replace);
    ~AtomicFile();  // discards the temporary file unless committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Whether a file of that name, and the temporary file beside it, can be
    // created now: 0, or the system's error number. Creates and removes
    // what it tries; an existing file of the name is only opened.
    static int probe(const std::string& target);

    // A path that opens the temporary file while it is being written.
    const std::string& tempPath() const { return temp_; }
    const std::string& target() const { return target_; }
    void write(std::string_view bytes);  // appends
    // Overwrites bytes written before (a header whose sizes are known only
    // at the end of its data).
    void writeAt(std::uint64_t offset, std::string_view bytes);
    void commit();  // flush, fsync, rename into place
    // Without `replace`: false, keeping the data, when the target exists by
    // now (then retarget() and try again); otherwise as commit().
    bool commitUnlessTaken();
    void retarget(std::string target);
    void discard();

private:
    std::string target_, temp_;
    bool replace_;
    int fd_ = -1;
    bool unnamed_ = false;
    bool synced_ = false;
    int slot_ = -1;  // in the table of names removed on a signal
};

// Why `target` cannot be an output file ("" when it can): a name longer than
// its folder allows, a folder, a device or a pipe.
std::string checkOutputName(const std::string& target);
// Whether `path` is a file no one may write (its permission bits).
bool isReadOnlyFile(const std::string& path);
// Whether LibreOffice holds the file open (its lock file ".~lock.NAME#").
bool openInOffice(const std::string& path);

// Whether a file exists (any kind but a folder).
bool fileExists(const std::string& path);
// Whether it is a plain file (not a pipe, device or folder).
bool isRegularFile(const std::string& path);
// Whether the folder accepts new files.
bool folderWritable(const std::string& folder);
std::string folderOf(const std::string& path);
std::string baseName(const std::string& path);  // without folder
std::string stemOf(const std::string& path);    // without folder and extension
// "NAME.xlsx" beside `input`, or the first free "NAME (2).xlsx", "NAME (3).xlsx" …
std::string freeOutputName(const std::string& folder, const std::string& stem, const std::string& ext);

// Why a file operation failed, in plain German, for an operating-system
// error number ("" for none; the system's own text for a rare one).
std::string errorReason(int err);

// Opens a document with the desktop's default application, without a shell.
bool openWithDefaultApplication(const std::string& path);

}  // namespace lv
