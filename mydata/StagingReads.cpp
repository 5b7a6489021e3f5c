/*
 * Builds the SQL texts of the two reads and the list of values they bind. A list of document ids
 * is first padded to one of three lengths, and the texts for that length are made once and reused,
 * so texts and values have to come from the same BatchKeys. The text of the rows is a chain of
 * WITH queries followed by a UNION ALL of five parts, and each part holds its own copy of the key
 * list. The values therefore repeat the keys in the order in which the parts appear in the text.
 * Rows are later read by position, which makes the order of the columns a contract with the
 * reader.
 */
#include "mydata/StagingReads.h"

#include "shell/db/Dialect.h"
#include "shell/db/SchemaFunctions.h"

#include <map>
#include <utility>

namespace qv::staging {

namespace {

// The documents of a batch with the document type's code, whether each is
// staged already (and with which type), and the same of the document each
// one names (InvIDS: the one it cancels or credits).
const QString kDocumentsSql = QStringLiteral(
    "SELECT d.InvID, d.MyData_invoiceTypeID, d.SrSaleMv, d.GsisSeriesCode, d.InvIDS, d.MyData_TransmissionFailure, "
    "d.MyData_TransFailureDate, d.CustID, d.VatNum, d.MyData_branchCode, d.SeriesSr, d.InvNum, d.InvDate, "
    "d.MyData_vatPaymentSuspension, d.MyData_selfPricing, d.MyData_paymentMethodType, d.Expences, "
    "d.MyData_DHcorrelatedInvoices, d.InvCode, d.InvDispatchDate, d.InvDispatchTime, d.TruckNo, d.MyData_movePerpose, "
    "d.MyData_specialInvoiceCategory, d.ReverseDeliveryNote, d.ReverseDeliveryNotePurpose, d.isDeliveryNote, "
    "d.SpecialCharsCategoryID, d.CustAcnID, d.MyData_vatExemptionCategory, t.MyData_invoiceTypeType, "
    "h.MyData_DHID AS StagedHeader, h.MyData_DHinvoiceTypeID AS StagedType, "
    "r.MyData_DHID AS NamedHeader, r.MyData_DHinvoiceTypeID AS NamedType "
    "FROM V_INVOICES d LEFT JOIN AADE_InvoiceTypes t ON t.MyData_invoiceTypeID = d.MyData_invoiceTypeID "
    "LEFT JOIN MyData_DocHeader h ON h.MyData_DHInvID = d.InvID "
    "LEFT JOIN MyData_DocHeader r ON r.MyData_DHInvID = d.InvIDS WHERE d.InvID IN %1");

} // namespace

// The length is the smallest of 1, 16 and kBatchDocuments that holds the ids: 3 ids give 16 marks,
// bound to the 3 ids and 13 NULLs. An empty list still gets one mark with a NULL, since an empty
// pair of brackets is not valid SQL everywhere, and the reads then return no rows. The caller
// passes at most kBatchDocuments ids, because beyond that there would be more values than marks.
BatchKeys batchKeys(const QList<int>& invIds)
{
    qsizetype length = kBatchDocuments;
    for (const qsizetype step : {qsizetype(1), qsizetype(16)})
        if (invIds.size() <= step) {
            // The steps are tried in ascending order, so the first that fits is the shortest.
            length = step;
            break;
        }
    BatchKeys keys;
    keys.values.reserve(length);
    for (int id : invIds)
        keys.values << id;
    // A NULL in an IN list never makes the condition true, so the padding selects no document and
    // the result is that of the real ids alone.
    while (keys.values.size() < length)
        keys.values << QVariant();
    keys.marks = QStringLiteral("(") + QStringList(length, QStringLiteral("?")).join(QStringLiteral(", "))
                 + QStringLiteral(")");
    return keys;
}

// The names serve twice: joined, they are the select list of the analysis part, and their number
// is the number of NULLs the other parts put in the same places. The reader takes the values by
// position from the first name on, so a column added, removed or moved here needs the same change
// there.
const QStringList& analysisColumns()
{
    static const QStringList columns = {
        QStringLiteral("InvLineID"), QStringLiteral("RowKind"), QStringLiteral("Amount"), QStringLiteral("PayAmount"),
        QStringLiteral("Expences"), QStringLiteral("Taxes"), QStringLiteral("VatAmount"), QStringLiteral("ExpVatAmount"),
        QStringLiteral("ExpVatCat"), QStringLiteral("fAmount"), QStringLiteral("NetAmount"), QStringLiteral("TotQty"),
        QStringLiteral("VatPerc"), QStringLiteral("LowVat"), QStringLiteral("SpecialInvoiceType"),
        QStringLiteral("MyData_VatId"), QStringLiteral("MtrlAcnID"), QStringLiteral("MtrlSpecialType"),
        QStringLiteral("MtrlCode"), QStringLiteral("MtrlDesc"), QStringLiteral("ExpDesc"),
        QStringLiteral("MyData_measurementUnit"), QStringLiteral("MyData_discountOption")};
    return columns;
}

// Returns only the WITH chain, ending at the query named analysed; the caller appends the SELECT
// that reads it. In kept each document is crossed with three row kinds: 1 its item lines, 2 its
// charge rows, with their value in Taxes, and 3 its own charge, with key 0 and only when Expences
// is not zero. Then priced adds the VAT rate, and categories asks VatMyData once per distinct
// combination of rate, day and flags instead of once per row. The join back uses IS NOT DISTINCT
// FROM so that rows with a NULL rate or day still find their category.
QString analysisSql(const Dialect& dialect)
{
    // The document discount comes off each net first. With RetailVatMode 1 and a rate, VAT is what
    // remains of the gross: 124.00 gross, 100.00 net and a 10% document discount give 124.00 -
    // 12.40 - 90.00 = 21.60. Otherwise it is the rate applied to Amount. The first argument puts
    // %1 back in place of itself, which leaves the key list open for batchReads to fill.
    return QStringLiteral(
               "WITH kept AS (SELECT i.InvID, "
               "CASE k.RowKind WHEN 1 THEN l.InvLineID WHEN 2 THEN ea.ExpAnalLineID ELSE 0 END AS InvLineID, k.RowKind, "
               "CASE k.RowKind WHEN 1 THEN l.VatCat WHEN 2 THEN e.ExpVatCat ELSE i.ExpVatCat END AS VatCat, "
               "CASE WHEN k.RowKind = 1 THEN m.MtrlAcnID ELSE -1 END AS MtrlAcnID, "
               "CASE WHEN k.RowKind = 1 THEN COALESCE(m.MtrlSpecialType, 0) ELSE 0 END AS MtrlSpecialType, "
               "CASE WHEN k.RowKind = 1 THEN l.Qty ELSE 0.0 END AS TotQty, "
               "CASE WHEN k.RowKind = 1 THEN qv_round(l.Qty * l.Price, -2) ELSE 0 END AS fAmount, "
               "CASE WHEN k.RowKind = 1 THEN l.Amount ELSE 0.0 END AS NetAmount, "
               "CASE WHEN k.RowKind = 3 THEN i.Expences ELSE 0 END AS Expences, "
               "CASE WHEN k.RowKind = 1 THEN COALESCE(qv_round(qv_round(l.Qty * l.Price, -2) * l.LnDiscAmount / 100, -2), 0) "
               "ELSE 0 END AS discvalue, "
               "CASE WHEN k.RowKind = 2 THEN ea.ExpVal ELSE 0 END AS Taxes, "
               "CASE WHEN k.RowKind = 1 THEN m.MtrlCode END AS MtrlCode, COALESCE(l.MtrlDesc, m.MtrlDesc) AS MtrlDesc, "
               "CASE WHEN k.RowKind = 1 THEN un.MyData_measurementUnit END AS MyData_measurementUnit, "
               "CASE WHEN k.RowKind = 1 THEN m.MyData_discountOption END AS MyData_discountOption, "
               "i.LowVat, i.InvDate, s.RetailVatMode, COALESCE(i.DiscPerc, 0) AS DiscPerc, i.ExpVatCat AS DocExpVatCat, "
               "i.ExpDesc, COALESCE(s.SpecialInvoiceType, 0) AS SpecialInvoiceType "
               "FROM INVOICES i JOIN CUSTOMERS c ON c.CustID = i.CustID JOIN SERIES s ON s.SeriesID = i.SeriesID "
               "JOIN PAYMENT p ON p.PaymentID = i.PaymentID "
               "CROSS JOIN (SELECT 1 AS RowKind UNION ALL SELECT 2 UNION ALL SELECT 3) k "
               "LEFT JOIN INVLINES l ON k.RowKind = 1 AND l.InvID = i.InvID "
               "LEFT JOIN MTRLS m ON m.MtrlID = l.MtrlID LEFT JOIN MTRUNITS un ON un.MtrunitID = m.MtrunitID "
               "LEFT JOIN EXPENSESANAL ea ON k.RowKind = 2 AND ea.InvId = i.InvID "
               "LEFT JOIN EXPENSES e ON e.ExpID = ea.ExpID "
               "WHERE i.InvID IN %1 AND ((k.RowKind = 1 AND m.MtrlID IS NOT NULL) OR (k.RowKind = 2 AND e.ExpID IS NOT NULL) "
               "OR (k.RowKind = 3 AND i.Expences <> 0))), "
               "rates AS (%2), "
               "priced AS (SELECT kept.InvID, kept.InvLineID, kept.RowKind, kept.MtrlAcnID, kept.MtrlSpecialType, "
               "kept.TotQty, kept.fAmount, kept.NetAmount, kept.Expences, kept.discvalue, kept.Taxes, kept.MtrlCode, "
               "kept.MtrlDesc, kept.MyData_measurementUnit, kept.MyData_discountOption, kept.LowVat, kept.RetailVatMode, "
               "kept.DiscPerc, kept.DocExpVatCat, kept.ExpDesc, kept.SpecialInvoiceType, "
               "CASE WHEN kept.VatCat = 4 THEN 0 ELSE 1 END AS IsVAT, %3 AS VatPerc, "
               "%4 AS VatDay, CASE WHEN kept.LowVat = 1 THEN 1 ELSE 0 END AS VatLow FROM kept %5), "
               "categories AS (SELECT IsVAT, VatPerc, VatDay, VatLow, VatMyData(IsVAT, VatPerc, VatDay, VatLow) AS VatId "
               "FROM (SELECT DISTINCT IsVAT, VatPerc, VatDay, VatLow FROM priced) u), "
               "analysed AS (SELECT v.InvID, v.InvLineID, v.RowKind, v.Amount, v.PayAmount, v.Expences, v.Taxes, "
               "v.VatAmount, v.ExpVatAmount, CASE WHEN v.ExpVatAmount > 0 THEN v.DocExpVatCat ELSE 0 END AS ExpVatCat, "
               "v.fAmount, v.NetAmount, v.TotQty, v.VatPerc, v.LowVat, v.SpecialInvoiceType, v.MyData_VatId, v.MtrlAcnID, "
               "v.MtrlSpecialType, v.MtrlCode, v.MtrlDesc, v.ExpDesc, v.MyData_measurementUnit, v.MyData_discountOption "
               "FROM (SELECT d.InvID, d.InvLineID, d.RowKind, d.MtrlAcnID, d.MtrlSpecialType, d.TotQty, d.fAmount, "
               "d.NetAmount, d.Amount, d.Expences, d.Taxes, d.LowVat, d.VatPerc, d.MtrlCode, d.MtrlDesc, "
               "d.MyData_measurementUnit, d.MyData_discountOption, d.DocExpVatCat, d.ExpDesc, d.SpecialInvoiceType, "
               "d.MyData_VatId, CASE WHEN d.RetailVatMode = 1 AND d.VatPerc <> 0 "
               "THEN qv_round(d.fAmount - qv_round((d.fAmount - d.discvalue) * d.DiscPerc / 100, -2) - d.NetAmount - d.discvalue, -2) "
               "ELSE qv_round(d.Amount * d.VatPerc / 100, -2) END AS VatAmount, "
               "qv_round(d.Expences * d.VatPerc / 100, -2) AS ExpVatAmount, d.Amount + d.Expences AS PayAmount "
               "FROM (SELECT r.InvID, r.InvLineID, r.RowKind, r.MtrlAcnID, r.MtrlSpecialType, r.TotQty, r.fAmount, "
               "r.NetAmount - qv_round(r.NetAmount * r.DiscPerc / 100, -2) AS NetAmount, "
               "CASE WHEN r.RowKind = 1 THEN r.NetAmount - qv_round(r.NetAmount * r.DiscPerc / 100, -2) ELSE 0 END AS Amount, "
               "r.Expences, r.discvalue, r.Taxes, r.LowVat, r.VatPerc, r.RetailVatMode, r.DiscPerc, r.MtrlCode, r.MtrlDesc, "
               "r.MyData_measurementUnit, r.MyData_discountOption, r.DocExpVatCat, r.ExpDesc, r.SpecialInvoiceType, "
               "c.VatId AS MyData_VatId "
               "FROM priced r LEFT JOIN categories c ON c.IsVAT = r.IsVAT AND c.VatPerc IS NOT DISTINCT FROM r.VatPerc "
               "AND c.VatDay IS NOT DISTINCT FROM r.VatDay AND c.VatLow = r.VatLow) d) v) ")
        .arg(QStringLiteral("%1"), VatRatesSql(dialect, QStringLiteral("kept")),
             VatRateOf(QStringLiteral("kept"), QStringLiteral("rates")), dialect.dateOnly(QStringLiteral("kept.InvDate")),
             VatRateJoin(dialect, QStringLiteral("kept"), QStringLiteral("rates")));
}

namespace {

// The rows of the documents of a batch in one read, told apart by Part: 0 the
// analysis rows under their own names (analysisSql), then in the columns
// K1..K6 and D1..D7 1 the VAT categories (V_InvoiceVat's rows with the rates
// worked out once, InvoiceVatRowsSql), 2 the charge rows
// (V_EXPENSESANAL), 3 the lines' VAT categories (INVLINES) and 4 their
// materials' accounts (V_MTRLINES). Each part reads its own rows with the
// batch's keys, as a read of its own would. The analysis part comes first and
// gives its columns their types; the other parts leave them NULL.
QString rowsSql(const Dialect& dialect)
{
    // One NULL for each analysis column, so that the other parts line up with the first; a UNION
    // matches columns by position, not by name.
    QStringList nulls;
    for (qsizetype i = 0; i < analysisColumns().size(); ++i)
        nulls << QStringLiteral("NULL");
    const QString none = nulls.join(QStringLiteral(", "));
    // The casts give K1..K6 and D1..D7 their types in the first part. With bare NULLs, PostgreSQL
    // would settle a column such as K3 as text from the first two parts and then refuse the
    // integers of the third.
    const QString k = QStringLiteral("CAST(NULL AS INTEGER)"), d = QStringLiteral("CAST(NULL AS DOUBLE PRECISION)");
    QStringList generic;
    for (int i = 1; i <= 6; ++i)
        generic << k + QStringLiteral(" AS K%1").arg(i);
    for (int i = 1; i <= 7; ++i)
        generic << d + QStringLiteral(" AS D%1").arg(i);
    // After the analysis columns each part supplies exactly thirteen values, six K and seven D,
    // padded with NULL. The inner placeholders are all turned into %1, so that a single later
    // replacement writes the same marks into every key list. The final order puts a document's
    // item lines before its charge rows and its own charge last, each by key, and the staged lines
    // are numbered in that order; the other parts have no RowKind and fall back on K1.
    return analysisSql(dialect)
           + QStringLiteral("SELECT 0 AS Part, InvID, %1, %2 FROM analysed ")
                 .arg(analysisColumns().join(QStringLiteral(", ")), generic.join(QStringLiteral(", ")))
           + QStringLiteral(
                 "UNION ALL SELECT 1, InvID, %1, VatCat, NULL, NULL, NULL, NULL, NULL, NetAmount, Amount, VatAmount, "
                 "ExpVatAmount, Taxes, VatPerc, PayAmount FROM (%3) vat "
                 "UNION ALL SELECT 2, InvId, %1, ExpAnalLineID, ExpID, ExpType, MyData_ExpType, MyData_ExpCatId, "
                 "ExpVatCat, ExpVal, ExpVatVal, NULL, NULL, NULL, NULL, NULL FROM V_EXPENSESANAL WHERE InvId IN %2 "
                 "UNION ALL SELECT 3, InvID, %1, InvLineID, VatCat, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
                 "NULL, NULL, NULL FROM INVLINES WHERE InvID IN %2 "
                 "UNION ALL SELECT 4, InvID, %1, InvLineID, MtrlAcnID, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
                 "NULL, NULL, NULL, NULL FROM V_MTRLINES WHERE InvID IN %2 "
                 "ORDER BY Part, InvID, RowKind, InvLineID, K1")
                 .arg(none, QStringLiteral("%1"), InvoiceVatRowsSql(dialect, QStringLiteral("%1")));
}

} // namespace

// The marks are bound by position, so this sum follows the text: the analysis rows, whatever the
// VAT rows bind, then the charge rows, the lines' VAT categories and the materials' accounts. A
// part added to or moved in the text needs the same change here.
QVariantList rowsValues(const Dialect& dialect, const QVariantList& keys)
{
    return keys + InvoiceVatRowsValues(dialect, keys) + keys + keys + keys;
}

// The returned reference stays valid until the thread ends, since a std::map does not move its
// elements when others are added and nothing is erased here. Being thread_local, the map needs no
// lock.
const BatchReads& batchReads(const Dialect& dialect, const BatchKeys& keys)
{
    thread_local std::map<std::pair<int, qsizetype>, BatchReads> made;
    // The number of keys stands for the marks, which batchKeys derives from that number alone.
    const auto key = std::make_pair(int(dialect.engine()), keys.values.size());
    auto found = made.find(key);
    if (found == made.end())
        found = made.emplace(key, BatchReads{kDocumentsSql.arg(keys.marks), rowsSql(dialect).arg(keys.marks)}).first;
    return found->second;
}

} // namespace qv::staging
