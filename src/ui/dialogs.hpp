#pragma once
// Everything the readers and writers say to the user goes through Dialogs:
// the windows show message boxes and the status strip, --batch writes to
// standard error, tests record every call.
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace lv {

enum class MessageKind { Information, Warning, Error };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void message(MessageKind kind, const std::string& text) = 0;
    // A Yes/No confirmation; true for Yes.
    virtual bool askYesNo(const std::string& text) = 0;
    virtual void setStatus(const std::string& text) = 0;
    virtual void setProgress(long position, long maximum) = 0;
    // The small "please wait" box; an empty text hides it.
    virtual void setWaitBox(const std::string& text) = 0;
    virtual void beep() = 0;
    // Lets the interface repaint and its timers tick during long runs.
    virtual void pump() = 0;

    // Convenience: message(Information, …).
    void info(const std::string& text) { message(MessageKind::Information, text); }
    void warning(const std::string& text) { message(MessageKind::Warning, text); }
    void error(const std::string& text) { message(MessageKind::Error, text); }
};

// Passes every call on to another Dialogs and notes whether a warning or
// an error went through. A wrapper that adds to some calls overrides those
// and passes them on itself.
class ForwardingDialogs : public Dialogs {
public:
    explicit ForwardingDialogs(Dialogs& target) : target_(target) {}

    void message(MessageKind kind, const std::string& text) override {
        if (kind != MessageKind::Information) problems_ = true;
        target_.message(kind, text);
    }
    bool askYesNo(const std::string& text) override { return target_.askYesNo(text); }
    void setStatus(const std::string& text) override { target_.setStatus(text); }
    void setProgress(long position, long maximum) override { target_.setProgress(position, maximum); }
    void setWaitBox(const std::string& text) override { target_.setWaitBox(text); }
    void beep() override { target_.beep(); }
    void pump() override { target_.pump(); }

    // Whether a warning or an error has been passed on.
    bool problemsReported() const { return problems_; }

private:
    Dialogs& target_;
    bool problems_ = false;
};

// The command line: messages on standard error, one paragraph each, texts
// exactly as passed. Questions are answered by the policy the caller sets.
class ConsoleDialogs : public Dialogs {
public:
    using Policy = std::function<bool(const std::string& question)>;
    explicit ConsoleDialogs(
        std::ostream& out, Policy policy = [](const std::string&) { return false; }, bool verbose = false);

    void message(MessageKind kind, const std::string& text) override;
    bool askYesNo(const std::string& text) override;
    void setStatus(const std::string& text) override;
    void setWaitBox(const std::string& text) override;
    // A terminal has no progress bar, no bell worth ringing and no window
    // to repaint.
    void setProgress(long, long) override {}
    void beep() override {}
    void pump() override {}

    // Whether a warning or an error was shown (exit status 1).
    bool problemsReported() const { return problems_; }

private:
    std::ostream& out_;
    Policy policy_;
    bool verbose_;
    bool problems_ = false;
};

// Records every call; questions are answered from a queue (then `defaultAnswer`).
class RecordingDialogs : public Dialogs {
public:
    enum class Kind { Message, Question, Status, Progress, WaitBox, Beep, Pump };
    struct Call {
        Kind kind = Kind::Message;
        MessageKind messageKind = MessageKind::Information;
        std::string text;
        long position = 0, maximum = 0;
        bool answer = false;
    };

    std::vector<Call> calls;
    std::vector<bool> answers;  // consumed front to back
    bool defaultAnswer = false;

    void message(MessageKind kind, const std::string& text) override {
        Call& c = record(Kind::Message);
        c.messageKind = kind;
        c.text = text;
    }
    bool askYesNo(const std::string& text) override;
    void setStatus(const std::string& text) override { record(Kind::Status).text = text; }
    void setProgress(long position, long maximum) override {
        Call& c = record(Kind::Progress);
        c.position = position;
        c.maximum = maximum;
    }
    void setWaitBox(const std::string& text) override { record(Kind::WaitBox).text = text; }
    void beep() override { record(Kind::Beep); }
    void pump() override { record(Kind::Pump); }

    // The texts of all messages, in order.
    std::vector<std::string> messages() const;
    std::vector<std::string> questions() const;
    std::vector<std::string> statuses() const;
    int count(Kind k) const;

private:
    Call& record(Kind kind) {
        calls.emplace_back().kind = kind;
        return calls.back();
    }
    std::size_t nextAnswer_ = 0;
};

// "context" + class name + " : " + message, the system's way of reporting a
// failure caught at a step.
std::string failureText(const std::string& context, const std::exception& e);
// The stable class name of an exception as shown to users.
std::string failureClassName(const std::exception& e);

}  // namespace lv
