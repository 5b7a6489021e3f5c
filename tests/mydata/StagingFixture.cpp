/*
 * Prepares a company database for the staging tests and gives them the means to add documents and
 * read back what was staged. SetUp adds customers, charges and items and adjusts the series; the
 * documents added later refer to these by number, so the numbers in both places must agree. A
 * document starts as a bare INVOICES row, then gets its other columns, lines and charges through
 * separate inserts and updates. The reading helpers return staged rows with lower-case column
 * names, which ExpectValue compares by the type of the expected value.
 */
#include "tests/mydata/StagingFixture.h"

namespace qv::test {

void StagingTest::SetUp()
{
    CompanyTest::SetUp();
    // A skip in the base's SetUp only returns from that method, so it has to be asked for here
    // before the database is used.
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
    // The type 9999 row was deleted just before, which leaves charge 3 the only one of that type.
    // The ExpType given here is repeated as the kind in the addCharge calls below, such as 4 for
    // charge 2.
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
    // The two dates differ, so a document of 15 January 2024 falls between them, while those of
    // March come after both.
    d.exec(QStringLiteral("UPDATE COMPANY SET MyData_StartDate = ?, MyData_StartDateDiak = ?"),
           {QDate(2024, 1, 1), QDate(2024, 2, 1)});
    // These settings apply to every document of a series. Among the documents of
    // addEachKindOfDocument each series changed here has just one: 7201 has 106, 7302 has 105,
    // 7303 has 103 and 7204 has 107.
    d.exec(QStringLiteral("UPDATE SERIES SET isDeliveryNote = 1, MyData_sendDoc = 1 WHERE SeriesID = 7201"));
    d.exec(QStringLiteral("UPDATE SERIES SET SpecialInvoiceType = 1 WHERE SeriesID = 7302"));
    d.exec(QStringLiteral("UPDATE SERIES SET MyData_CharsCategoryID = 1008 WHERE SeriesID = 7303"));
    d.exec(QStringLiteral("UPDATE SERIES SET MyData_specialInvoiceCategory = 5, MyData_vatPaymentSuspension = 1 "
                          "WHERE SeriesID = 7204"));
}

// Writes the header alone, with LowVat 0. Columns not named here keep their defaults until set()
// fills them.
void StagingTest::addDocument(int invId, int seriesId, int invNum, const QDate& date, int custId, int paymentId)
{
    db().exec(QStringLiteral("INSERT INTO INVOICES (InvID, SeriesID, InvNum, InvDate, CustID, PaymentID, LowVat) "
                             "VALUES (?, ?, ?, ?, ?, ?, 0)"),
              {invId, seriesId, invNum, date, custId, paymentId});
}

// The numbers are fixed, so call it once per database. Documents that others refer to come first:
// 101 before 103, 102 before 104, 50 before 109. Only 50 lies within the LastInvID of 60 given in
// SetUp.
void StagingTest::addEachKindOfDocument()
{
    // 101, invoice at 24 % and 13 % with a line and a document discount:
    //   2 x 10.00 less 10 % = 18.00, less the document's 10 % (1.80) = 16.20, VAT 3.89
    //   3 x 3.35 = 10.05, less 1.01 = 9.04, VAT 1.18
    //   a service of 100.00, less 10.00 = 90.00, VAT 21.60
    addDocument(101, 7202, 17, QDate(2024, 3, 10), 1, 2001);
    set(101, "DiscPerc", 10.0);
    set(101, "InvDispatchDate", QDate(2024, 3, 10));
    set(101, "InvDispatchTime", QDateTime(QDate(1899, 12, 30), QTime(9, 15)));
    set(101, "MyData_movePerpose", 1);
    // The last argument is a percentage, although it goes into LnDiscAmount: 2 x 10.00 = 20.00,
    // less 2.00, is the 18.00 passed as the amount.
    addLine(1001, 101, 4, 2, 10.00, 18.00, 3, 10.0);
    // This line tests rounding: 10 % of 10.05 is 1.005, which becomes 1.01, and 13 % of 9.04 is
    // 1.1752, which becomes 1.18.
    addLine(1002, 101, 3, 3, 3.35, 10.05, 2);
    addLine(1003, 101, 5, 1, 100.00, 100.00, 3);

    // 50, retail receipt, prices with VAT; a line of no value is kept.
    addDocument(50, 7102, 5, QDate(2024, 3, 10), 3, 1000);
    // The price includes VAT and the amount does not: 12.40 / 1.24 = 10.00.
    addLine(2001, 50, 4, 1, 12.40, 10.00, 3);
    addLine(2002, 50, 3, 2, 0, 0, 2);

    // 102, purchase title (3.2) of other income; 104 credits it.
    addDocument(102, 7202, 18, QDate(2024, 3, 10), 1, 2001);
    set(102, "MyData_invoiceTypeID", 12);
    addLine(3001, 102, 6, 1, 40.00, 40.00, 3);

    // 103, credit note (5.1) of 101 in a series that imposes category 1008.
    addDocument(103, 7303, 4, QDate(2024, 3, 10), 1, 2001);
    set(103, "MyData_invoiceTypeID", 13);
    set(103, "InvIDS", 101);
    // A credit note's lines carry positive amounts; the series and document type make it a credit.
    addLine(3101, 103, 4, 1, 10.00, 10.00, 3);

    // 104, credit note (5.1) of the title 102.
    addDocument(104, 7304, 2, QDate(2024, 3, 10), 1, 2001);
    set(104, "MyData_invoiceTypeID", 13);
    set(104, "InvIDS", 102);
    addLine(3201, 104, 6, 1, 40.00, 40.00, 3);

    // 105, credit note of the VAT-credit series with the credit item.
    addDocument(105, 7302, 3, QDate(2024, 3, 10), 1, 2001);
    // Item 7 has MtrlSpecialType 3 and the series SpecialInvoiceType 1, both from SetUp. No InvIDS
    // is set, so it names no credited document.
    addLine(3301, 105, 7, 1, 50.00, 50.00, 3);

    // 106, delivery note (9.3) with a transport charge of 5.00 at 24 %.
    addDocument(106, 7201, 3, QDate(2024, 3, 10), 1, 2001);
    set(106, "MyData_invoiceTypeID", 28);
    set(106, "Expences", 5.0);
    set(106, "ExpVatCat", 3);
    set(106, "ExpDesc", QStringLiteral("Μεταφορικά"));
    set(106, "TruckNo", QStringLiteral("ΝΑΒ1234"));
    set(106, "MyData_movePerpose", 1);
    set(106, "InvDispatchDate", QDate(2024, 3, 11));
    set(106, "ReverseDeliveryNotePurpose", 3);
    // The empty argument leaves the line discount null. In UTF-8 the 350 Greek letters take 700
    // bytes, so a limit in bytes and one in characters cut at different places.
    addLine(4001, 106, 4, 5, 10.00, 50.00, 3, {}, QString(350, QChar(u'Α')));
    addLine(4002, 106, 3, 2, 0, 0, 2);

    // 107, service invoice (2.1) with a 20 % withholding, a fee of 10.00 + 2.40 VAT,
    // the VAT-credit charge, stamp duty 3.60 and a deduction of 1.50.
    addDocument(107, 7204, 9, QDate(2024, 3, 10), 1, 2001);
    set(107, "InvDispatchDate", QDate(2024, 3, 10));
    set(107, "MyData_TransmissionFailure", 2);
    set(107, "MyData_TransFailureDate", QDate(2024, 3, 9));
    addLine(5001, 107, 5, 1, 100.00, 100.00, 3);
    // What is withheld or deducted is negative and what is added is positive. The withholding is
    // 20 % of the 100.00 line, and its VAT is null rather than 0.
    addCharge(1, 107, 1, -20.00, {}, 1);
    addCharge(2, 107, 2, 10.00, 2.40, 4);
    addCharge(3, 107, 3, 5.00, {}, 9999);
    // 3.6 % of the 100.00 line, the rate charge 4 has in SetUp.
    addCharge(4, 107, 4, 3.60, {}, 3);
    addCharge(5, 107, 5, -1.50, {}, 0);

    // 108, intra-community sale (1.2) without VAT; the customer's exemption reason.
    addDocument(108, 7205, 6, QDate(2024, 3, 10), 4, 2001);
    addLine(6001, 108, 1, 4, 25.00, 100.00, 0);

    // 109, accommodation-tax receipt (8.2) of the retail receipt 50, with the fee
    // item, the tax of 4.50 and the VAT-credit charge.
    addDocument(109, 7107, 2, QDate(2024, 3, 10), 3, 1000);
    set(109, "AcmdnTaxPrevInvID", 50);
    set(109, "MyData_DHcorrelatedInvoices", QStringLiteral("400005555"));
    set(109, "InvDispatchDate", QDate(2024, 3, 10));
    // The line has no value itself; item 8 points to charge 6, whose rate of 1.5 times the
    // quantity 3 gives the 4.50 below.
    addLine(7001, 109, 8, 3, 0, 0, 0);
    // Charge lines are numbered from 1 again, as in 107, so ExpAnalLineID tells rows apart only
    // together with the document.
    addCharge(1, 109, 6, 4.50, {}, 2);
    addCharge(2, 109, 3, 1.00, {}, 9999);
}

// A column name can't be a bound value, so it is checked and put into the text. A document number
// that doesn't exist updates no row and raises no error.
void StagingTest::set(int invId, const char* column, const QVariant& value)
{
    db().exec(QStringLiteral("UPDATE INVOICES SET %1 = ? WHERE InvID = ?").arg(CheckedIdentifier(QLatin1String(column))),
              {value, invId});
}

// Nothing is worked out from quantity and price: the caller gives the amount, already less the
// line's discount.
void StagingTest::addLine(int lineId, int invId, int mtrlId, double qty, double price, double amount, int vatCat,
                          const QVariant& lineDiscount, const QVariant& description)
{
    db().exec(QStringLiteral("INSERT INTO INVLINES (InvLineID, InvID, MtrlID, Qty, Price, Amount, VatCat, LnDiscAmount, MtrlDesc) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              {lineId, invId, mtrlId, qty, price, amount, vatCat, lineDiscount, description});
}

// The kind is stored as given, not looked up from expId, so the caller must keep the two in step.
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
        // PostgreSQL folds unquoted names to lower case and SQLite keeps them as declared;
        // lower-casing lets a test use one key for both. If a query returns two columns of the
        // same name, the later one stays.
        for (int i = 0; i < rec.count(); ++i)
            r.insert(rec.fieldName(i).toLower(), q.value(i));
        result.push_back(r);
    }
    return result;
}

// A document without a header gives an empty map. With several headers it returns whichever comes
// first, so duplicates need count().
QVariantMap StagingTest::header(int invId)
{
    const auto rows = rowsOf(QStringLiteral("SELECT * FROM MyData_DocHeader WHERE MyData_DHInvID = ?"), {invId});
    return rows.empty() ? QVariantMap() : rows.front();
}

// An empty result converts to 0, which tests can take as not staged.
int StagingTest::headerId(int invId)
{
    return db().scalar(QStringLiteral("SELECT MyData_DHID FROM MyData_DocHeader WHERE MyData_DHInvID = ?"), {invId}).toInt();
}

// Only the table name is checked; the condition is joined on as written, with its values bound to
// the question marks in order.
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

// The expected value's type picks the comparison: pass 24.0 rather than 24 to get the tolerance.
void ExpectValue(const QVariant& actual, const QVariant& expected, const std::string& what)
{
    if (expected.isNull()) {
        EXPECT_TRUE(actual.isNull()) << what << " gave " << actual.toString().toStdString();
        return;
    }
    // A fatal failure leaves only this function; the calling test goes on.
    ASSERT_FALSE(actual.isNull()) << what;
    if (expected.typeId() == QMetaType::Double) {
        // The tolerance of 0.001 absorbs floating-point noise but still shows a difference of one
        // cent.
        EXPECT_NEAR(actual.toDouble(), expected.toDouble(), 0.001) << what;
    } else if (expected.typeId() == QMetaType::QDate) {
        // A date may arrive as text, as SQLite stores it; its first ten characters are the day.
        // The time is ignored either way.
        const QDate day = actual.typeId() == QMetaType::QString ? QDate::fromString(actual.toString().left(10), Qt::ISODate)
                                                                : actual.toDateTime().date();
        EXPECT_EQ(day, expected.toDate()) << what;
    } else {
        EXPECT_EQ(actual.toString(), expected.toString()) << what;
    }
}

} // namespace qv::test
