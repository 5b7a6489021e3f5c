#pragma once

#include "tests/support/RefusedWrite.h"

namespace qv::test {

// While it lives, every staging of the database (or only the one document's,
// when given) fails as a failing database would: no staging header is written
// and none is marked cancelled (what a cancellation's staging does). The issue
// before it is unaffected.
class RefusedStaging {
public:
    explicit RefusedStaging(Database& db, int onlyInvId = 0)
        : m_header(db, QStringLiteral("refuse_staging"), QStringLiteral("INSERT"), QStringLiteral("MyData_DocHeader"),
                   which(onlyInvId), QStringLiteral("staging refused")),
          m_cancelMark(db, QStringLiteral("refuse_cancel_mark"), QStringLiteral("UPDATE OF MyData_DHIsCancel"),
                       QStringLiteral("MyData_DocHeader"), which(onlyInvId), QStringLiteral("staging refused"))
    {
    }

private:
    static QString which(int onlyInvId)
    {
        return onlyInvId ? QStringLiteral("NEW.MyData_DHInvID = %1").arg(onlyInvId) : QStringLiteral("1 = 1");
    }

    RefusedWrite m_header;
    RefusedWrite m_cancelMark;
};

} // namespace qv::test
