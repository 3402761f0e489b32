#include "gui/lvtab_run.hpp"

#include <fstream>

#include "converter/detection.hpp"
#include "converter/run.hpp"

namespace lv::gui {

namespace {

// The first line of the input, enough to tell the tagged formats apart; the
// run control makes the real decision.
int peekKind(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!in) return 0;
    line.resize(4096);
    in.read(line.data(), static_cast<std::streamsize>(line.size()));
    line.resize(static_cast<std::size_t>(in.gcount()));
    if (auto nl = line.find('\n'); nl != std::string::npos) line.resize(nl);
    const int k = taggedKind(line);
    return k == 0 ? 90 : k;
}

// Passes every call to the window's dialogs and notices the moment the
// reader starts: its first status text or progress step.
class RunDialogs : public ForwardingDialogs {
public:
    RunDialogs(Dialogs& d, const LvtabRunHooks& h, std::function<void()> starts)
        : ForwardingDialogs(d), h_(h), starts_(std::move(starts)) {}
    bool started = false;

    void message(MessageKind kind, const std::string& text) override {
        if (h_.showMe) h_.showMe();
        ForwardingDialogs::message(kind, text);
    }
    void setStatus(const std::string& text) override {
        start();
        ForwardingDialogs::setStatus(text);
    }
    void setProgress(long position, long maximum) override {
        start();
        ForwardingDialogs::setProgress(position, maximum);
    }

private:
    void start() {
        if (started) return;
        started = true;
        starts_();
    }
    const LvtabRunHooks& h_;
    std::function<void()> starts_;
};

}  // namespace

LvtabRunResult runLvtabConversion(const std::string& input, const ConverterOptions& opt, Dialogs& dlg,
                                  const LvtabRunHooks& hooks) {
    const int kind = peekKind(input);
    ConverterRun* current = nullptr;
    RunDialogs rd(dlg, hooks, [&] {
        if (hooks.readerStarts)
            hooks.readerStarts(kind, [&current] { return current ? current->Dauer() : std::string(); });
    });
    // The run control talks to the window through the forwarding dialogs.
    ConverterRun inner(rd, opt);
    current = &inner;
    RunResult r = inner.Button1Click(input);

    LvtabRunResult out;
    out.exitCode = r.exitCode();
    out.workbook = r.savedPath;
    if (r.outcome != RunResult::Outcome::NothingWritten)
        out.end = LvtabRunResult::End::Saved;
    else if (rd.started && (inner.InputKind == kGaeb2000 || inner.InputKind == kGaebXml))
        out.end = LvtabRunResult::End::OnlyQuit;
    else
        out.end = LvtabRunResult::End::NotStarted;
    return out;
}

}  // namespace lv::gui
