#include "converter/gaeb2000/rtf.hpp"

#include <algorithm>
#include <iterator>
#include <cstdint>

#include "platform/codepage.hpp"

namespace lv::gaeb2000 {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// ASCII only and independent of the locale, so a byte of an umlaut ends a control word instead of
// joining it.
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Gives -1 for anything else, which callers use as the end of the digits.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Length of the valid UTF-8 sequence at s[i], 0 when the byte starts none.
std::size_t utf8SequenceLength(std::string_view s, std::size_t i) {
    char32_t cp;
    return nextUtf8(s, i, cp);
}

// Paragraphs of plain text: CR LF, LF and CR end one.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\r' && c != '\n') continue;
        lines.emplace_back(text.substr(start, i - start));
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // The rest after the last break is a line too, so empty text gives one empty line and "a\n"
    // gives "a" and "".
    lines.emplace_back(text.substr(start));
    return lines;
}

// Empty lines between paragraphs stay; a text of nothing but empty lines becomes an empty vector.
void dropTrailingEmptyLines(std::vector<std::string>& lines) {
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
}

// Leading blanks and line breaks are tolerated. A match also guarantees the opening brace that
// RtfReader::read searches for.
bool startsAsRtf(std::string_view text) {
    std::size_t i = text.find_first_not_of(" \t\r\n");
    return i != std::string_view::npos && text.substr(i, 5) == "{\\rtf";
}

// Destinations whose content is no visible text of the document (sorted
// for the search). Groups opened with \* are skipped whatever their name.
constexpr std::string_view kSkippedDestinations[] = {
    "aftncn",    "aftnsep",      "aftnsepc",          "annotation", "atnauthor", "atndate",
    "atnicn",    "atnid",        "atnparent",         "atnref",     "atntime",   "atrfend",
    "atrfstart", "author",       "bkmkend",           "bkmkstart",  "buptim",    "colorschememapping",
    "colortbl",  "comment",      "creatim",           "datastore",  "doccomm",   "docvar",
    "falt",      "filetbl",      "fldinst",           "fonttbl",    "footer",    "footerf",
    "footerl",   "footerr",      "footnote",          "ftncn",      "ftnsep",    "ftnsepc",
    "generator", "header",       "headerf",           "headerl",    "headerr",   "info",
    "keywords",  "latentstyles", "listoverridetable", "listtable",  "mmathPr",   "nonshppict",
    "objdata",   "object",       "operator",          "pgdsctbl",   "pict",      "pn",
    "pntxta",    "pntxtb",       "printim",           "private",    "revtbl",    "revtim",
    "rsidtbl",   "shpinst",      "stylesheet",        "subject",    "tc",        "template",
    "themedata", "title",        "userprops",         "xe",         "xmlnstbl",
};
// The binary search would silently miss names if a new entry stood out of order; this makes it a
// compile error. The order is by byte value, so capitals come before small letters.
static_assert(std::is_sorted(std::begin(kSkippedDestinations), std::end(kSkippedDestinations)));

// Matches the whole word and its case.
bool isSkippedDestination(std::string_view word) {
    return std::binary_search(std::begin(kSkippedDestinations), std::end(kSkippedDestinations), word);
}

class RtfReader {
public:
    explicit RtfReader(std::string_view text) : s_(text) {}

    std::vector<std::string> read() {
        i_ = s_.find('{');  // startsAsRtf made sure there is one
        while (i_ < s_.size() && !ended_) {
            char c = s_[i_];
            switch (c) {
            case '{':
                ++i_;
                openGroup();
                break;
            case '}':
                ++i_;
                closeGroup();
                break;
            case '\\':
                ++i_;
                control();
                break;
            case '\r':
            case '\n':
                ++i_;  // line breaks of the source are no text
                break;
            default: literal(); break;
            }
        }
        flushSurrogate();
        lines_.push_back(std::move(line_));
        dropTrailingEmptyLines(lines_);
        return std::move(lines_);
    }

private:
    // The state a group inherits from the one around it. Changes made inside end with the group,
    // because closeGroup brings the saved copy back.
    struct Group {
        long long uc = 1;     // fallback characters after \uN
        bool skip = false;    // inside a destination that is no text
        bool hidden = false;  // \v
    };

    bool visible() const { return !cur_.skip && !cur_.hidden; }

    // Swallows one fallback character after \uN; true when this one was.
    bool fallback() {
        if (fallbackLeft_ == 0) return false;
        --fallbackLeft_;
        return true;
    }

    void openGroup() {
        fallbackLeft_ = 0;
        // Tested before the push, so the stack cannot grow beyond the limit however deeply the
        // input nests.
        if (stack_.size() >= kRtfMaxGroupDepth)
            throw RtfError("Der RTF-Text enthält mehr als " + std::to_string(kRtfMaxGroupDepth) +
                           " ineinander geschachtelte Gruppen und kann nicht gelesen werden.");
        stack_.push_back(cur_);
    }

