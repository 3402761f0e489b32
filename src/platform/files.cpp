#include "platform/files.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace lv {

// The size check keeps a lone "/" and lets an empty path through unchanged. Backslashes count as
// separators here too, so "out\\/" loses both.
std::string MacheDirName(std::string path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return path;
}

std::string GetTempFolder() {
    const char* t = std::getenv("TMPDIR");
    std::string dir = t && *t ? t : "/tmp";
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ".";
    dir = MacheDirName(dir);
    return dir.empty() ? "." : dir;
}

std::string readFile(const std::string& path, std::uint64_t maxBytes) {
    // Without waiting: a pipe would block the open until someone writes.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw FileError(path + " kann nicht geöffnet werden!");
    struct stat st {};
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw FileError(path + " kann nicht geöffnet werden!");
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw FileError(path + " ist keine gewöhnliche Datei und kann nicht gelesen werden.");
    }
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        throw FileError(path + " ist zu groß.");
    }
    std::string data;
    data.reserve(static_cast<std::size_t>(st.st_size));
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            throw FileError(path + " kann nicht gelesen werden: " + std::strerror(errno));
        }
        if (n == 0) break;
        if (data.size() + static_cast<std::size_t>(n) > maxBytes) {
            ::close(fd);
            throw FileError(path + " ist zu groß.");
        }
        data.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return data;
}

// "a/b.x83" gives "a", "/b.x83" gives "/", and a bare "b.x83" gives ".", so the result can always
// be used as a folder.
std::string folderOf(const std::string& path) {
    auto p = path.find_last_of('/');
    if (p == std::string::npos) return ".";
    if (p == 0) return "/";
    return path.substr(0, p);
}

std::string baseName(const std::string& path) {
    auto p = path.find_last_of('/');
    return p == std::string::npos ? path : path.substr(p + 1);
}

std::string stemOf(const std::string& path) {
    std::string b = baseName(path);
    auto dot = b.find_last_of('.');
    // Only the last extension goes: "a.tar.gz" becomes "a.tar". A leading dot is part of the name,
    // so ".profile" stays whole.
    return dot == std::string::npos || dot == 0 ? b : b.substr(0, dot);
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool folderWritable(const std::string& folder) {
    struct stat st {};
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(folder.c_str(), W_OK | X_OK) == 0;
}

std::string freeOutputName(const std::string& folder, const std::string& stem, const std::string& ext) {
    std::string prefix = folder.empty() || folder == "." ? std::string() : MacheDirName(folder) + "/";
    if (prefix == "//") prefix = "/";
    std::string candidate = prefix + stem + ext;
    struct stat st {};
    for (int n = 2; lstat(candidate.c_str(), &st) == 0; ++n)
        candidate = prefix + stem + " (" + std::to_string(n) + ")" + ext;
    return candidate;
}

namespace {

// How many bytes a file name may have in `folder`.
std::size_t nameLimit(const std::string& folder) {
    const long n = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return n > 0 ? static_cast<std::size_t>(n) : 255;
}

std::string folderPrefix(const std::string& target) {
    std::string f = MacheDirName(folderOf(target));
    return f == "/" ? f : f + "/";
}

// A named temporary file beside the target (where the file system has no
// unnamed ones), created; -1 with errno set on failure. The name stays
// within the folder's limit however long the target's is.
int makeTemp(const std::string& target, std::string& path) {
    std::string base = "." + baseName(target) + ".XXXXXX";
    if (base.size() > nameLimit(folderOf(target))) base = ".lv.XXXXXX";
    std::string tmpl = folderPrefix(target) + base;
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    const int fd = mkostemp(buf.data(), O_CLOEXEC);
    path = buf.data();
    return fd;
}

// Named temporary files are removed when the program is stopped by a
// signal it can catch. The table is fixed so that the handler needs no
// allocation: a program writes one output at a time.
constexpr int kSlots = 8;
char g_tempNames[kSlots][4096];
volatile sig_atomic_t g_tempUsed[kSlots];

extern "C" void removeTempsAndStop(int sig) {
    for (int i = 0; i < kSlots; ++i)
        if (g_tempUsed[i]) ::unlink(g_tempNames[i]);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

int registerTemp(const std::string& path) {
    static const bool installed = [] {
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction old {};
            if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;  // left ignored
            struct sigaction sa {};
            sa.sa_handler = removeTempsAndStop;
            sigemptyset(&sa.sa_mask);
            ::sigaction(sig, &sa, nullptr);
        }
        return true;
    }();
    (void)installed;
    if (path.size() >= sizeof g_tempNames[0]) return -1;
    for (int i = 0; i < kSlots; ++i)
        if (!g_tempUsed[i]) {
            std::memcpy(g_tempNames[i], path.c_str(), path.size() + 1);
            g_tempUsed[i] = 1;
            return i;
        }
    return -1;
}

void unregisterTemp(int slot) {
    if (slot >= 0) g_tempUsed[slot] = 0;
}

std::string procPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Makes the folder's new entry durable too.
void syncFolder(const std::string& target) {
    const int dir = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    (void)::fsync(dir);
    ::close(dir);
}

}  // namespace

bool isReadOnlyFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool openInOffice(const std::string& path) { return fileExists(folderPrefix(path) + ".~lock." + baseName(path) + "#"); }

std::string checkOutputName(const std::string& target) {
    const std::string base = baseName(target);
    if (base.empty()) return "Die Ausgabedatei " + target + " hat keinen Dateinamen.";
    const std::size_t limit = nameLimit(folderOf(target));
    if (base.size() > limit)
        return "Der Dateiname " + base + " ist zu lang: er hat " + std::to_string(base.size()) +
               " Bytes, der Ordner erlaubt höchstens " + std::to_string(limit) + ".";
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return "Die Ausgabedatei " + target + " ist ein Ordner.";
        if (!S_ISREG(st.st_mode)) return "Die Ausgabedatei " + target + " ist keine gewöhnliche Datei.";
    }
    return {};
}

