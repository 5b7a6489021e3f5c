#pragma once

#include "shell/db/ConnectionSettings.h"

#include <QString>
#include <memory>

namespace qv {

class Database;

// The support tool's script runner: a connection of its own to the company
// database (or to the server's maintenance database), a script cut at the
// lines that hold "GO" alone, each piece run as one batch in turn. There is no
// transaction around the script: pieces that ran stay done when a later one
// fails, and the failing one stops the run.
class TSqlScriptRunner {
public:
    explicit TSqlScriptRunner(ConnectionSettings company);
    ~TSqlScriptRunner();

    // Connects to the company database or to the server's maintenance
    // database ("Use master"). Raises qv::Error with ConnectionProblem.
    void useCompany();
    void useMaster();
    // The maintenance database exists only on a database server.
    bool canUseMaster() const;
    bool connected() const { return bool(m_db); }
    bool onMaster() const { return m_onMaster; }

    struct Outcome {
        int piecesRun = 0;     // pieces that succeeded
        int rowsAffected = -1; // of the last piece that ran
        QString failedStatement;
        QString error; // empty when every piece ran
        bool ok() const { return error.isEmpty(); }
    };
    Outcome run(const QString& script);

    // "3 rows updated."
    static QString RowsText(int rows);

    static inline const QString ConnectionProblem =
        QStringLiteral("Υπάρχει πρόβλημα με τη σύνδεση\r\nστη βάση δεδομένων.");

private:
    void connectTo(const ConnectionSettings& settings);

    ConnectionSettings m_company;
    std::unique_ptr<Database> m_db;
    bool m_onMaster = false;
};

} // namespace qv
