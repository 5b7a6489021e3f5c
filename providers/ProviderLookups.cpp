/*
 * Fetches the extra facts a provider document needs beyond its staged rows, and picks the UBL VAT
 * codes. The database lookups each run one statement with bound values, while the static helpers
 * check values already read and raise an Error with a text for the user where a required one is
 * missing or malformed. For the classifications, the category id found first is passed on to find
 * the type, and each id is then turned into its code.
 */
#include "providers/ProviderLookups.h"

#include "mydata/StagedDocumentRows.h"
#include "shell/core/Errors.h"
#include "shell/db/Database.h"

namespace qv {

namespace {

// COALESCE gives 0 when no prepayment matches, as SUM over no rows is null.
const QString kPrepaidSql = QStringLiteral(
    "SELECT COALESCE(SUM(cp.POSPmntAmount), 0) FROM V_CUST_POSPAYMENTS cp "
    "INNER JOIN InvCorrelatedInvoices c ON c.MARK = cp.MyData_invoiceMark "
    "WHERE cp.IsPrepayment = 1 AND cp.MyData_invoiceMark IS NOT NULL AND cp.MyData_invoiceUid IS NOT NULL "
    "AND cp.POSTempUid IS NOT NULL AND cp.CustID = ? AND c.InvID = ?");

// Although PosTrans is joined with LEFT JOIN, the test on TransactionId drops payments without a
// matching transaction. Only the POSProviders row is truly optional, so nspCode can be null.
const QString kXtraPosFieldsSql = QStringLiteral(
    "SELECT pt.Signature, pp.nspCode, p.TransactionId, p.POSTerminalId, p.TipAmount FROM ProviderTrans pt "
    "LEFT JOIN POSProviders pp ON pp.POSProviderId = pt.ProviderId "
    "LEFT JOIN PosTrans p ON p.POSTempUid = pt.POSTempUid AND p.Signature = pt.Signature "
    "WHERE pt.UniqueRequestID = ? AND pt.POSTempUid = ? AND p.TransactionId IS NOT NULL");

// Items before charges before taxes, each in the order of the document.
const QString kLinesSql = QStringLiteral(
    "SELECT * FROM V_INVOICELINES_PAROXOS WHERE InvID = ? ORDER BY Expences, Taxes, RowKind, InvLineID");

// Keeps "nothing found" (-1) apart from a real id of 0, which toInt() alone would merge.
int intOrMinusOne(const QVariant& v) { return v.isNull() ? -1 : v.toInt(); }

} // namespace

int TProviderLookups::GetCharsCategory(int invoiceTypeId, int mtrlAcnId)
{
    return intOrMinusOne(m_db.scalar(QStringLiteral("SELECT fnGetmyDataCharsCategory(?, ?)"), {invoiceTypeId, mtrlAcnId}));
}

QString TProviderLookups::GetCharsCategoryCode(int categoryId)
{
    return m_db
        .scalar(QStringLiteral("SELECT MyData_CharsCategoryCode FROM AADE_CharsCategory WHERE MyData_CharsCategoryID = ?"),
                {categoryId})
        .toString();
}

int TProviderLookups::GetCharsType(int categoryId, int invoiceTypeId, int custAcnId, int mtrlSpecialType, int mtrlAcnId)
{
    return intOrMinusOne(m_db.scalar(QStringLiteral("SELECT fnGetmyDataCharsType(?, ?, ?, ?, ?)"),
                                     {categoryId, invoiceTypeId, custAcnId, mtrlSpecialType, mtrlAcnId}));
}

QString TProviderLookups::GetCharsTypeCode(int typeId)
{
    return m_db
        .scalar(QStringLiteral("SELECT MyData_CharsTypeCode FROM AADE_CharsType WHERE MyData_CharsTypeID = ?"), {typeId})
        .toString();
}

double TProviderLookups::GetPOSCorrelatedAmount(int invId, const QVariant& custId)
{
    // The customer comes before the document here, the reverse of the parameters, because the
    // statement asks for CustID first.
    return m_db.scalar(kPrepaidSql, {custId, invId}).toDouble();
}

TCardTerminalData TProviderLookups::CardTerminalData(const QString& externalSystemId, const QString& posTempUid)
{
    const DbRow row = FirstRow(m_db.exec(kXtraPosFieldsSql, {externalSystemId, posTempUid}));
    // Filled by position: the order must match the members of TCardTerminalData, and the compiler
    // would not notice two swapped texts.
    return {row.text("Signature"), row.text("nspCode"), row.text("TransactionId"), row.text("POSTerminalId"),
            row.number("TipAmount")};
}

// Only a null CODE falls back to the customer's own branch. " 003 " gives 3, while "A1" or a blank
// code raises instead of silently naming another branch.
int TProviderLookups::CounterpartBranch(const TStagedDocumentRows& rows)
{
    if (rows.hasCustBranch && !rows.custBranch.isNull("CODE")) {
        const QString code = rows.custBranch.text("CODE").trimmed();
        bool ok = false;
        const int value = code.toInt(&ok);
        if (!ok)
            throw Error(BadCustomerBranchCode.arg(code));
        return value;
    }
    return rows.customer.integer("MyData_branchCode");
}

// Read as 64 bits because a MARK such as 400001234567890 does not fit an int.
qint64 TProviderLookups::CorrelatedMark(const QString& text)
{
    bool ok = false;
    const qint64 mark = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw Error(BadCorrelatedMark.arg(text));
    return mark;
}

QString TProviderLookups::PeppolUnit(const DbRow& line)
{
    // The message ends with the unit's name, so the user knows which measurement unit to complete.
    if (line.isNull("MeasurementUnitUbl"))
        throw Error(NoPeppolCode + line.text("Shortcut"));
    return line.text("MeasurementUnitUbl");
}

QString TProviderLookups::CpvCode(const DbRow& line)
{
    // Here the message names the item, where the CPV code is entered.
    if (line.isNull("CPVCode"))
        throw Error(NoCpvCode + line.text("MtrlDesc"));
    return line.text("CPVCode");
}

std::vector<DbRow> TProviderLookups::DocumentLines(int invId) { return AllRows(m_db.exec(kLinesSql, {invId})); }

// With a null invId the comparison matches no row, and the result is 0.
int TProviderLookups::StagedInvoiceTypeOf(const QVariant& invId)
{
    return m_db.scalar(QStringLiteral("SELECT MyData_DHinvoiceTypeID FROM MyData_DocHeader WHERE MyData_DHInvID = ?"), {invId})
        .toInt();
}

// Exemption and customer category must match as a pair: 8 with 1104 gives "G", but 8 with 1103
// gives "E", as does a missing exemption.
QString UblExemptCode(std::optional<int> exemption, int custAcnId)
{
    if (exemption == 8 && custAcnId == 1104)
        return QStringLiteral("G");
    if (exemption == 14 && custAcnId == 1103)
        return QStringLiteral("K");
    return QStringLiteral("E");
}

// The rules test different VAT categories, so at most one applies. lowVat 0 with category 1 gives
// "S"; lowVat 2, category 7, exemption 14 and customer category 1103 give "K"; category 7 without
// an exemption gives "".
QString UblItemVatCategory(int lowVat, int vatCategory, std::optional<int> exemption, int custAcnId)
{
    QString code;
    if ((lowVat == 0 || lowVat == 1) && vatCategory != 7 && vatCategory != 8)
        code = QStringLiteral("S");
    if ((lowVat == 0 || lowVat == 2) && vatCategory == 7 && exemption)
        code = UblExemptCode(exemption, custAcnId);
    if (!exemption && vatCategory == 8)
        code = QStringLiteral("Z");
    return code;
}

} // namespace qv
