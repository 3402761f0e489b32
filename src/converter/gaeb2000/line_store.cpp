#include "converter/gaeb2000/line_store.hpp"

#include <algorithm>

#include "platform/text.hpp"

namespace lv::gaeb2000 {

namespace {

bool contains(std::string_view h, std::string_view n) { return containsAsciiNoCase(h, n); }

// One of 31 bits for a bracketed key, its letters A-Z taken without case.
std::uint32_t keyBit(std::string_view key) {
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (char c : key) {
        // Folding the case before hashing gives "[OZ]" and "[oz]" the same bit, which the
        // case-blind search relies on.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    // The remainder is 0 to 30, so bit 31 stays free for keysOf. Two keys may share a bit; that
    // costs a needless text comparison but loses no match.
    return 1u << (h % 31);
}

}  // namespace

// Every "[" with the text up to the next "]": a line that contains a needle
// contains the needle's first such key as one of these.
LineStore::Keys LineStore::keysOf(std::string_view line) {
    // Without this bit a line with no bracketed key would stay equal to kUnread and be scanned
    // again at each search.
    Keys k = 1u << 31;  // looked at
    // The scan goes on right behind the "[", not behind the "]", so "[a[OZ]" yields both "[a[OZ]"
    // and "[OZ]".
    for (std::size_t open = line.find('['); open != std::string_view::npos; open = line.find('[', open + 1)) {
        const std::size_t close = line.find(']', open + 1);
        if (close == std::string_view::npos) break;
        k |= keyBit(line.substr(open, close - open + 1));
    }
    return k;
}

// The bit a line must have to contain the needle; 0 when the needle holds
// no whole bracketed key (then every line is read).
LineStore::Keys LineStore::neededKey(std::string_view needle) {
    const std::size_t open = needle.find('[');
    const std::size_t close = open == std::string_view::npos ? open : needle.find(']', open + 1);
    return close == std::string_view::npos ? 0 : keyBit(needle.substr(open, close - open + 1));
}

LineStore::Keys LineStore::keys(Index i) const {
    Keys& k = keys_[static_cast<std::size_t>(i)];
    if (k == kUnread) k = keysOf(lines_[static_cast<std::size_t>(i)]);
    return k;
}

bool LineStore::contains(Index i, std::string_view needle, Keys needed) const {
    return mayContain(i, needed) && lv::gaeb2000::contains(lines_[static_cast<std::size_t>(i)], needle);
}

std::string_view trimLeftControls(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && static_cast<unsigned char>(s[i]) <= 32) ++i;
    return s.substr(i);
}

void LineStore::clear() {
    lines_.clear();
    keys_.clear();
    blanks_.clear();
    skip_.clear();
    live_ = 0;
    forget();
}

void LineStore::forget() {
    // The needles stay: the same few are searched again and again.
    for (Memo& m : memo_) {
        m.found = -1;
        m.resume = 0;
    }
}

void LineStore::reserve(std::size_t n) {
    lines_.reserve(n);
    keys_.reserve(n);
    blanks_.reserve(n);
    skip_.reserve(n);
}

void LineStore::append(std::string line) { append(std::move(line), kUnread); }

void LineStore::append(std::string line, Keys keys, std::uint16_t blanks) {
    skip_.push_back(static_cast<std::uint32_t>(lines_.size()));
    lines_.push_back(std::move(line));
    keys_.push_back(keys);
    blanks_.push_back(blanks);
    ++live_;
}

LineStore::Index LineStore::root(Index i) const {
    const Index n = static_cast<Index>(lines_.size());
    Index r = i;
    while (r < n && static_cast<Index>(skip_[static_cast<std::size_t>(r)]) != r) r = skip_[static_cast<std::size_t>(r)];
    // Path compression: every deleted line on the way now points at r.
    while (i < n && i != r) {
        Index nx = skip_[static_cast<std::size_t>(i)];
        skip_[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(r);
        i = nx;
    }
    return r;
}

LineStore::Index LineStore::first(Index from) const {
    if (from < 0) from = 0;
    const Index r = root(from);
    return r < static_cast<Index>(lines_.size()) ? r : -1;
}

LineStore::Index LineStore::last() const {
    for (Index i = static_cast<Index>(lines_.size()) - 1; i >= 0; --i)
        if (static_cast<Index>(skip_[static_cast<std::size_t>(i)]) == i) return i;
    return -1;
}

std::string& LineStore::edit(Index i) {
    // Changed text may match a needle in front of the place its memo remembers, so the memos start
    // over.
    forget();
    keys_[static_cast<std::size_t>(i)] = kUnread;
    return lines_[static_cast<std::size_t>(i)];
}

std::string LineStore::take(Index i) {
    keys_[static_cast<std::size_t>(i)] = kUnread;
    return std::move(lines_[static_cast<std::size_t>(i)]);
}

LineStore::Index LineStore::findFrom(std::string_view needle, Index from) const {
    return findFrom(needle, neededKey(needle), from);
}

LineStore::Index LineStore::findFrom(std::string_view needle, Keys needed, Index from) const {
    for (Index i = first(from); i != -1; i = next(i))
        if (contains(i, needle, needed)) return i;
    return -1;
}

LineStore::Index LineStore::closing(Index begin, std::string_view open, std::string_view close) const {
    const Keys openKey = neededKey(open), closeKey = neededKey(close);
    // The block's own begin line counts as depth 1. For begin, open, close, close the depth runs
    // 1, 2, 1, 0, so the second close is returned.
    int depth = 1;
    for (Index i = next(begin); i != -1; i = next(i)) {
        if (contains(i, open, openKey)) ++depth;
        if (contains(i, close, closeKey) && --depth == 0) return i;
    }
    return -1;
}

LineStore::Index LineStore::find(std::string_view needle) const {
    Memo* m = nullptr;
    for (Memo& x : memo_)
        if (x.needle == needle) m = &x;
    if (!m) {
        memo_.push_back(Memo{std::string(needle), neededKey(needle), -1, 0});
        m = &memo_.back();
    } else if (m->found >= 0 && static_cast<Index>(skip_[static_cast<std::size_t>(m->found)]) == m->found) {
        return m->found;
    }
    // If the remembered match has been deleted, the search goes on behind it. If there was no
    // match, only lines appended since can hold one, so it starts at the old line count.
    const Index from = m->found >= 0 ? m->found + 1 : m->resume;
    const Index f = findFrom(needle, m->needed, from);
    m->found = f;
    m->resume = static_cast<Index>(lines_.size());
    return f;
}

LineStore::Index LineStore::findExact(std::string_view needle) const {
    for (Index i = first(0); i != -1; i = next(i))
        if (lines_[static_cast<std::size_t>(i)].find(needle) != std::string::npos) return i;
    return -1;
}

void LineStore::erase(Index a, Index b) {
    if (a < 0) a = 0;
    const Index n = static_cast<Index>(lines_.size());
    if (b >= n) b = n - 1;
    for (Index i = first(a); i != -1 && i <= b; i = first(i + 1)) {
        // The swap releases the text's memory at once, which clearing the string need not do.
        std::string().swap(lines_[static_cast<std::size_t>(i)]);
        skip_[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(i + 1);
        --live_;
    }
}

void LineStore::moveTo(Index a, Index b, LineStore& to) {
    if (a < 0) a = 0;
    // Room for the block at once, growing geometrically so that many small
    // moves into the same store stay linear.
    if (b >= a) {
        const std::size_t need =
            to.lines_.size() +
            static_cast<std::size_t>(std::min<Index>(b, static_cast<Index>(lines_.size()) - 1) - a + 1);
        if (need > to.lines_.capacity()) to.reserve(std::max(need, 2 * to.lines_.capacity()));
    }
    for (Index i = first(a); i != -1 && i <= b; i = next(i)) {
        std::string& s = lines_[static_cast<std::size_t>(i)];
        const std::size_t lead = s.size() - trimLeftControls(s).size();
        std::size_t blanks = blanks_[static_cast<std::size_t>(i)];
        if (lead) {
            blanks +=
                static_cast<std::size_t>(std::count(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(lead), ' '));
            s.erase(0, lead);  // no key starts below code 33: the bits stay
        }
        to.append(std::move(s), keys_[static_cast<std::size_t>(i)],
                  static_cast<std::uint16_t>(std::min<std::size_t>(blanks, 0xFFFF)));
    }
    erase(a, b);
}

std::vector<std::string> LineStore::lines() const {
    std::vector<std::string> r;
    for (Index i = first(0); i != -1; i = next(i)) r.push_back(lines_[static_cast<std::size_t>(i)]);
    return r;
}

}  // namespace lv::gaeb2000
