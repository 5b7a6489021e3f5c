#pragma once

// What every benchmark reads and reports alike: a count it may be given
// through the environment, and the median and range of its rounds.
#include <QtGlobal>

#include <algorithm>
#include <vector>

namespace qv::bench {

// A positive whole number from the environment, or the fallback.
inline int envInt(const char* name, int fallback)
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue(name, &ok);
    return ok && n > 0 ? n : fallback;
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