    void closeGroup() {
        fallbackLeft_ = 0;
        if (stack_.empty()) return;  // not inside a group (cannot happen once the first one is open)
        cur_ = stack_.back();
        stack_.pop_back();
        if (stack_.empty()) ended_ = true;  // the document's own group is closed
    }

    // Printable ASCII that is no RTF syntax: most of a text.
    static bool plain(char c) { return (c >= 0x20 && c < 0x7F && c != '{' && c != '}' && c != '\\') || c == '\t'; }

    // Takes text up to the next piece of syntax, or a single character while fallback is pending,
    // since a whole run would swallow more than was announced.
    void literal() {
        if (fallbackLeft_ == 0 && plain(s_[i_])) {
            // a run of plain characters goes over in one piece
            const std::size_t start = i_;
            while (i_ < s_.size() && plain(s_[i_])) ++i_;
            // The run is already consumed here; hidden text is passed over but must still advance
            // the position.
            if (!visible()) return;
            flushSurrogate();
            line_.append(s_, start, i_ - start);
            return;
        }
        std::size_t len = utf8SequenceLength(s_, i_);
        std::string_view bytes = s_.substr(i_, len ? len : 1);
        i_ += bytes.size();
        // A multi-byte UTF-8 character counts as one fallback character, not one per byte.
        if (fallback() || !visible()) return;
        if (len == 0) {
            // Not UTF-8: read the byte as the ANSI code page does.
            emitUtf8(decode(bytes, CodePage::CP1252));
            return;
        }
        auto b = static_cast<unsigned char>(bytes[0]);
        if (b < 0x20 && b != '\t') return;
        flushSurrogate();
        line_ += bytes;
    }

    void control() {
        if (i_ >= s_.size()) return;
        char c = s_[i_];
        if (isLetter(c)) {
            controlWord();
            return;
        }
        std::size_t len = utf8SequenceLength(s_, i_);
        i_ += len ? len : 1;  // a symbol is one whole character
        if (c == '\'') {
            // Up to two hex digits form one byte: \'e4 gives 14 * 16 + 4 = 228, which is "ä" in
            // code page 1252. The whole escape counts as one fallback character.
            int value = 0, digits = 0;
            while (digits < 2 && i_ < s_.size() && hexValue(s_[i_]) >= 0) {
                value = value * 16 + hexValue(s_[i_]);
                ++i_, ++digits;
            }
            if (digits == 0 || fallback() || !visible()) return;
            char byte = static_cast<char>(value);
            emitUtf8(decode(std::string_view(&byte, 1), CodePage::CP1252));
            return;
        }
        if (c == '*') {
            // Holds until the group closes, including the groups nested in it.
            cur_.skip = true;
            return;
        }
        if (fallback() || !visible()) return;
        switch (c) {
        case '\\':
        case '{':
        case '}': emit(static_cast<unsigned char>(c)); break;
        case '~': emit(0x00A0); break;
        case '_': emit('-'); break;
        case '\r':
        case '\n': endParagraph(); break;
        default: break;  // \- optional hyphen, \| \: and unknown symbols show nothing
        }
    }

    void controlWord() {
        std::size_t start = i_;
        while (i_ < s_.size() && isLetter(s_[i_])) ++i_;
        std::string_view word = s_.substr(start, i_ - start);
        bool hasParam = false;
        long long param = 0;
        std::size_t p = i_;
        // The minus belongs to the word only if a digit follows; otherwise it stays in the text.
        bool negative = p < s_.size() && s_[p] == '-';
        if (negative) ++p;
        if (p < s_.size() && isDigit(s_[p])) {
            hasParam = true;
            i_ = p;
            while (i_ < s_.size() && isDigit(s_[i_])) {
                // Saturate: an absurd parameter must not overflow.
                if (param < 100000000000LL) param = param * 10 + (s_[i_] - '0');
                ++i_;
            }
            if (negative) param = -param;
        }
        if (i_ < s_.size() && s_[i_] == ' ') ++i_;  // the delimiting blank belongs to the word

        if (word == "bin") {
            // Binary data is skipped whatever state the reader is in.
            std::size_t n = hasParam && param > 0 ? static_cast<std::size_t>(param) : 0;
            // Raw data may contain braces and backslashes that must not be taken for syntax. A
            // length beyond the end is cut to what is left, and the whole block counts as one
            // fallback character.
            i_ += std::min(n, s_.size() - i_);
            fallback();
            return;
        }
        // A word standing as fallback is swallowed with its parameter and has no effect, so this
        // comes before all words that change state.
        if (fallback()) return;
        if (isSkippedDestination(word)) {
            cur_.skip = true;
            return;
        }
        if (word == "uc") {
            cur_.uc = hasParam && param > 0 ? param : 0;
            return;
        }
        if (word == "v") {
            // \v and \v1 hide, \v0 shows again. This and \plain are handled before the visibility
            // test below, or hidden text could not be ended within its group.
            cur_.hidden = !hasParam || param != 0;
            return;
        }
        if (word == "plain") {
            cur_.hidden = false;
            return;
        }
        if (word == "u") {
            if (!hasParam) return;
            bool show = visible();
            // Counted in hidden text as well, so that a control word given as fallback there does
            // not take effect.
            fallbackLeft_ = cur_.uc;
            if (show) unicode(param);
            return;
        }
        if (!visible()) return;
        if (word == "par" || word == "line" || word == "sect" || word == "page" || word == "row")
            endParagraph();
        else if (word == "tab" || word == "cell")
            emit('\t');
        else if (word == "emdash")
            emit(0x2014);
        else if (word == "endash")
            emit(0x2013);
        else if (word == "bullet")
            emit(0x2022);
        else if (word == "lquote")
            emit(0x2018);
        else if (word == "rquote")
            emit(0x2019);
        else if (word == "ldblquote")
            emit(0x201C);
        else if (word == "rdblquote")
            emit(0x201D);
        else if (word == "emspace" || word == "enspace" || word == "qmspace")
            emit(' ');
    }

