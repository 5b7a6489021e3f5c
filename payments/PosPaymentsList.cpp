/*
 * Feeds the card-payments window: the list's columns, order and totals, the filters of its search
 * dialog, the count of a day's receipts still to be transmitted, and the deletion of one receipt.
 * The list and the filters only describe SQL, while the lookup, the count and the deletion go to
 * the database themselves. Deletion applies PosPaymentDeleteRefusal to the row read again under a
 * lock, so the rule judges the stored state and not what the list last showed.
 */
#include "payments/PosPaymentsList.h"

#include "shell/core/Errors.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"
#include "shell/db/Transaction.h"

namespace qv {

namespace {
// Paid at the terminal (request id and temporary uid) and not transmitted.
const QString UnsentCondition = QStringLiteral(
    "ExternalSystemId IS NOT NULL AND POSTempUid IS NOT NULL AND MyData_invoiceMark IS NULL AND MyData_invoiceUid IS NULL");
} // namespace

ListSpec PosPaymentsListSpec()
{
    using K = ListColumn::Kind;
    ListSpec spec;
    spec.from = QStringLiteral("V_CUST_POSPAYMENTS");
    // The hidden columns are not drawn but stay readable by field name, which the key, the alert
    // flag and the deletion marks of a row depend on. The customer column is an expression: a name
    // "Alfa" with the address "Main 3" shows as "Alfa (Main 3)", and a null or empty address
    // leaves the name alone.
    spec.columns = {
        ListColumn(QStringLiteral("POSPmntDate"), QStringLiteral("Ημερομηνία"), K::DateTime),
        ListColumn(QStringLiteral("POSPmntNum"), QStringLiteral("Αριθμός"), K::Integer),
        ListColumn(QStringLiteral("POSSeriesName"), QStringLiteral("Σειρά")),
        ListColumn(PosPaymentsField::CustName, QStringLiteral("Πελάτης"))
            .from(QStringLiteral("CASE WHEN COALESCE(Address, '') = '' THEN CustName "
                                 "ELSE CustName || ' (' || Address || ')' END")),
        ListColumn(PosPaymentsField::Amount, QStringLiteral("Αξία"), K::Number).withDecimals(2),
        ListColumn(QStringLiteral("MyData_invoiceMark"), QStringLiteral("M.A.R.K."), K::Integer),
        ListColumn(PosPaymentsField::Id, QStringLiteral("POSPmntID"), K::Integer).hidden(),
        ListColumn(QStringLiteral("CustID"), QStringLiteral("CustID"), K::Integer).hidden(),
        ListColumn(QStringLiteral("IsPrepayment"), QStringLiteral("IsPrepayment"), K::YesNo).hidden(),
        ListColumn(QStringLiteral("MyData_invoiceUid"), QStringLiteral("MyData_invoiceUid")).hidden(),
        ListColumn(QStringLiteral("ExternalSystemId"), QStringLiteral("ExternalSystemId")).hidden(),
        ListColumn(QStringLiteral("POSTempUid"), QStringLiteral("POSTempUid")).hidden(),
        ListColumn(PosPaymentsField::Unsent, QStringLiteral("Unsent"), K::YesNo)
            .from(QStringLiteral("CASE WHEN ") + UnsentCondition + QStringLiteral(" THEN 1 ELSE 0 END"))
            .hidden(),
    };
    spec.keyFields = {PosPaymentsField::Id};
    spec.nameField = PosPaymentsField::CustName;
    spec.defaultOrder = QStringLiteral("POSPmntDate");
    spec.defaultDescending = true; // then the receipt, ascending
    spec.alertField = PosPaymentsField::Unsent;
    spec.totals = {PosPaymentsField::Amount};
    return spec;
}

// A customer id of 0 or less adds no condition. The series is tested for presence and not for its
// value, so a chosen series 0 would still filter.
SqlFilter PosPaymentSearchFilter(const TPosPaymentSearch& search)
{
    SqlFilter f = DayRangeFilter(QStringLiteral("POSPmntDate"), search.period);
    if (search.custId > 0)
        f.add(QStringLiteral("CustID = ?"), {search.custId});
    if (search.seriesId)
        f.add(QStringLiteral("POSSeriesID = ?"), {*search.seriesId});
    return f;
}

SqlFilter PosPaymentsOfWeek(const QDate& today)
{
    return DayRangeFilter(QStringLiteral("POSPmntDate"), LedgerPeriodRange(LedgerPeriod::ThisWeek, today));
}

QList<LookupItem> ActivePosSeries(Database& db)
{
    return ReadLookup(db, QStringLiteral("SELECT POSSeriesID, CAST(POSSeriesID AS VARCHAR(6)) || ' - ' || POSSeriesName "
                                         "AS DropDownList FROM POSSeries WHERE IsActive = 1 ORDER BY POSSeriesID"));
}

// Half-open range: for 5 March it runs from 5 March 00:00 up to, but without, 6 March 00:00, so a
// receipt of 23:59:59.999 is counted. The condition is stricter than the list's Unsent flag, as
// the authentication code and the QR address must be null too.
int PosUnsentCount(Database& db, const QDate& day)
{
    return db
        .scalar(QStringLiteral("SELECT COUNT(*) AS CntNotSend FROM POSPAYMENTS WHERE ExternalSystemId IS NOT NULL "
                               "AND POSTempUid IS NOT NULL AND MyData_invoiceUid IS NULL AND MyData_invoiceMark IS NULL "
                               "AND MyData_authenticationCode IS NULL AND MyData_qrCodeUrl IS NULL "
                               "AND POSPmntDate >= ? AND POSPmntDate < ?"),
                {QDateTime(day, QTime(0, 0)), QDateTime(day.addDays(1), QTime(0, 0))})
        .toInt();
}

// A receipt with a request id but no temporary uid was not paid at the terminal, so it gets no
// refusal: marks {0, "", "X1", ""} return an empty text.
QString PosPaymentDeleteRefusal(const TPosPaymentMarks& m)
{
    if (m.mark != 0 && !m.uid.isEmpty())
        return PosPaymentTexts::Transmitted;
    if (!m.externalSystemId.isEmpty() && !m.tempUid.isEmpty() && m.mark == 0 && m.uid.isEmpty())
        return PosPaymentTexts::PaidNotTransmitted;
    return {};
}

bool CanDeletePOSPayment(const TPosPaymentMarks& marks) { return PosPaymentDeleteRefusal(marks).isEmpty(); }

bool DeletePOSPaymentWithValidation(Database& db, int posPmntId)
{
    Transaction tx(db);
    // The receipt as stored now, held until the end: another workstation may
    // have paid or sent it since the list was read.
    const DbRow row = FirstRow(db.exec(QStringLiteral("SELECT CustID, MyData_invoiceMark, MyData_invoiceUid, "
                                                      "ExternalSystemId, POSTempUid FROM POSPAYMENTS WHERE POSPmntID = ?")
                                           + db.dialect().forUpdate(),
                                       {posPmntId}));
    if (!row.found())
        return false;
    // A null MARK becomes 0, the value the rule reads as none.
    const QString refusal = PosPaymentDeleteRefusal(
        {row.as<std::optional<qint64>>("MyData_invoiceMark").value_or(0), row.text("MyData_invoiceUid"),
         row.text("ExternalSystemId"), row.text("POSTempUid")});
    if (!refusal.isEmpty())
        throw Error(refusal);
    // The correlated rows go first, as they refer to the receipt by its key.
    db.exec(QStringLiteral("DELETE FROM POSCorrelatedInvoices WHERE POSPmntID = ?"), {posPmntId});
    // The statement repeats part of the rule in its own conditions. When it removes no row the
    // error below leaves before the commit, so the correlations deleted above are not lost.
    const int deleted = db.exec(QStringLiteral("DELETE FROM POSPAYMENTS WHERE POSPmntID = ? AND CustID = ? "
                                               "AND POSTempUid IS NULL AND MyData_invoiceUid IS NULL"),
                                {posPmntId, row.integer("CustID")})
                            .numRowsAffected();
    // A receipt that stays keeps its correlations.
    if (deleted == 0)
        throw Error(PosPaymentTexts::PaidNotTransmitted);
    tx.commit();
    return true;
}

} // namespace qv
