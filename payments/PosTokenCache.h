#pragma once

#include "payments/PosDriverTypes.h"

#include <QHash>
#include <QMutex>

namespace qv {

// The providers' access tokens of the run, one entry per terminal (its POSID),
// shared by every driver object so that a new driver for the same terminal
// reuses a valid token instead of logging in again. Any terminal id may have
// an entry: there is no fixed number of terminals. The owner (the payments
// module, a test) keeps it for the run; drivers only borrow it.
class PosTokenCache {
public:
    // The entry of a terminal; an empty one (expired, not ready) when none.
    TPOSProviderData entry(int terminalId) const;
    void store(int terminalId, const TPOSProviderData& data);
    void setReady(int terminalId, bool ready);
    void clear();

private:
    mutable QMutex m_mutex;
    QHash<int, TPOSProviderData> m_entries;
};

} // namespace qv
