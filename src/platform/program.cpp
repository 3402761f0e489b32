#include "platform/program.hpp"

#include <clocale>
#include <cstdio>
#include <new>

#include "platform/memory.hpp"

namespace lv {

int runProgram(const char* name, int (*body)(int argc, char** argv), int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    watchMemory();
    try {
        return body(argc, argv);
    } catch (const std::bad_alloc&) {
        // what is half made is discarded with its temporary file
        std::fprintf(stderr, "%s: Der Arbeitsspeicher reicht nicht aus. Es wurde nichts geschrieben.\n", name);
        return 2;
    }
}

}  // namespace lv
