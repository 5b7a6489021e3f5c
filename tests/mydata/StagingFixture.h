#pragma once

#include "shell/db/Database.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"

#include <QDate>
#include <QSqlQuery>
#include <QSqlRecord>
#include <memory>
#include <utility>
#include <vector>

namespace qv::test {

// A NULL column, as the staged rows hold it.
inline const QVariant none;

// The upgraded company database with what the staging cases share: a few more
// customers, items and charges, the myDATA start dates, and a clock at the day
// the documents are issued.
class StagingTest : public CompanyTest {
protected:
    void SetUp() override;

    // A document with what V_INVOICES needs; columns are added with set().
    void addDocument(int invId, int seriesId, int invNum, const QDate& date, int custId, int paymentId);
    void set(int invId, const char* column, const QVariant& value);
    void addLine(int lineId, int invId, int mtrlId, double qty, double price, double amount, int vatCat,
                 const QVariant& lineDiscount = {}, const QVariant& description = {});
    void addCharge(int lineId, int invId, int expId, double value, const QVariant& vat, int kind);

    // One document of each kind the staging tells apart (101 to 109 and 50):
    // several VAT rates with line and document discounts, a retail receipt, a
    // purchase title and two credit notes (one of the title), a VAT-credit
    // credit note, a delivery note with transport, a service invoice with
    // every kind of charge, an exempt intra-community sale and an
    // accommodation-tax receipt.
    void addEachKindOfDocument();

    // The header of a document as column (lower case) -> value; empty when none.
    QVariantMap header(int invId);
    int headerId(int invId);
    std::vector<QVariantMap> rowsOf(const QString& sql, const QVariantList& values);
    int count(const QString& table, const QString& where = {}, const QVariantList& values = {});
    int stagedRows(); // rows in all four staging tables

    std::unique_ptr<TestHome> home;
    std::unique_ptr<RecordingUserPrompt> prompt;
    std::unique_ptr<FakeClock> clock;
};

// Compares a database answer with an expected value: a null QVariant expects
// NULL, a double is compared to the cent, a QDate with the day of the answer.
void ExpectValue(const QVariant& actual, const QVariant& expected, const std::string& what);

} // namespace qv::test
