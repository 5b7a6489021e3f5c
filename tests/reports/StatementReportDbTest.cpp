/*
 * Checks the account statement of one counterparty: a carried-forward row, then the period's
 * movements with a running balance. A selection built by Of() goes through statement(), which runs
 * the report and turns its rows into text that can be compared whole. The balance grows by debit
 * and falls by credit, and a credit note appears as a negative debit, not as a credit. An empty
 * period is told through the prompt, while a missing counterparty makes the run throw.
 */
#include "reports/StatementReport.h"
#include "shell/db/StoredValues.h"
#include "tests/reports/ReportFixture.h"
#include "tests/support/ErrorOf.h"

namespace qv::test {

namespace {

using reports::ReportSelection;
using reports::TReport;

class StatementReportDbTest : public ReportDbTest {
protected:
    // "date|debit|credit|running balance|remarks" of every row, the carried-forward one without a date.
    QStringList statement(const ReportSelection& s)
    {
        // The report is local, so calls do not share rows; when there is nothing to print, run()
        // returns normally and the loop below finds no rows.
        TReport report(db(), reports::AccountStatement());
        report.run(s);
        QStringList rows;
        for (int i = 0; i < report.list().rowCount(); ++i) {
            const QVariant date = report.list().value(i, QStringLiteral("TakingsDate"));
            // The remarks are cut to 12 characters, so "Τιμολόγιο Πώ" is a whole expected value.
            // They are also filled in last, so a percent sign in them cannot be taken for a
            // placeholder.
            rows << QStringLiteral("%1|%2|%3|%4|%5")
                        .arg(date.isNull() ? QString() : StoredDateTime(date).date().toString(QStringLiteral("dd/MM")))
                        .arg(report.list().value(i, QStringLiteral("TkngsDebit")).toDouble(), 0, 'f', 2)
                        .arg(report.list().value(i, QStringLiteral("TkngsCredit")).toDouble(), 0, 'f', 2)
                        .arg(report.list().value(i, QStringLiteral("LnTotBalance")).toDouble(), 0, 'f', 2)
                        .arg(report.list().value(i, QStringLiteral("Remarks")).toString().left(12));
        }
        return rows;
    }
    // A null "to" date selects the single day "from"; kind 0 reads customer movements and 1
    // supplier movements.
    static ReportSelection Of(int custId, int kind, QDate from, QDate to)
    {
        ReportSelection s;
        s.custId = custId;
        s.kind = kind;
        s.dates = {from, to};
        return s;
    }
};

} // namespace

TEST_P(StatementReportDbTest, CarriesEarlierMovementsForwardAndRunsTheBalance)
{
    struct Case {
        const char* name;
        ReportSelection selection;
        QStringList rows;
    };
    // In the first case April's 12.40 is carried, then 12.40 + 124.00 = 136.40, less 24.80 =
    // 111.60, less 50.00 = 61.60. Starting on 3 May moves the invoice of the 2nd into the carried
    // row, which becomes 136.40, and the balance after the credit note is again 111.60.
    const QList<Case> cases = {
        {"May: April carried forward, the credit note and the collection lower the balance",
         Of(kWholesaleCustomer, 0, QDate(2024, 5, 1), QDate(2024, 5, 31)),
         {"|12.40|0.00|12.40|Από μεταφορά", "02/05|124.00|0.00|136.40|Τιμολόγιο Πώ", "03/05|-24.80|0.00|111.60|Πιστωτικό Τι",
          "12/05|0.00|50.00|61.60|Είσπραξη"}},
        {"movements only in the period: a carried-forward row of nothing",
         Of(kWholesaleCustomer, 0, QDate(2024, 4, 1), QDate(2024, 4, 30)),
         {"|0.00|0.00|0.00|Από μεταφορά", "15/04|12.40|0.00|12.40|Τιμολόγιο Πώ"}},
        {"a from-date alone is its day; everything before it is carried",
         Of(kWholesaleCustomer, 0, QDate(2024, 5, 3), QDate()),
         {"|136.40|0.00|136.40|Από μεταφορά", "03/05|-24.80|0.00|111.60|Πιστωτικό Τι"}},
        {"the other customer", Of(kRetailCustomer, 0, QDate(2024, 5, 1), QDate(2024, 5, 31)),
         {"|0.00|0.00|0.00|Από μεταφορά", "06/05|33.90|0.00|33.90|Τιμολόγιο Πώ", "06/05|0.00|33.90|0.00|Από Τιμολόγι",
          "06/05|124.00|0.00|124.00|Τιμολόγιο Πα", "06/05|0.00|124.00|0.00|Από Τιμολόγι"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(statement(c.selection), c.rows);
    }
    // The prompt collects messages over the whole test, so one look here covers the cases above:
    // none was told that there is nothing to print.
    EXPECT_TRUE(prompt.texts().isEmpty());
}

TEST_P(StatementReportDbTest, SumsIncludeTheCarriedRowAndEndAtTheLastBalance)
{
    TReport report(db(), reports::AccountStatement());
    report.run(Of(kWholesaleCustomer, 0, QDate(2024, 5, 1), QDate(2024, 5, 31)));
    // 12.40 carried + 124.00 - 24.80 = 111.60. The balance is not a sum of its column but debit
    // less credit: 111.60 - 50.00 = 61.60.
    EXPECT_DOUBLE_EQ(report.sum(QStringLiteral("SumDebit")), 111.60);
    EXPECT_DOUBLE_EQ(report.sum(QStringLiteral("SumCredit")), 50.0);
    EXPECT_DOUBLE_EQ(report.sum(QStringLiteral("SumBalance")), 61.60);
}

TEST_P(StatementReportDbTest, APeriodWithoutMovementsIsToldAndShowsNothing)
{
    // Movements only before the range: no carried-forward row either.
    EXPECT_TRUE(statement(Of(kWholesaleCustomer, 0, QDate(2024, 6, 1), QDate(2024, 6, 30))).isEmpty());
    // The message goes to the prompt and is not thrown, unlike the refusal without a counterparty.
    EXPECT_EQ(prompt.texts(), QStringList{TReport::NothingToPrint});
}

TEST_P(StatementReportDbTest, TheSupplierStatementReadsOnlySupplierMovements)
{
    // The rows are written under a customer who has sales in May as well, so kind alone keeps the
    // two statements apart. A purchase is a credit here and its payment a debit: 0 - 300 = -300,
    // then + 100 = -200.
    db().exec(QStringLiteral("INSERT INTO TAKINGS (CustID, TakingsDate, TakingsNum, TkngsDebit, TkngsCredit, Remarks, "
                             "TypeKind, IsInvoice) VALUES (?, ?, 7, 0, 300, 'Αγορά', 1, 1), (?, ?, 8, 100, 0, 'Πληρωμή', 1, 0)"),
              {kWholesaleCustomer, QDateTime(QDate(2024, 5, 8), QTime(9, 0)), kWholesaleCustomer,
               QDateTime(QDate(2024, 5, 8), QTime(9, 0))});
    EXPECT_EQ(statement(Of(kWholesaleCustomer, 1, QDate(2024, 5, 1), QDate(2024, 5, 31))),
              (QStringList{"|0.00|0.00|0.00|Από μεταφορά", "08/05|0.00|300.00|-300.00|Αγορά", "08/05|100.00|0.00|-200.00|Πληρωμή"}));
}

TEST_P(StatementReportDbTest, ARunWithoutACounterpartyIsRefused)
{
    TReport report(db(), reports::AccountStatement());
    // Customer 0 means none was chosen; the dates are valid, so the refusal can only come from the
    // counterparty.
    EXPECT_EQ(errorOf([&] { report.run(Of(0, 0, QDate(2024, 5, 1), QDate(2024, 5, 31))); }),
              QStringLiteral("Πρέπει να επιλέξετε συναλλασσόμενο για να\r\n\r\nπροχωρήσετε με την εκτύπωση!"));
    EXPECT_FALSE(report.isOpen());
}

QV_INSTANTIATE_ENGINES(StatementReportDbTest);

} // namespace qv::test