int AtomicFile::probe(const std::string& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    if (!checkOutputName(target).empty()) return ENAMETOOLONG;
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK, 0666);
    bool created = fd >= 0;
    if (!created && errno == EEXIST) fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno;
    ::close(fd);
    if (created) ::unlink(target.c_str());
    std::string temp;
    fd = makeTemp(target, temp);
    if (fd < 0) return errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return 0;
}

AtomicFile::AtomicFile(std::string target, bool replace) : target_(std::move(target)), replace_(replace) {
    if (const std::string problem = checkOutputName(target_); !problem.empty()) throw FileError(problem);
    if (!replace_ && fileExists(target_))
        throw FileError("Die Datei " + target_ + " besteht bereits und wird nicht überschrieben.");
    if (replace_ && isReadOnlyFile(target_))
        throw FileError("Die Datei " + target_ + " ist schreibgeschützt und wird nicht ersetzt.");
    // An unnamed file, linked into the folder only when complete: a run
    // stopped in any way, even by SIGKILL, leaves nothing behind.
    fd_ = ::open(MacheDirName(folderOf(target_)).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
        temp_ = procPath(fd_);
        unnamed_ = true;
        return;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        throw FileError("Die Datei " + target_ + " kann nicht angelegt werden: " + std::strerror(errno));
    std::string path;
    fd_ = makeTemp(target_, path);
    if (fd_ < 0) throw FileError("Die Datei " + target_ + " kann nicht angelegt werden: " + std::strerror(errno));
    temp_ = path;
    slot_ = registerTemp(temp_);
}

AtomicFile::~AtomicFile() { discard(); }

namespace {

// A write that failed, in the user's words: a full disk is named as such.
[[noreturn]] void writeFailed(const std::string& target, int error) {
    if (error == ENOSPC || error == EDQUOT || error == EFBIG)
        throw FileError("Der Datenträger ist voll: " + target + " kann nicht geschrieben werden.");
    throw FileError("Die Datei " + target + " kann nicht geschrieben werden: " + std::strerror(error));
}

}  // namespace

void AtomicFile::write(std::string_view bytes) {
    if (fd_ < 0) throw FileError("Die Datei " + target_ + " ist bereits geschlossen.");
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            writeFailed(target_, errno);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

void AtomicFile::writeAt(std::uint64_t offset, std::string_view bytes) {
    if (fd_ < 0) throw FileError("Die Datei " + target_ + " ist bereits geschlossen.");
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    auto at = static_cast<off_t>(offset);
    while (left > 0) {
        ssize_t n = ::pwrite(fd_, p, left, at);
        if (n < 0) {
            if (errno == EINTR) continue;
            writeFailed(target_, errno);
        }
        p += n;
        at += n;
        left -= static_cast<std::size_t>(n);
    }
}

void AtomicFile::commit() {
    if (!commitUnlessTaken()) {
        discard();
        throw FileError("Die Datei " + target_ + " besteht bereits und wird nicht überschrieben.");
    }
}

void AtomicFile::retarget(std::string target) { target_ = std::move(target); }

bool AtomicFile::commitUnlessTaken() {
    if (temp_.empty()) throw FileError("Die Datei " + target_ + " ist bereits geschlossen.");
    if (fd_ >= 0 && !synced_) {
        // Same permissions a plainly created file would get.
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd_, 0666 & ~mask);
        if (fsync(fd_) != 0) {
            const int e = errno;
            discard();
            writeFailed(target_, e);
        }
        synced_ = true;
        // A named file is complete now; an unnamed one stays open until linked.
        if (!unnamed_) {
            const int rc = ::close(fd_);
            fd_ = -1;
            if (rc != 0) {
                const int e = errno;
                discard();
                writeFailed(target_, e);
            }
        }
    }
    // link() refuses to replace, so a file that appeared meanwhile survives;
    // a replacement is renamed over the target.
    const std::string from = unnamed_ ? procPath(fd_) : temp_;
    bool ok;
    if (!replace_) {
        ok = ::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0;
        if (!ok && errno == EEXIST) return false;  // kept for another name
        if (ok && !unnamed_) ::unlink(temp_.c_str());
    } else if (!unnamed_) {
        ok = std::rename(temp_.c_str(), target_.c_str()) == 0;
    } else {
        // The unnamed file gets a free name of its own first, then the target's.
        std::string named;
        ok = false;
        for (int attempt = 0; attempt < 100 && !ok; ++attempt) {
            const int fd = makeTemp(target_, named);  // a free name
            if (fd < 0) break;
            ::close(fd);
            ::unlink(named.c_str());
            ok = ::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, named.c_str(), AT_SYMLINK_FOLLOW) == 0;
            if (!ok && errno != EEXIST) break;
        }
        if (ok) {
            const int slot = registerTemp(named);
            ok = std::rename(named.c_str(), target_.c_str()) == 0;
            const int e = errno;
            if (!ok) ::unlink(named.c_str());
            unregisterTemp(slot);
            errno = e;
        }
    }
    if (!ok) {
        const int e = errno;
        discard();
        throw FileError("Die Datei " + target_ + " kann nicht gespeichert werden: " + std::strerror(e));
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    unregisterTemp(slot_);
    slot_ = -1;
    temp_.clear();
    syncFolder(target_);
    return true;
}

void AtomicFile::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty() && !unnamed_) ::unlink(temp_.c_str());
    unregisterTemp(slot_);
    slot_ = -1;
    temp_.clear();
}

