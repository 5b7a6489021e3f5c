/*
 * Stores a custom print form as one row of SRPRINTFORMS. Register refuses a bad label or name with
 * a FieldError before it touches the database, then makes up to five attempts, each in a
 * Transaction of its own that looks for the file name again before inserting. An insert that adds
 * no row leads to the next attempt, and after the fifth a plain Error is thrown.
 */
#include "settings/PrintForms.h"

#include "masterdata/MasterEdit.h"
#include "shell/db/Database.h"
#include "shell/db/Transaction.h"

namespace qv {

bool CustomPrintForms::exists(const QString& fileName)
{
    return m_db.scalar(QStringLiteral("SELECT COUNT(*) AS FormCnt FROM SRPRINTFORMS WHERE SrFileName = ?"), {fileName})
               .toInt()
           > 0;
}

void CustomPrintForms::Register(const QString& label, const QString& name)
{
    if (label.trimmed().isEmpty())
        throw FieldError(QStringLiteral("SrName"), NoLabel);
    if (name.trimmed().isEmpty())
        throw FieldError(QStringLiteral("SrFileName"), NoName);
    if (name.size() > MaxNameLength)
        throw FieldError(QStringLiteral("SrFileName"), NameTooLong);
    const QString fileName = QStringLiteral("_") + name;
    // Another workstation may take the same id meanwhile: its row wins, the
    // insert adds nothing and is tried again with the id after it.
    for (int attempt = 0; attempt < 5; ++attempt) {
        Transaction tx(m_db);
        if (exists(fileName))
            throw FieldError(QStringLiteral("SrFileName"), AlreadyThere);
        // With 7 as the highest id the new row gets 8; an empty table gives COALESCE(NULL, 0) + 1
        // = 1.
        const int inserted = m_db.exec(QStringLiteral("INSERT INTO SRPRINTFORMS (SrFormID, SrFileName, SrName) "
                                                      "SELECT COALESCE(MAX(SrFormID), 0) + 1, ?, ? FROM SRPRINTFORMS WHERE 1 = 1 "
                                                      "ON CONFLICT DO NOTHING"),
                                       {fileName, label})
                                 .numRowsAffected();
        if (inserted == 1) {
            tx.commit();
            return;
        }
    }
    throw Error(NotInserted);
}

} // namespace qv
