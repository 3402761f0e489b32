#pragma once
// What the benchmarks share: clocks, the peak memory of a process,
// pinning every run to one processor, and the median of the runs.
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

// The median of the runs' values; -1 without any.
inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.empty() ? -1 : v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

inline double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// User plus system time of this process.
inline double cpuNow() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); 0 when unknown.
// The peak (VmHWM) is the child's own: rusage would not do, as posix_spawn
// runs the child in the parent's memory until exec, and exec counts the
// parent's peak as the child's.
inline long statusKb(const char* field) {
    std::ifstream f("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
    return 0;
}

// Pins this process, and so every run it starts, to one processor: the one
// in LV_BENCH_CPU, else the one it runs on now. On a virtual machine the
// processors need not be equally fast (here one took 1.4 to 1.8 times as
// long as the other for the same run), and a ratio of two runs on different
// ones measures the machine, not the program. Returns the processor, or -1
// when pinning failed (the runs then go wherever the system puts them).
inline int pinToOneCpu() {
    int cpu = sched_getcpu();
    if (const char* e = std::getenv("LV_BENCH_CPU"); e && *e) cpu = std::atoi(e);
    if (cpu < 0) return -1;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0 ? cpu : -1;
}

}  // namespace bench
