#pragma once
// Our failures carry a stable class name: users see it in messages as
// context line + class name + " : " + message.
#include <stdexcept>
#include <string>

namespace lv {

class Error : public std::runtime_error {
public:
    Error(std::string className, const std::string& message)
        : std::runtime_error(message), className_(std::move(className)) {}
    const std::string& className() const { return className_; }

private:
    std::string className_;
};

// A text that should be a number and is not; the German message names the text.
class EConvertError : public Error {
public:
    explicit EConvertError(const std::string& message) : Error("EConvertError", message) {}
};

}  // namespace lv
