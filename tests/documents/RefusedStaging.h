#pragma once

#include "documents/editor/TNewInvFlow.h"
#include "tests/support/RefusedWrite.h"

#include <optional>

namespace qv::test {

// While it lives, every staging of the database (or only the one document's,
// when given) fails as a failing database would: no staging header is written
// and none is marked cancelled (what a cancellation's staging does). The
// check before an issue stages too, in a savepoint of the issue: it fails
// closed, and the issue with it (see RefusingOnceIssued).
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

// The editor's view that refuses the staging from the moment its document
// is numbered (its code shows a number other than 0: after the commit of the
// issue, or of a hand-numbered save), into `refused`, which the caller lifts
// before the next document: the issue and its check pass, and only the
// staging after the commit fails, as a database failing between the two
// commits (or a program ended there) leaves it.
class RefusingOnceIssued : public TNewInvFlowView {
public:
    RefusingOnceIssued(Database& db, std::optional<RefusedStaging>& refused) : m_db(db), m_refused(refused) {}
    void showDocumentCode(const QString& code) override
    {
        if (!code.endsWith(QLatin1String("-0")) && !m_refused)
            m_refused.emplace(m_db);
    }

private:
    Database& m_db;
    std::optional<RefusedStaging>& m_refused;
};

} // namespace qv::test
