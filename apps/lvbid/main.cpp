// Entry point of lvbid; the command line is filled in with the program's run.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::puts("Aufruf: lvbid --batch ...");
        return 0;
    }
    std::fputs("lvbid: Aufruf nicht verstanden (siehe --help).\n", stderr);
    return 64;
}
