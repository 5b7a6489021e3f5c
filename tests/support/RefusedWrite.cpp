/*
 * Makes a database refuse chosen writes through a trigger, until lift or the destructor drops it.
 * SQLite keeps the condition in the trigger itself, while PostgreSQL needs a function for the
 * trigger to call.
 */
#include "tests/support/RefusedWrite.h"

namespace qv::test {

RefusedWrite::RefusedWrite(Database& db, QString name, QString event, QString table, QString when, QString message)
    : m_db(db), m_name(std::move(name)), m_table(std::move(table))
{
    if (m_db.engine() == Engine::SQLite) {
        m_db.execRaw(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 WHEN %4 BEGIN SELECT RAISE(ABORT, '%5'); END")
                         .arg(m_name, event, m_table, when, message));
    } else {
        // RETURN NEW lets the other rows through; a BEFORE trigger that returned NULL would
        // silently skip them.
        m_db.execRaw(QStringLiteral("CREATE FUNCTION %1() RETURNS trigger AS $$ BEGIN IF %2 THEN RAISE EXCEPTION '%3'; "
                                    "END IF; RETURN NEW; END $$ LANGUAGE plpgsql")
                         .arg(m_name, when, message));
        m_db.execRaw(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %1()")
                         .arg(m_name, event, m_table));
    }
}

RefusedWrite::~RefusedWrite()
{
    lift();
}

void RefusedWrite::lift()
{
    if (m_lifted)
        return;
    // Set before the drops, so the destructor does not try them a second time.
    m_lifted = true;
    if (m_db.engine() == Engine::SQLite) {
        m_db.execRaw(QStringLiteral("DROP TRIGGER %1").arg(m_name));
    } else {
        // The trigger goes first, as PostgreSQL will not drop a function that a trigger still
        // uses.
        m_db.execRaw(QStringLiteral("DROP TRIGGER %1 ON %2").arg(m_name, m_table));
        m_db.execRaw(QStringLiteral("DROP FUNCTION %1()").arg(m_name));
    }
}

} // namespace qv::test
