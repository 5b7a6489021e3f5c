/*
 * Counts live scopes under a mutex: the first saves and clears the process's dumpable flag, the
 * last restores it.
 */
#include "shell/security/NoCoreDump.h"

#include <mutex>
#include <sys/prctl.h>

namespace qv {

namespace {

std::mutex g_scopesMutex;
int g_scopes = 0;
int g_before = 1;

} // namespace

NoCoreDumpScope::NoCoreDumpScope()
{
    std::lock_guard lock(g_scopesMutex);
    if (g_scopes++ == 0) {
        g_before = prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
        prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    }
}

NoCoreDumpScope::~NoCoreDumpScope()
{
    std::lock_guard lock(g_scopesMutex);
    // A saved 0 needs no restoring, and -1 means the flag couldn't be read.
    if (--g_scopes == 0 && g_before > 0)
        prctl(PR_SET_DUMPABLE, g_before, 0, 0, 0);
}

bool NoCoreDumpScope::processIsDumpable() { return prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) > 0; }

} // namespace qv