    void unicode(long long n) {
        if (n < 0) n += 65536;
        if (n < 0 || n > 0x10FFFF) {
            emit(kReplacement);
            return;
        }
        auto cp = static_cast<char32_t>(n);
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            flushSurrogate();
            // Nothing is written yet; the next output either completes the pair or turns this half
            // into a replacement character.
            highSurrogate_ = cp;
            return;
        }
        if (cp >= 0xDC00 && cp <= 0xDFFF) {
            if (highSurrogate_) {
                char32_t joined = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (cp - 0xDC00);
                highSurrogate_ = 0;
                // Written directly, with the pending half cleared first, because it is now part of
                // this character.
                appendUtf8(line_, joined);
            } else {
                emit(kReplacement);
            }
            return;
        }
        emit(cp);
    }

    // A high surrogate not followed by its low half.
    void flushSurrogate() {
        if (!highSurrogate_) return;
        highSurrogate_ = 0;
        appendUtf8(line_, kReplacement);
    }

    void emit(char32_t cp) {
        flushSurrogate();
        if (cp < 0x20 && cp != '\t') return;
        appendUtf8(line_, cp);
    }

    void emitUtf8(const std::string& utf8) {
        flushSurrogate();
        // The same rule for decoded bytes: \'0d adds nothing, a tab stays.
        if (utf8.size() == 1 && static_cast<unsigned char>(utf8[0]) < 0x20 && utf8[0] != '\t') return;
        line_ += utf8;
    }

    void endParagraph() {
        flushSurrogate();
        lines_.push_back(std::move(line_));
        // A moved-from string has no specified content, so it is emptied before the next
        // paragraph.
        line_.clear();
    }

    std::string_view s_;
    std::size_t i_ = 0;
    Group cur_;
    // States of the enclosing groups, the current one being in cur_. Its size is the nesting
    // depth, and empty after a close means the document has ended.
    std::vector<Group> stack_;
    long long fallbackLeft_ = 0;
    // Zero means none is pending.
    char32_t highSurrogate_ = 0;
    bool ended_ = false;
    std::string line_;
    std::vector<std::string> lines_;
};

}  // namespace

// Either way trailing empty lines are dropped, so empty input gives an empty vector. RTF nested
// too deeply throws RtfError.
std::vector<std::string> rtfToText(std::string_view text) {
    if (!startsAsRtf(text)) {
        auto lines = splitLines(text);
        dropTrailingEmptyLines(lines);
        return lines;
    }
    return RtfReader(text).read();
}

// Copies the stretches between picture groups and leaves all other markup as it is:
// "a{\pict{x}y}b" becomes "ab", the depth running 1, 2, 1, 0. Groups around a picture keep their
// own braces, so the result stays balanced.
std::string removePictureGroups(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\\') {
            // Skipping both characters also handles an escaped backslash: in "\\{\pict" the brace
            // after the pair does open a group.
            i += 2;  // an escaped brace opens no group
            continue;
        }
        if (c != '{' || text.substr(i, 6) != "{\\pict") {
            ++i;
            continue;
        }
        out.append(text, copied, i - copied);
        // Counting starts on the picture's own brace, so the depth is at least 1 before a closing
        // brace can lower it.
        std::size_t depth = 0;
        std::size_t j = i;
        for (; j < text.size(); ++j) {
            char d = text[j];
            if (d == '\\') {
                ++j;
            } else if (d == '{') {
                ++depth;
            } else if (d == '}' && --depth == 0) {
                break;
            }
        }
        // A picture that is never closed takes the rest of the text with it. The limit matters
        // because j can run past the end, and append throws on a start position beyond the size.
        i = copied = std::min(j + 1, text.size());
    }
    out.append(text, copied, std::string_view::npos);
    return out;
}

}  // namespace lv::gaeb2000
