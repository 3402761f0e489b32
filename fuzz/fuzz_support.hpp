#pragma once
// What every fuzz target shares: dialogs that say nothing, and a file in
// memory for readers that open a path.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ui/dialogs.hpp"

namespace lv::fuzz {

// Swallows every message; questions get the answer the input chose, so both
// ways through a question are explored.
class QuietDialogs : public Dialogs {
public:
    explicit QuietDialogs(bool answer) : answer_(answer) {}
    void message(MessageKind, const std::string&) override {}
    bool askYesNo(const std::string&) override { return answer_; }
    void setStatus(const std::string&) override {}
    void setProgress(long, long) override {}
    void setWaitBox(const std::string&) override {}
    void beep() override {}
    void pump() override {}

private:
    bool answer_;
};

// One anonymous in-memory file per process, rewritten for every input; its
// path (/proc/self/fd/N) opens like any file, and no disk is touched.
class MemoryFile {
public:
    MemoryFile() {
        fd_ = memfd_create("lv-fuzz", 0);
        if (fd_ < 0) std::abort();
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    const std::string& write(std::string_view bytes) {
        if (ftruncate(fd_, 0) != 0) std::abort();
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
            if (n <= 0) std::abort();
            done += static_cast<std::size_t>(n);
        }
        return path_;
    }

private:
    int fd_ = -1;
    std::string path_;
};

inline std::string_view bytesOf(const std::uint8_t* data, std::size_t size) {
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

}  // namespace lv::fuzz
