#pragma once
// The line stores of the GAEB 2000 reader: ordered lists of text lines that
// the reader searches by substring, moves between and deletes from as it
// consumes sections, areas and positions.
//
// A line keeps its index while lines before or after it are deleted, so an
// index found by a search still names the same line after other deletions,
// and the order of two indexes is the order of their lines. Deleting a line
// costs O(1) amortised wherever it stands (deleted lines are skipped through
// path-compressed links), and a repeated search for the same text resumes
// where the previous one stopped, because deleting lines never creates a
// match before it. Reading a whole file of n lines thus stays linear, even
// though every search starts at the first line that is left.
//
// The needles searched for are keys and markers such as "[OZ]" or
// "#begin[Position]". Each line notes, once looked at, a few bits for the
// bracketed keys it contains, so that a search passes over the lines without
// the needle's key without reading them again; the bits travel with a moved
// line. The result of a search is the same as reading every line.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lv::gaeb2000 {

class LineStore {
public:
    using Index = long;  // -1: none

    // Removes every line.
    void clear();
    void append(std::string line);
    // Room for n lines in all.
    void reserve(std::size_t n);

    // Number of lines left.
    long size() const { return live_; }
    bool empty() const { return live_ == 0; }

    // The first line left at or after `from`, or -1.
    Index first(Index from = 0) const;
    // The line left after `i`, or -1.
    Index next(Index i) const { return first(i + 1); }
    // The last line left, or -1.
    Index last() const;

    const std::string& at(Index i) const { return lines_[static_cast<std::size_t>(i)]; }
    // For changing a line in place.
    std::string& edit(Index i);
    // Moves the line's text out; the line stays (empty) until erased.
    std::string take(Index i);

    // The first line left that contains `needle`, the letters A-Z compared
    // without regard to case; -1 when none does.
    Index find(std::string_view needle) const;
    // The same from line `from` on (no memo).
    Index findFrom(std::string_view needle, Index from) const;
    // The first line left that contains `needle` exactly (same case).
    Index findExact(std::string_view needle) const;
    // The line after `begin` that closes the block `begin` opens: the first
    // containing `close` that is not taken by a nested line containing
    // `open`; -1 when the store ends first.
    Index closing(Index begin, std::string_view open, std::string_view close) const;

    // Deletes the lines left between a and b (both included).
    void erase(Index a, Index b);
    void erase(Index i) { erase(i, i); }

    // Appends the lines left between a and b to `to`, each without its
    // leading characters of code 32 or below, and deletes them here. The
    // blanks among those characters are counted with the line (see
    // leadingBlanks).
    void moveTo(Index a, Index b, LineStore& to);

    // How many blanks moves took from the start of line i. In RTF a blank at
    // the start of a line of the file is text, so a text read as RTF puts
    // them back; every other leading character below code 33 is no RTF text.
    std::size_t leadingBlanks(Index i) const { return blanks_[static_cast<std::size_t>(i)]; }

    // The lines left, in order.
    std::vector<std::string> lines() const;

private:
    // Bits of the bracketed keys in a line; kUnread: not looked at yet.
    using Keys = std::uint32_t;
    static constexpr Keys kUnread = 0;
    static Keys keysOf(std::string_view line);
    static Keys neededKey(std::string_view needle);
    Keys keys(Index i) const;
    bool mayContain(Index i, Keys needed) const { return needed == 0 || (keys(i) & needed) != 0; }
    void append(std::string line, Keys keys, std::uint16_t blanks = 0);
    Index findFrom(std::string_view needle, Keys needed, Index from) const;
    bool contains(Index i, std::string_view needle, Keys needed) const;

    Index root(Index i) const;
    void forget();

    std::vector<std::string> lines_;
    mutable std::vector<Keys> keys_;     // per line
    std::vector<std::uint16_t> blanks_;  // per line: leadingBlanks
    // skip_[i] == i for a line left; for a deleted line a later index to
    // look at (lines_.size() = past the end).
    mutable std::vector<std::uint32_t> skip_;
    long live_ = 0;
    // Where searches resume: results stay valid while lines are only
    // deleted or appended; clear() and edit() start afresh.
    struct Memo {
        std::string needle;
        Keys needed = 0;   // neededKey(needle)
        Index found = -1;  // the first match, or -1
        Index resume = 0;  // when none: where the next search goes on
    };
    mutable std::vector<Memo> memo_;
};

// The text without leading characters of code 32 or below.
std::string_view trimLeftControls(std::string_view s);

}  // namespace lv::gaeb2000
