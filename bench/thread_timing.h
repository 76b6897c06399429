// Timing of a benchmark's two sides, the work the user waits for and the bare
// library doing the same work, by the CPU time of the calling thread.
#pragma once

#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

// CPU seconds of the calling thread: work of other programs on the machine
// does not count, the kernel's work for this one (reading, page faults) does.
inline double threadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Tells two sides' seconds, summed over the benchmark's iterations: their
// ratio under `ratioName`, and each side's milliseconds an iteration.
inline void reportSides(benchmark::State &state, const std::string &ratioName, double ours, const std::string &oursName,
                        double bare, const std::string &bareName)
{
    const double iterations = double(state.iterations());
    state.counters[ratioName] = ours / bare;
    state.counters[oursName] = ours * 1e3 / iterations;
    state.counters[bareName] = bare * 1e3 / iterations;
}
