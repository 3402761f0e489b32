#include "generator/x84/x84_texts.hpp"

#include <cstring>
#include <functional>

namespace lv::x84 {

std::string_view TextStore::add(std::string_view text) {
    if (blocks_.empty() || text.size() > size_ - used_) {
        // A text longer than a block gets one of its own, filled at once.
        size_ = std::max(kBlock, text.size());
        blocks_.push_back(std::make_unique<char[]>(size_));
        used_ = 0;
    }
    char* at = blocks_.back().get() + used_;
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    used_ += text.size();
    return {at, text.size()};
}

void TextStore::clear() {
    blocks_.clear();
    size_ = used_ = 0;
}

void TextSet::reserve(std::size_t n) {
    std::size_t slots = 16;
    while (3 * slots < 4 * n) slots *= 2;
    if (slots > slots_.size()) rehash(slots);
}

std::size_t TextSet::find(std::string_view text, std::size_t hash) const {
    // The search starts from the low bits of the hash, which the slots keep.
    const std::size_t mask = slots_.size() - 1;
    const auto low = static_cast<std::uint32_t>(hash);
    for (std::size_t i = low & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (!s.data || (s.hash == low && std::string_view(s.data, s.size) == text)) return i;
    }
}

bool TextSet::contains(std::string_view text) const {
    if (slots_.empty()) return false;
    return slots_[find(text, std::hash<std::string_view>{}(text))].data != nullptr;
}

bool TextSet::insert(std::string_view text) {
    return insert(text, [](std::string_view t) { return t; });
}

bool TextSet::insert(std::string_view text, const std::function<std::string_view(std::string_view)>& keep) {
    if (4 * (size_ + 1) > 3 * slots_.size()) rehash(std::max<std::size_t>(16, 2 * slots_.size()));
    const std::size_t hash = std::hash<std::string_view>{}(text);
    Slot& s = slots_[find(text, hash)];
    if (s.data) return false;
    text = keep(text);
    // A free slot is told by its null pointer; an empty text must not have one.
    s.data = text.data() ? text.data() : "";
    s.size = static_cast<std::uint32_t>(text.size());
    s.hash = static_cast<std::uint32_t>(hash);
    ++size_;
    return true;
}

void TextSet::clear() {
    slots_.clear();
    size_ = 0;
}

void TextSet::rehash(std::size_t slots) {
    std::vector<Slot> old(slots);
    old.swap(slots_);
    const std::size_t mask = slots - 1;
    for (const Slot& s : old) {
        if (!s.data) continue;
        std::size_t i = s.hash & mask;
        while (slots_[i].data) i = (i + 1) & mask;
        slots_[i] = s;
    }
}

}  // namespace lv::x84
