#pragma once

namespace qv {

// While one of these lives, the process cannot be dumped (no core file) and
// no other process of the user may attach to it or read its memory through
// /proc: a secret opened for a transmission stays in this process. Scopes may
// nest and live on several threads; the last one to end puts back what was
// there before the first.
class NoCoreDumpScope {
public:
    NoCoreDumpScope();
    ~NoCoreDumpScope();
    NoCoreDumpScope(const NoCoreDumpScope&) = delete;
    NoCoreDumpScope& operator=(const NoCoreDumpScope&) = delete;

    // Whether the process may be dumped now.
    static bool processIsDumpable();
};

} // namespace qv
