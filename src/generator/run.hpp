#pragma once
// What both bid writers share: where records go, how a run ends.
#include <exception>
#include <string>
#include <string_view>

#include "platform/files.hpp"

namespace lv::gen {

// Receives the bytes of the bid file in order.
class RecordSink {
public:
    virtual ~RecordSink() = default;
    virtual void write(std::string_view bytes) = 0;
};

// Collects the bid in memory (tests, small runs).
class StringSink : public RecordSink {
public:
    void write(std::string_view bytes) override { data.append(bytes); }
    std::string data;
};

// Writes into a temporary file that becomes the bid file only when the run
// completes; buffered, so a long bid costs few system calls.
class FileSink : public RecordSink {
public:
    explicit FileSink(AtomicFile& file) : file_(file) {}
    void write(std::string_view bytes) override {
        buf_.append(bytes);
        if (buf_.size() >= (1u << 20)) flush();
    }
    void flush() {
        if (!buf_.empty()) file_.write(buf_);
        buf_.clear();
    }

private:
    AtomicFile& file_;
    std::string buf_;
};

// Thrown once the error exit has shown its message: the run is over and
// nothing of it is kept.
class RunStopped : public std::exception {
public:
    const char* what() const noexcept override { return "Programmabbruch"; }
};

}  // namespace lv::gen
