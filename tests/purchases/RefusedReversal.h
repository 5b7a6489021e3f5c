#pragma once

#include "shell/db/Database.h"

namespace qv::purchases::test {

// While it lives, the database refuses to mark a purchase cancelled, as a
// failing database would: a purchase booked before its cancellation arrived
// cannot be reversed. Nothing else is refused.
class RefusedReversal {
public:
    explicit RefusedReversal(Database& db) : m_db(db)
    {
        if (m_db.engine() == Engine::SQLite) {
            m_db.execRaw(QStringLiteral("CREATE TRIGGER refuse_reversal BEFORE UPDATE OF CancelledByMark ON Purchases "
                                        "BEGIN SELECT RAISE(ABORT, 'reversal refused'); END"));
        } else {
            m_db.execRaw(QStringLiteral("CREATE FUNCTION refuse_reversal() RETURNS trigger AS $$ BEGIN "
                                        "RAISE EXCEPTION 'reversal refused'; END $$ LANGUAGE plpgsql"));
            m_db.execRaw(QStringLiteral("CREATE TRIGGER refuse_reversal BEFORE UPDATE OF CancelledByMark ON Purchases "
                                        "FOR EACH ROW EXECUTE FUNCTION refuse_reversal()"));
        }
    }
    ~RefusedReversal()
    {
        if (m_db.engine() == Engine::SQLite) {
            m_db.execRaw(QStringLiteral("DROP TRIGGER refuse_reversal"));
        } else {
            m_db.execRaw(QStringLiteral("DROP TRIGGER refuse_reversal ON Purchases"));
            m_db.execRaw(QStringLiteral("DROP FUNCTION refuse_reversal()"));
        }
    }
    RefusedReversal(const RefusedReversal&) = delete;
    RefusedReversal& operator=(const RefusedReversal&) = delete;

private:
    Database& m_db;
};

} // namespace qv::purchases::test
