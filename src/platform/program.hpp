#pragma once
// What both programs do around their work, window and --batch alike: they
// take the desktop's locale (messages and strerror texts follow it, no file
// does), watch their memory, and end with one message and exit 2 when it
// runs out where no step could report it.
namespace lv {

int runProgram(const char* name, int (*body)(int argc, char** argv), int argc, char** argv);

}  // namespace lv
