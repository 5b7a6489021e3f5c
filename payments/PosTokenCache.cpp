/*
 * Keeps the terminals' tokens in one table behind one mutex. entry returns a copy, so no caller
 * holds a reference into the table once the lock is gone, and tokens pass through WipeSecret
 * before they are replaced or dropped.
 */
#include "payments/PosTokenCache.h"

#include "shell/security/SecretBox.h"

namespace qv {

TPOSProviderData PosTokenCache::entry(int terminalId) const
{
    QMutexLocker lock(&m_mutex);
    return m_entries.value(terminalId);
}

void PosTokenCache::store(int terminalId, const TPOSProviderData& data)
{
    QMutexLocker lock(&m_mutex);
    TPOSProviderData& held = m_entries[terminalId];
    WipeSecret(held.AccessToken);
    WipeSecret(held.RefreshToken);
    held = data;
}

// Leaves the tokens alone; a terminal without an entry gets a default one to carry the flag.
void PosTokenCache::setReady(int terminalId, bool ready)
{
    QMutexLocker lock(&m_mutex);
    m_entries[terminalId].IsReady = ready;
}

void PosTokenCache::clear()
{
    QMutexLocker lock(&m_mutex);
    for (TPOSProviderData& held : m_entries) {
        WipeSecret(held.AccessToken);
        WipeSecret(held.RefreshToken);
    }
    m_entries.clear();
}

} // namespace qv
