/*
 * Runs a script against one database connection that the runner owns and that is separate from the
 * program's. A call of useCompany or useMaster has to succeed before run, which raises
 * ConnectionProblem otherwise. An SQL error inside the script is not raised: it comes back in the
 * Outcome with the piece that failed.
 */
#include "dbtools/SqlScriptRunner.h"

#include "shell/core/Errors.h"
#include "shell/db/Database.h"
#include "shell/db/DatabaseSchema.h"

namespace qv {

TSqlScriptRunner::TSqlScriptRunner(ConnectionSettings company) : m_company(std::move(company)) {}

TSqlScriptRunner::~TSqlScriptRunner() = default;

void TSqlScriptRunner::connectTo(const ConnectionSettings& settings)
{
    // The former connection goes first, so after a failed attempt the runner has none, not the
    // previous database.
    m_db.reset();
    auto db = std::make_unique<Database>(settings);
    try {
        db->connection();
    } catch (const std::exception&) {
        throw Error(ConnectionProblem);
    }
    m_db = std::move(db);
}

void TSqlScriptRunner::useCompany()
{
    connectTo(m_company);
    m_onMaster = false;
}

bool TSqlScriptRunner::canUseMaster() const { return m_company.engine == Engine::PostgreSQL; }

void TSqlScriptRunner::useMaster()
{
    if (!canUseMaster())
        throw Error(ConnectionProblem);
    connectTo(m_company.withDatabase(QStringLiteral("postgres")));
    m_onMaster = true;
}

TSqlScriptRunner::Outcome TSqlScriptRunner::run(const QString& script)
{
    if (!m_db)
        throw Error(ConnectionProblem);
    Outcome outcome;
    // Line by line and joined again, so every line ends alike.
    const QString text = QString(script).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QString& piece : DatabaseSchema::splitStatements(text)) {
        if (piece.trimmed().isEmpty())
            continue;
        try {
            // Each piece overwrites the count: two pieces that change 3 and 5 rows leave 5, not 8.
            outcome.rowsAffected = m_db->execBatch(piece);
        } catch (const std::exception& e) {
            outcome.error = errorText(e);
            outcome.failedStatement = piece.trimmed();
            return outcome;
        }
        ++outcome.piecesRun;
    }
    return outcome;
}

QString TSqlScriptRunner::RowsText(int rows) { return QString::number(rows) + QStringLiteral(" rows updated."); }

} // namespace qv
