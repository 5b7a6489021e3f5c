#pragma once

// What every benchmark reads and reports alike: a count it may be given
// through the environment, and the median and range of its rounds.
#include <QtGlobal>

#include <algorithm>
#include <ctime>
#include <vector>

namespace qv::bench {

// A positive whole number from the environment, or the fallback.
inline int envInt(const char* name, int fallback)
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue(name, &ok);
    return ok && n > 0 ? n : fallback;
}

// The processor time so far of the calling thread (CLOCK_THREAD_CPUTIME_ID)
// or of the whole process (CLOCK_PROCESS_CPUTIME_ID), in seconds.
inline double processorSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Spread {
    double median = 0, low = 0, high = 0;
};

inline Spread spreadOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    Spread s;
    s.low = v.front();
    s.high = v.back();
    s.median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    return s;
}

} // namespace qv::bench
