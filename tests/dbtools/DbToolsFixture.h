/*
 * Prepares a company database and a home folder for the database-tools tests. SetUp lets the
 * parent set up first, then fills the database and writes two settings files, one of which names
 * that database. A test then changes rows through the helpers and, after a restore, asks
 * leftovers() what remained, which means files beside the company file on SQLite and databases on
 * the server on PostgreSQL.
 */
#pragma once

#include "shell/db/Database.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QFile>
#include <memory>

namespace qv::test {

// A company database with its seed rows on a server workstation whose
// settings name it, and a clock at 10 May 2024 09:00.
class DbToolsTest : public CompanyTest {
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        // A skip in the parent's SetUp only returns from that function, so this one has to stop by
        // itself before it touches the database.
        if (IsSkipped())
            return;
        testDb().makeMain();
        home.write(QStringLiteral("cSr.dat"), QStringLiteral("[DbConnect]\nDATABASE=%1\nCLOUD=0\n").arg(databaseName()));
        home.write(QStringLiteral("RgRw.dat"), QStringLiteral("[MainModule]\nTClnt=0\n"));
    }

    QString databaseName() { return engine() == Engine::PostgreSQL ? db().settings().database : QStringLiteral("demo"); }

    void addCustomer(int id, const QString& name)
    {
        db().exec(QStringLiteral("INSERT INTO CUSTOMERS (CustID, CustName, LowVat) VALUES (?, ?, 0)"), {id, name});
    }
    QStringList customers()
    {
        QStringList names;
        QSqlQuery q = db().exec(QStringLiteral("SELECT CustName FROM CUSTOMERS ORDER BY CustID"));
        while (q.next())
            names << q.value(0).toString();
        return names;
    }
    // What a restore may leave beside the company: staged or old copies.
    QStringList leftovers()
    {
        if (engine() == Engine::SQLite) {
            const QFileInfo company(db().settings().sqliteFile);
            // completeBaseName() drops only the last suffix, so for demo.sqlite the pattern is
            // demo.*restore-* and matches a name such as demo.old-restore-1.
            return company.dir().entryList({company.completeBaseName() + QStringLiteral(".*restore-*")}, QDir::Files);
        }
        QStringList names;
        Database server(db().settings().withDatabase(QStringLiteral("postgres")));
        // The backslash makes the underscore literal, as a bare one matches any single character
        // in LIKE: for a company demo, demo_old is listed, while demo itself and demo2 are not.
        QSqlQuery q = server.exec(QStringLiteral("SELECT datname FROM pg_database WHERE datname LIKE ?"),
                                  {db().settings().database + QStringLiteral("\\_%")});
        while (q.next())
            names << q.value(0).toString();
        return names;
    }

    TestHome home;
    RecordingUserPrompt prompt;
    FakeClock clock{QDateTime(QDate(2024, 5, 10), QTime(9, 0))};
};

} // namespace qv::test
