#pragma once

#include "shell/db/Database.h"

namespace qv::test {

// While it lives, every staging of the database (or only the one document's,
// when given) fails as a failing database would: no staging header is written
// and none is marked cancelled (what a cancellation's staging does). The issue
// before it is unaffected.
class RefusedStaging {
public:
    explicit RefusedStaging(Database& db, int onlyInvId = 0) : m_db(db)
    {
        const QString which = onlyInvId ? QStringLiteral("NEW.MyData_DHInvID = %1").arg(onlyInvId) : QStringLiteral("1 = 1");
        if (m_db.engine() == Engine::SQLite) {
            m_db.execRaw(QStringLiteral("CREATE TRIGGER refuse_staging BEFORE INSERT ON MyData_DocHeader WHEN %1 "
                                        "BEGIN SELECT RAISE(ABORT, 'staging refused'); END")
                             .arg(which));
            m_db.execRaw(QStringLiteral("CREATE TRIGGER refuse_cancel_mark BEFORE UPDATE OF MyData_DHIsCancel "
                                        "ON MyData_DocHeader WHEN %1 BEGIN SELECT RAISE(ABORT, 'staging refused'); END")
                             .arg(which));
        } else {
            m_db.execRaw(QStringLiteral("CREATE FUNCTION refuse_staging() RETURNS trigger AS $$ BEGIN IF %1 THEN "
                                        "RAISE EXCEPTION 'staging refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql")
                             .arg(which));
            m_db.execRaw(QStringLiteral("CREATE TRIGGER refuse_staging BEFORE INSERT OR UPDATE OF MyData_DHIsCancel "
                                        "ON MyData_DocHeader FOR EACH ROW EXECUTE FUNCTION refuse_staging()"));
        }
    }
    ~RefusedStaging()
    {
        if (m_db.engine() == Engine::SQLite) {
            m_db.execRaw(QStringLiteral("DROP TRIGGER refuse_staging"));
            m_db.execRaw(QStringLiteral("DROP TRIGGER refuse_cancel_mark"));
        } else {
            m_db.execRaw(QStringLiteral("DROP TRIGGER refuse_staging ON MyData_DocHeader"));
            m_db.execRaw(QStringLiteral("DROP FUNCTION refuse_staging()"));
        }
    }
    RefusedStaging(const RefusedStaging&) = delete;
    RefusedStaging& operator=(const RefusedStaging&) = delete;

private:
    Database& m_db;
};

} // namespace qv::test
