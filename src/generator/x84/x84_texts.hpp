#pragma once
// Lasting texts for the .x84 writer: a store whose views stay valid and a
// set of texts kept elsewhere.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace lv::x84 {

// Texts kept until the file is written, in blocks that never move: a view of
// a text stays valid while more are added.
class TextStore {
public:
    std::string_view add(std::string_view text);
    void clear();

private:
    static constexpr std::size_t kBlock = 64 << 10;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t size_ = 0, used_ = 0;  // the last block's size and the bytes taken in it
};

// A set of texts that live elsewhere and do not move while in the set. Open
// addressing: an insert allocates nothing unless the set has to grow.
class TextSet {
public:
    void reserve(std::size_t n);         // room for n texts without growing
    bool insert(std::string_view text);  // false: it was there already
    bool contains(std::string_view text) const;
    // The same for a text that does not last: keep(text) gives the lasting
    // copy to put in the set, asked for only when the text is new.
    bool insert(std::string_view text, const std::function<std::string_view(std::string_view)>& keep);
    void clear();

private:
    struct Slot {
        const char* data = nullptr;  // null: free
        std::uint32_t size = 0;
        std::uint32_t hash = 0;  // the low bits of the text's hash
    };
    // The slot holding the text, or the free one where it belongs.
    std::size_t find(std::string_view text, std::size_t hash) const;
    void rehash(std::size_t slots);

    std::vector<Slot> slots_;  // a power of two of them, at most three quarters used
    std::size_t size_ = 0;
};

}  // namespace lv::x84
