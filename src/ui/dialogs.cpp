#include "ui/dialogs.hpp"

#include <new>
#include <ostream>
#include <typeinfo>

#include "platform/errors.hpp"
#include "platform/type_name.hpp"

namespace lv {

namespace {
// Message boxes break lines at a lone carriage return too; a terminal would
// instead overwrite the line, so it gets a line feed there.
std::string forTerminal(const std::string& text) {
    std::string out = text;
    for (std::size_t i = 0; i < out.size(); ++i)
        if (out[i] == '\r' && (i + 1 == out.size() || out[i + 1] != '\n')) out[i] = '\n';
    return out;
}
}  // namespace

// The stream is kept by reference and has to outlive this object.
ConsoleDialogs::ConsoleDialogs(std::ostream& out, Policy policy, bool verbose)
    : out_(out), policy_(std::move(policy)), verbose_(verbose) {}

void ConsoleDialogs::message(MessageKind kind, const std::string& text) {
    if (kind != MessageKind::Information) problems_ = true;
    // One paragraph per message; the text stands exactly as the program says it.
    out_ << forTerminal(text) << "\n\n" << std::flush;
}

bool ConsoleDialogs::askYesNo(const std::string& text) {
    // An empty policy answers No; calling it would throw.
    bool yes = policy_ ? policy_(text) : false;
    out_ << forTerminal(text) << "\n" << (yes ? "Ja" : "Nein") << "\n\n" << std::flush;
    return yes;
}

void ConsoleDialogs::setStatus(const std::string& text) {
    if (verbose_ && !text.empty()) out_ << text << "\n" << std::flush;
}

// An empty text only hides the box, so there is nothing to print.
void ConsoleDialogs::setWaitBox(const std::string& text) {
    if (verbose_ && !text.empty()) out_ << text << "\n" << std::flush;
}

bool RecordingDialogs::askYesNo(const std::string& text) {
    // The queue is read by index and stays intact. With answers {true} and the default false, the
    // first question gets Yes and all later ones No.
    const bool a = nextAnswer_ < answers.size() ? answers[nextAnswer_++] : defaultAnswer;
    // The reference holds only until the next record, which may move the list.
    Call& c = record(Kind::Question);
    c.text = text;
    c.answer = a;
    return a;
}

namespace {
std::vector<std::string> textsOf(const std::vector<RecordingDialogs::Call>& calls, RecordingDialogs::Kind k) {
    std::vector<std::string> out;
    for (const auto& c : calls)
        if (c.kind == k) out.push_back(c.text);
    return out;
}
}  // namespace

std::vector<std::string> RecordingDialogs::messages() const { return textsOf(calls, Kind::Message); }
std::vector<std::string> RecordingDialogs::questions() const { return textsOf(calls, Kind::Question); }
std::vector<std::string> RecordingDialogs::statuses() const { return textsOf(calls, Kind::Status); }

int RecordingDialogs::count(Kind k) const {
    int n = 0;
    for (const auto& c : calls) n += c.kind == k;
    return n;
}

std::string failureClassName(const std::exception& e) {
    if (auto* own = dynamic_cast<const Error*>(&e)) return own->className();
    if (dynamic_cast<const std::bad_alloc*>(&e)) return "EOutOfMemory";
    if (dynamic_cast<const std::out_of_range*>(&e)) return "ERangeError";
    if (dynamic_cast<const std::invalid_argument*>(&e)) return "EConvertError";
    // Anything else: its C++ type name, unmangled, without namespaces.
    const std::string name = typeName(typeid(e));
    auto p = name.rfind("::");
    return p == std::string::npos ? name : name.substr(p + 2);
}

// Nothing is put between context and class name, so the context brings its own separator: "Laden:
// " gives "Laden: XmlTooDeep : zu tief verschachtelt".
std::string failureText(const std::string& context, const std::exception& e) {
    return context + failureClassName(e) + " : " + e.what();
}

}  // namespace lv
