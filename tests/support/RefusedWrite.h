#pragma once

#include "shell/db/Database.h"

#include <QString>

namespace qv::test {

// While it lives, the database refuses one kind of write to a table, as a
// failing database would: `event` is what the trigger fires on ("INSERT",
// "UPDATE OF Column", "INSERT OR UPDATE OF Column" on PostgreSQL), `when` an
// SQL condition over NEW that picks the rows refused (every row by default),
// `message` the database's words. The same refusal on both engines.
class RefusedWrite {
public:
    RefusedWrite(Database& db, QString name, QString event, QString table, QString when = QStringLiteral("1 = 1"),
                 QString message = QStringLiteral("refused"));
    ~RefusedWrite();
    RefusedWrite(const RefusedWrite&) = delete;
    RefusedWrite& operator=(const RefusedWrite&) = delete;

    // Writes are taken again from here on.
    void lift();

private:
    Database& m_db;
    QString m_name;
    QString m_table;
    bool m_lifted = false;
};

} // namespace qv::test
