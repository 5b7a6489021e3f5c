#include "tests/mydata/StagingFixture.h"

namespace qv::test {

void StagingTest::SetUp()
{
    CompanyTest::SetUp();
    if (IsSkipped())
        return;
    home = std::make_unique<TestHome>();
    prompt = std::make_unique<RecordingUserPrompt>();
    clock = std::make_unique<FakeClock>(QDateTime(QDate(2024, 3, 10), QTime(12, 30)));

    Database& d = db();
    // 3: retail customer without VAT number, exempt under article 2 and 3;
    // 4: customer of another EU country, exempt under article 28.
    d.exec(QStringLiteral("INSERT INTO CUSTOMERS (CustID, CustName, VatNum, LowVat, CustAcnID, MyData_vatExemptionCategory) "
                          "VALUES (3, 'Πελάτης χωρίς ΑΦΜ', NULL, 0, 1901, 1), (4, 'Πελάτης ΕΕ', 'DE123456789', 0, 1103, 14)"));
    // The company's charges, its own credit-VAT charge (3) in place of the schema's.
    d.exec(QStringLiteral("DELETE FROM EXPENSES WHERE ExpType = 9999"));
    d.exec(QStringLiteral(
        "INSERT INTO EXPENSES (ExpID, ExpName, MyData_ExpType, MyData_ExpCatId, ExpVatCat, ExpVal, ExpCalcMethod, ExpType, "
        "ExpIsActive) VALUES "
        "(2, 'Λοιπά τέλη', 2, 44, 3, 0, 0, 4, 1), "
        "(3, 'ΠΙΣΤΩΤΙΚΟ ΦΠΑ', NULL, NULL, 0, 0, 0, 9999, 1), "
        "(4, 'Χαρτόσημο 3,6%', 4, 41, 0, 3.6, 2, 3, 1), "
        "(5, 'Κράτηση', 5, NULL, 0, 0, 0, 0, 1), "
        "(6, 'Φόρος Διαμονής', 3, 31, 0, 1.5, 0, 2, 1)"));
    // 6: other income; 7: the VAT-discount credit item; 8: the accommodation-tax fee item.
    d.exec(QStringLiteral(
        "INSERT INTO MTRLS (MtrlID, MtrlCode, MtrlDesc, Kind, VatCat, Price, MtrunitID, MtrType, IsActive, MtrlAcnID, "
        "MtrlSpecialType, ExpID) VALUES "
        "(6, '000006', 'ΛΟΙΠΑ ΕΣΟΔΑ', 2, 3, 0, 1, 0, 1, 901, 0, NULL), "
        "(7, '000007', 'ΠΙΣΤΩΤΙΚΟ ΕΚΠΤΩΣΗΣ ΦΠΑ', 2, 3, 0, 1, 0, 1, 995, 3, NULL), "
        "(8, '000008', 'ΦΟΡΟΣ ΔΙΑΜΟΝΗΣ', 2, 0, 0, 1, 1, 1, 901, 0, 6)"));
    d.exec(QStringLiteral("UPDATE MTRLS SET MyData_discountOption = 1 WHERE MtrlID = 5"));
    // Documents up to 60 keep the old myDATA series code.
    d.exec(QStringLiteral("UPDATE NewMyDataSeries SET LastInvID = 60"));
    d.exec(QStringLiteral("UPDATE COMPANY SET MyData_StartDate = ?, MyData_StartDateDiak = ?"),
           {QDate(2024, 1, 1), QDate(2024, 2, 1)});
    d.exec(QStringLiteral("UPDATE SERIES SET isDeliveryNote = 1, MyData_sendDoc = 1 WHERE SeriesID = 7201"));
    d.exec(QStringLiteral("UPDATE SERIES SET SpecialInvoiceType = 1 WHERE SeriesID = 7302"));
    d.exec(QStringLiteral("UPDATE SERIES SET MyData_CharsCategoryID = 1008 WHERE SeriesID = 7303"));
    d.exec(QStringLiteral("UPDATE SERIES SET MyData_specialInvoiceCategory = 5, MyData_vatPaymentSuspension = 1 "
                          "WHERE SeriesID = 7204"));
}

void StagingTest::addDocument(int invId, int seriesId, int invNum, const QDate& date, int custId, int paymentId)
{
    db().exec(QStringLiteral("INSERT INTO INVOICES (InvID, SeriesID, InvNum, InvDate, CustID, PaymentID, LowVat) "
                             "VALUES (?, ?, ?, ?, ?, ?, 0)"),
              {invId, seriesId, invNum, date, custId, paymentId});
}

void StagingTest::set(int invId, const char* column, const QVariant& value)
{
    db().exec(QStringLiteral("UPDATE INVOICES SET %1 = ? WHERE InvID = ?").arg(CheckedIdentifier(QLatin1String(column))),
              {value, invId});
}

void StagingTest::addLine(int lineId, int invId, int mtrlId, double qty, double price, double amount, int vatCat,
                          const QVariant& lineDiscount, const QVariant& description)
{
    db().exec(QStringLiteral("INSERT INTO INVLINES (InvLineID, InvID, MtrlID, Qty, Price, Amount, VatCat, LnDiscAmount, MtrlDesc) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              {lineId, invId, mtrlId, qty, price, amount, vatCat, lineDiscount, description});
}

void StagingTest::addCharge(int lineId, int invId, int expId, double value, const QVariant& vat, int kind)
{
    db().exec(QStringLiteral("INSERT INTO EXPENSESANAL (ExpAnalLineID, InvId, ExpID, ExpVal, ExpVatVal, ExpType) "
                             "VALUES (?, ?, ?, ?, ?, ?)"),
              {lineId, invId, expId, value, vat, kind});
}

std::vector<QVariantMap> StagingTest::rowsOf(const QString& sql, const QVariantList& values)
{
    std::vector<QVariantMap> result;
    QSqlQuery q = db().exec(sql, values);
    while (q.next()) {
        const QSqlRecord rec = q.record();
        QVariantMap r;
        for (int i = 0; i < rec.count(); ++i)
            r.insert(rec.fieldName(i).toLower(), q.value(i));
        result.push_back(r);
    }
    return result;
}

QVariantMap StagingTest::header(int invId)
{
    const auto rows = rowsOf(QStringLiteral("SELECT * FROM MyData_DocHeader WHERE MyData_DHInvID = ?"), {invId});
    return rows.empty() ? QVariantMap() : rows.front();
}

int StagingTest::headerId(int invId)
{
    return db().scalar(QStringLiteral("SELECT MyData_DHID FROM MyData_DocHeader WHERE MyData_DHInvID = ?"), {invId}).toInt();
}

int StagingTest::count(const QString& table, const QString& where, const QVariantList& values)
{
    return db()
        .scalar(QStringLiteral("SELECT COUNT(*) FROM ") + CheckedIdentifier(table)
                    + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
                values)
        .toInt();
}

int StagingTest::stagedRows()
{
    return count(QStringLiteral("MyData_DocHeader")) + count(QStringLiteral("MyData_DocLines"))
           + count(QStringLiteral("MyData_DocClass")) + count(QStringLiteral("MyData_DocExpLines"));
}

void ExpectValue(const QVariant& actual, const QVariant& expected, const std::string& what)
{
    if (expected.isNull()) {
        EXPECT_TRUE(actual.isNull()) << what << " gave " << actual.toString().toStdString();
        return;
    }
    ASSERT_FALSE(actual.isNull()) << what;
    if (expected.typeId() == QMetaType::Double) {
        EXPECT_NEAR(actual.toDouble(), expected.toDouble(), 0.001) << what;
    } else if (expected.typeId() == QMetaType::QDate) {
        const QDate day = actual.typeId() == QMetaType::QString ? QDate::fromString(actual.toString().left(10), Qt::ISODate)
                                                                : actual.toDateTime().date();
        EXPECT_EQ(day, expected.toDate()) << what;
    } else {
        EXPECT_EQ(actual.toString(), expected.toString()) << what;
    }
}

} // namespace qv::test
