#pragma once

#include "documents/TDbDocumentLookups.h"
#include "shell/app/TDmMain.h"
#include "shell/db/Database.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"

#include <QSqlQuery>
#include <gtest/gtest.h>
#include <memory>

namespace qv::test {

// A company database of an edition (CompanyTest::programType) with its seed
// rows, the shared data module on this workstation's row, the database
// lookups of the documents and a clock that stands at 10 May 2024 10:20:30.400.
class CompanyDocumentsTest : public CompanyTest {
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        if (IsSkipped())
            return;
        testDb().makeMain();
        main = std::make_unique<TDmMain>(db(), 0, 0, QStringLiteral("test"));
        main->vClntSrv = 0;
        main->vClntVlSer = QStringLiteral("TESTWS");
        db().exec(QStringLiteral("UPDATE APPLPARAMS SET ClntSer = ? WHERE IsClnt = 0"), {main->vClntVlSer});
        lookups = std::make_unique<TDbDocumentLookups>(db(), *main);
    }

    void TearDown() override
    {
        releaseModule();
        lookups.reset();
        main.reset();
        CompanyTest::TearDown();
    }
    // The test's document module goes before the lookups it reads through.
    virtual void releaseModule() {}

    QVariant value(const QString& sql, const QVariantList& values = {}) { return db().scalar(sql, values); }
    // The ledger rows of a counterparty as "debit/credit/remark", in insertion order.
    QStringList takings(int custId)
    {
        QStringList rows;
        QSqlQuery q = db().exec(QStringLiteral("SELECT TkngsDebit, TkngsCredit, Remarks FROM TAKINGS WHERE CustID = ? "
                                               "ORDER BY TakingsId"),
                                {custId});
        while (q.next())
            rows << QStringLiteral("%1/%2/%3")
                        .arg(QString::number(q.value(0).toDouble(), 'f', 2), QString::number(q.value(1).toDouble(), 'f', 2),
                             q.value(2).toString());
        return rows;
    }
    // The editor's save of an automatically numbered document.
    template <class Module>
    static void saveDocument(Module& module)
    {
        module.doPost(false);
        module.AddZeroInvNumAndDate();
        module.doPost(true);
    }

    TestHome home;
    RecordingUserPrompt prompt;
    FakeClock clock{QDateTime(QDate(2024, 5, 10), QTime(10, 20, 30, 400))};
    std::unique_ptr<TDmMain> main;
    std::unique_ptr<TDbDocumentLookups> lookups;
};

} // namespace qv::test