bool openWithDefaultApplication(const std::string& path) {
    // xdg-open gets the path as one argument; no shell ever sees it.
    const char* argv[] = {"xdg-open", path.c_str(), nullptr};
    pid_t pid;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child's standard output and error go to /dev/null so that its messages do not mix with
    // this program's own.
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    int rc = posix_spawnp(&pid, "xdg-open", &fa, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&fa);
    // posix_spawnp returns the error number itself; without a child there is nothing to wait for.
    if (rc != 0) return false;
    int status = 0;
    // Blocks until xdg-open ends, which collects the child process and yields the exit status that
    // decides the result.
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string errorReason(int err) {
    switch (err) {
    case 0: return "";
    case EACCES:
    case EPERM: return "keine Schreibrechte in diesem Ordner";
    case ENOENT: return "der Ordner existiert nicht";
    case ENOTDIR: return "ein Teil des Pfades ist kein Ordner";
    case EISDIR: return "der Name bezeichnet einen Ordner";
    case EROFS: return "der Datenträger ist schreibgeschützt";
    case ENOSPC: return "auf dem Datenträger ist kein Platz mehr frei";
    case EDQUOT: return "das Speicherkontingent ist ausgeschöpft";
    case ENAMETOOLONG: return "der Dateiname ist zu lang";
    case EEXIST: return "eine Datei dieses Namens besteht bereits";
    case ETXTBSY:
    case EBUSY: return "die Datei wird gerade benutzt";
    case EMFILE:
    case ENFILE: return "zu viele geöffnete Dateien";
    case ELOOP: return "zu viele symbolische Verknüpfungen im Pfad";
    case EIO: return "Ein-/Ausgabefehler des Datenträgers";
    case EINVAL: return "der Name ist hier nicht erlaubt";
    default: break;
    }
    // A rare reason: the system's text (German where the desktop is).
    return std::strerror(err);
}

}  // namespace lv
