#pragma once

#include "tests/support/RefusedWrite.h"

namespace qv::purchases::test {

// While it lives, the database refuses to mark a purchase cancelled, as a
// failing database would: a purchase booked before its cancellation arrived
// cannot be reversed. Nothing else is refused.
class RefusedReversal {
public:
    explicit RefusedReversal(Database& db)
        : m_refused(db, QStringLiteral("refuse_reversal"), QStringLiteral("UPDATE OF CancelledByMark"),
                    QStringLiteral("Purchases"), QStringLiteral("1 = 1"), QStringLiteral("reversal refused"))
    {
    }

private:
    qv::test::RefusedWrite m_refused;
};

} // namespace qv::purchases::test
