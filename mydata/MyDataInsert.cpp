#include "mydata/MyDataInsert.h"

#include "shell/core/TextRoutines.h"
#include "shell/db/ColumnMap.h"
#include "shell/app/ChargeShapes.h"
#include "shell/app/TDmMain.h"
#include "shell/core/Clock.h"
#include "shell/core/DailyLog.h"
#include "shell/core/Errors.h"
#include "shell/core/LogCategories.h"
#include "shell/core/Rounding.h"
#include "shell/core/UserPrompt.h"
#include "shell/db/Database.h"
#include "shell/db/ExecWrite.h"
#include "shell/db/Dialect.h"
#include "shell/db/SchemaFunctions.h"
#include "shell/db/Transaction.h"
#include "shell/db/TypedRows.h"

#include <QHash>
#include <QSet>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>
#include <functional>
#include <array>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

namespace {

double R(double v) { return RoundValue(v, -2); }

bool between(int v, int low, int high) { return v >= low && v <= high; }

QVariant asFlag(bool b) { return b ? 1 : 0; }

// The staging tables. Values taken over from the document's view as they
// stand are QVariants, so they are stored exactly as read.
struct TStagedHeader {
    QVariant MyData_DHtransmissionFailure;
    QVariant MyData_DHtransFailureDate;
    int MyData_DHInvID = 0;
    QVariant MyData_DHCustID;
    QVariant MyData_DHVatNum;
    int MyData_DHCustBranchCode = 0;
    QVariant MyData_DHSeriesSr;
    QVariant MyData_DHinvAA;
    QVariant MyData_DHissueDate;
    QVariant MyData_DHinvoiceTypeID;
    QVariant MyData_DHvatPaymentSuspension;
    QVariant MyData_DHselfPricing;
    QString MyData_DHcurrency;
    int MyData_DHpaymentMethodType = 0;
    double MyData_DHtotalNetValue = 0;
    QVariant MyData_DHcorrelatedInvoices;
    double MyData_DHtotalOtherTaxesAmount = 0;
    QDateTime MyData_DHInsDate;
    QDateTime MyData_DHUpdDate;
    QVariant MyData_DHinvCode;
    double MyData_DHtotalVatAmount = 0;
    double MyData_DHtotalGrossValue = 0;
    QVariant MyData_DHdispatchDate;
    QVariant MyData_DHdispatchTime;
    QVariant MyData_DHvehicleNumber;
    std::optional<int> MyData_DHmovePurpose;
    std::optional<int> MyData_DHspecialInvoiceCategory;
    double MyData_DHtotalWithheldAmount = 0;
    double MyData_DHtotalFeesAmount = 0;
    double MyData_DHtotalStampDutyAmount = 0;
    double MyData_DHtotalDeductionsAmount = 0;
    QVariant DHreverseDeliveryNote;
    std::optional<int> DHreverseDeliveryNotePurpose;
};

const ColumnMap<TStagedHeader>& stagedHeaders()
{
    using H = TStagedHeader;
    static const ColumnMap<H> map = ColumnMap<H>(QStringLiteral("MyData_DocHeader"))
        .column("MyData_DHtransmissionFailure", &H::MyData_DHtransmissionFailure)
        .column("MyData_DHtransFailureDate", &H::MyData_DHtransFailureDate)
        .column("MyData_DHInvID", &H::MyData_DHInvID).column("MyData_DHCustID", &H::MyData_DHCustID)
        .column("MyData_DHVatNum", &H::MyData_DHVatNum)
        .column("MyData_DHCustBranchCode", &H::MyData_DHCustBranchCode)
        .column("MyData_DHSeriesSr", &H::MyData_DHSeriesSr).column("MyData_DHinvAA", &H::MyData_DHinvAA)
        .column("MyData_DHissueDate", &H::MyData_DHissueDate)
        .column("MyData_DHinvoiceTypeID", &H::MyData_DHinvoiceTypeID)
        .column("MyData_DHvatPaymentSuspension", &H::MyData_DHvatPaymentSuspension)
        .column("MyData_DHselfPricing", &H::MyData_DHselfPricing)
        .column("MyData_DHcurrency", &H::MyData_DHcurrency)
        .column("MyData_DHpaymentMethodType", &H::MyData_DHpaymentMethodType)
        .column("MyData_DHtotalNetValue", &H::MyData_DHtotalNetValue)
        .column("MyData_DHcorrelatedInvoices", &H::MyData_DHcorrelatedInvoices)
        .column("MyData_DHtotalOtherTaxesAmount", &H::MyData_DHtotalOtherTaxesAmount)
        .column("MyData_DHInsDate", &H::MyData_DHInsDate).column("MyData_DHUpdDate", &H::MyData_DHUpdDate)
        .column("MyData_DHinvCode", &H::MyData_DHinvCode)
        .column("MyData_DHtotalVatAmount", &H::MyData_DHtotalVatAmount)
        .column("MyData_DHtotalGrossValue", &H::MyData_DHtotalGrossValue)
        .column("MyData_DHdispatchDate", &H::MyData_DHdispatchDate)
        .column("MyData_DHdispatchTime", &H::MyData_DHdispatchTime)
        .column("MyData_DHvehicleNumber", &H::MyData_DHvehicleNumber)
        .column("MyData_DHmovePurpose", &H::MyData_DHmovePurpose)
        .column("MyData_DHspecialInvoiceCategory", &H::MyData_DHspecialInvoiceCategory)
        .column("MyData_DHtotalWithheldAmount", &H::MyData_DHtotalWithheldAmount)
        .column("MyData_DHtotalFeesAmount", &H::MyData_DHtotalFeesAmount)
        .column("MyData_DHtotalStampDutyAmount", &H::MyData_DHtotalStampDutyAmount)
        .column("MyData_DHtotalDeductionsAmount", &H::MyData_DHtotalDeductionsAmount)
        .column("DHreverseDeliveryNote", &H::DHreverseDeliveryNote)
        .column("DHreverseDeliveryNotePurpose", &H::DHreverseDeliveryNotePurpose);
    return map;
}

struct TStagedLine {
    int MyData_DHID = 0;
    int MyData_DLID = 0;
    int MyData_DLlineNum = 0;
    QVariant MyData_DLquantity;
    QVariant MyData_DLmeasurementUnit;
    double MyData_DLnetValue = 0;
    QVariant MyData_DLvatCategory;
    double MyData_DLvatAmount = 0;
    QVariant MyData_DLvatExemptionCategory;
    std::optional<int> MyData_MtrlAcnID;
    QVariant MyData_DLdiscountOption;
    QVariant MyData_DLitemCode;
    QVariant MyData_DLitemDescr;
};

const ColumnMap<TStagedLine>& stagedLines()
{
    using L = TStagedLine;
    static const ColumnMap<L> map = ColumnMap<L>(QStringLiteral("MyData_DocLines"))
        .column("MyData_DHID", &L::MyData_DHID).column("MyData_DLID", &L::MyData_DLID)
        .column("MyData_DLlineNum", &L::MyData_DLlineNum).column("MyData_DLquantity", &L::MyData_DLquantity)
        .column("MyData_DLmeasurementUnit", &L::MyData_DLmeasurementUnit)
        .column("MyData_DLnetValue", &L::MyData_DLnetValue).column("MyData_DLvatCategory", &L::MyData_DLvatCategory)
        .column("MyData_DLvatAmount", &L::MyData_DLvatAmount)
        .column("MyData_DLvatExemptionCategory", &L::MyData_DLvatExemptionCategory)
        .column("MyData_MtrlAcnID", &L::MyData_MtrlAcnID)
        .column("MyData_DLdiscountOption", &L::MyData_DLdiscountOption)
        .column("MyData_DLitemCode", &L::MyData_DLitemCode).column("MyData_DLitemDescr", &L::MyData_DLitemDescr);
    return map;
}

struct TStagedClass {
    int MyData_DHID = 0;
    int MyData_DLID = 0;
    int MyData_DCID = 0;
    int MyData_DClineNum = 0;
    QVariant MyData_DCclassificationType;
    QVariant MyData_DCclassificationCategory;
    double MyData_DCamount = 0;
};

const ColumnMap<TStagedClass>& stagedClasses()
{
    using C = TStagedClass;
    static const ColumnMap<C> map = ColumnMap<C>(QStringLiteral("MyData_DocClass"))
        .column("MyData_DHID", &C::MyData_DHID).column("MyData_DLID", &C::MyData_DLID)
        .column("MyData_DCID", &C::MyData_DCID).column("MyData_DClineNum", &C::MyData_DClineNum)
        .column("MyData_DCclassificationType", &C::MyData_DCclassificationType)
        .column("MyData_DCclassificationCategory", &C::MyData_DCclassificationCategory)
        .column("MyData_DCamount", &C::MyData_DCamount);
    return map;
}

struct TStagedCharge {
    int MyData_DHID = 0;
    int MyData_DELID = 0;
    int MyData_DELlineNum = 0;
    int MyData_DELExpType = 0;
    QVariant MyData_DELExpCatId;
    double MyData_DELundValue = 0;
    double MyData_DELtaxAmount = 0;
};

const ColumnMap<TStagedCharge>& stagedCharges()
{
    using C = TStagedCharge;
    static const ColumnMap<C> map = ColumnMap<C>(QStringLiteral("MyData_DocExpLines"))
        .column("MyData_DHID", &C::MyData_DHID).column("MyData_DELID", &C::MyData_DELID)
        .column("MyData_DELlineNum", &C::MyData_DELlineNum).column("MyData_DELExpType", &C::MyData_DELExpType)
        .column("MyData_DELExpCatId", &C::MyData_DELExpCatId).column("MyData_DELundValue", &C::MyData_DELundValue)
        .column("MyData_DELtaxAmount", &C::MyData_DELtaxAmount);
    return map;
}

qint64 cents(double v) { return qint64(std::llround(R(v) * 100)); }

// Whole cents to add to each value so that they add up to the target: one
// cent at a time, largest value first and round again, so that a value moves
// by one cent at most while there are fewer cents to place than values.
std::vector<qint64> centsToTotal(const std::vector<double>& values, double target)
{
    std::vector<qint64> moves(values.size(), 0);
    qint64 missing = cents(target);
    for (double v : values)
        missing -= cents(v);
    if (values.empty() || missing == 0)
        return moves;
    std::vector<size_t> order(values.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return qAbs(values[a]) > qAbs(values[b]); });
    const qint64 step = missing > 0 ? 1 : -1;
    for (size_t k = 0; missing != 0; ++k, missing -= step)
        moves[order[k % order.size()]] += step;
    return moves;
}

// A charge row of the document (V_EXPENSESANAL) and a VAT category of its
// totals (V_InvoiceVat), as the staging reads them; NULL numbers read as 0.
struct StagingCharge {
    int ExpAnalLineID = 0;
    std::optional<int> ExpID;
    double ExpVal = 0;
    double ExpVatVal = 0;
    std::optional<int> ExpType;
    std::optional<int> MyData_ExpType;
    std::optional<int> MyData_ExpCatId;
    std::optional<int> ExpVatCat;
};

struct StagingCategory {
    std::optional<int> VatCat;
    double NetAmount = 0, Amount = 0, VatAmount = 0, ExpVatAmount = 0, Taxes = 0, VatPerc = 0, PayAmount = 0;
};

// An analysis row of the document (V_INVOICES_VATANAL_myDATA), or the sum of
// several as a self-supply document classifies them. Values stored as read
// stay QVariants; NULL numbers read as 0.
struct StagingAnalysisRow {
    QVariant InvLineID;
    int RowKind = 0;
    double Amount = 0, PayAmount = 0, Expences = 0, Taxes = 0, VatAmount = 0, ExpVatAmount = 0;
    int ExpVatCat = 0;
    double fAmount = 0, NetAmount = 0;
    QVariant TotQty, VatPerc;
    int LowVat = 0, SpecialInvoiceType = 0;
    QVariant MyData_VatId, MtrlAcnID, MtrlSpecialType, MyData_measurementUnit, MyData_discountOption;
    QString MtrlCode, MtrlDesc, ExpDesc;
};

// How the charge rows of a document enter its summary, by the table of
// charge shapes: the totals they feed, each row's tax amount (a fee's with
// the VAT it carries), and that VAT per VAT category, which leaves the VAT
// total. The VAT of each VAT category's charge rows is reckoned once on their
// sum, as the document's views reckon it: of it, the rows whose VAT stands on
// the lines keep the VAT of their own sum, and the fees carry the rest, one
// cent at a time from the largest, so that nothing is lost or counted twice.
struct ChargeSummary {
    TSummaryTotals totals;            // the charge totals only
    std::vector<double> taxAmounts;   // of each row
    std::vector<bool> withVat;        // the row's tax amount carries its VAT
    QHash<int, double> feesVat;       // by VAT category
    double feesVatTotal = 0;
};

// categories: those with a VAT category.
ChargeSummary summariseCharges(const std::vector<StagingCharge>& charges, const std::vector<StagingCategory>& categories)
{
    ChargeSummary out;
    out.taxAmounts.assign(charges.size(), 0);
    out.withVat.assign(charges.size(), false);
    std::vector<std::optional<ChargeShape>> shapes;
    for (const StagingCharge& c : charges)
        shapes.push_back(ChargeShapeOf(c.MyData_ExpType, c.ExpType));

    for (const StagingCategory& category : categories) {
        const int vatCat = *category.VatCat;
        const double rate = category.VatPerc;
        std::vector<size_t> fees;
        std::vector<double> feeVats;
        double standing = 0;
        for (size_t i = 0; i < charges.size(); ++i) {
            if (charges[i].ExpVatCat != vatCat)
                continue;
            if (shapes[i] && shapes[i]->vat == ChargeVat::InTaxAmount) {
                fees.push_back(i);
                feeVats.push_back(R(charges[i].ExpVal * rate / 100));
            } else {
                standing += charges[i].ExpVal;
            }
        }
        if (fees.empty())
            continue;
        const double chargesVat = R(category.Taxes * rate / 100);
        const double feesVat = R(chargesVat - R(standing * rate / 100));
        const std::vector<qint64> moves = centsToTotal(feeVats, feesVat);
        for (size_t k = 0; k < fees.size(); ++k) {
            const double vat = R(feeVats[k] + double(moves[k]) / 100);
            out.taxAmounts[fees[k]] = qAbs(R(charges[fees[k]].ExpVal + vat));
            out.withVat[fees[k]] = true;
        }
        out.feesVat.insert(vatCat, feesVat);
        out.feesVatTotal = R(out.feesVatTotal + feesVat);
    }
    for (size_t i = 0; i < charges.size(); ++i) {
        if (!out.withVat[i])
            out.taxAmounts[i] = R(qAbs(charges[i].ExpVal));
        if (shapes[i])
            out.totals[shapes[i]->total] = R(out.totals[shapes[i]->total] + out.taxAmounts[i]);
    }
    return out;
}

// A staged document held until it is written: the header, its lines, their
// classifications and the charge lines (MyData_DHID is set as they are written).
struct TStagedDocument {
    TStagedHeader header;
    std::vector<TStagedLine> lines;
    std::vector<TStagedClass> classes;
    std::vector<TStagedCharge> charges;
};

// The classification rules are the schema's own, evaluated here as the
// database's functions evaluate them (-1 when no rule maps the arguments).
int charsCategoryOf(int invoiceTypeId, int mtrlAcnId)
{
    const QVariant v = MyDataCharsCategory(invoiceTypeId, mtrlAcnId);
    return v.isNull() ? -1 : v.toInt();
}

int charsTypeOf(int charsCategoryId, int invoiceTypeId, int custAcnId, int mtrlSpecialType, int mtrlAcnId)
{
    const QVariant v = MyDataCharsType(charsCategoryId, invoiceTypeId, custAcnId, mtrlSpecialType, mtrlAcnId);
    return v.isNull() ? -1 : v.toInt();
}

// The documents of a batch bound as one list: the keys padded with NULL to
// one of a few lengths (one document, a few, a whole batch), so each read is
// one of a few prepared statements.
constexpr int kBatchDocuments = 256;

struct BatchKeys {
    QString marks; // "(?, ?, ...)"
    QVariantList values;
};

BatchKeys batchKeys(const QList<int>& invIds)
{
    qsizetype length = kBatchDocuments;
    for (const qsizetype step : {qsizetype(1), qsizetype(16)})
        if (invIds.size() <= step) {
            length = step;
            break;
        }
    BatchKeys keys;
    keys.values.reserve(length);
    for (int id : invIds)
        keys.values << id;
    while (keys.values.size() < length)
        keys.values << QVariant();
    keys.marks = QStringLiteral("(") + QStringList(length, QStringLiteral("?")).join(QStringLiteral(", "))
                 + QStringLiteral(")");
    return keys;
}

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

// The columns of the analysis rows (V_INVOICES_VATANAL_myDATA) the staging reads.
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

// V_INVOICES_VATANAL_myDATA's rows with the rates worked out once per VAT
// category, day and reduced-rate flag (StagingAnalysisSql).
QString analysisSql(const Dialect& dialect)
{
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
    QStringList nulls;
    for (qsizetype i = 0; i < analysisColumns().size(); ++i)
        nulls << QStringLiteral("NULL");
    const QString none = nulls.join(QStringLiteral(", "));
    const QString k = QStringLiteral("CAST(NULL AS INTEGER)"), d = QStringLiteral("CAST(NULL AS DOUBLE PRECISION)");
    QStringList generic;
    for (int i = 1; i <= 6; ++i)
        generic << k + QStringLiteral(" AS K%1").arg(i);
    for (int i = 1; i <= 7; ++i)
        generic << d + QStringLiteral(" AS D%1").arg(i);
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

// The values rowsSql binds: the batch's keys for each list of them.
QVariantList rowsValues(const Dialect& dialect, const QVariantList& keys)
{
    return keys + InvoiceVatRowsValues(dialect, keys) + keys + keys + keys;
}

// The texts of a batch's two reads for a number of keys, made once per thread,
// engine and number (each a few times the size of its key list).
struct BatchReads {
    QString documents, rows;
};
const BatchReads& batchReads(const Dialect& dialect, const BatchKeys& keys)
{
    thread_local std::map<std::pair<int, qsizetype>, BatchReads> made;
    const auto key = std::make_pair(int(dialect.engine()), keys.values.size());
    auto found = made.find(key);
    if (found == made.end())
        found = made.emplace(key, BatchReads{kDocumentsSql.arg(keys.marks), rowsSql(dialect).arg(keys.marks)}).first;
    return found->second;
}

// What the staging of a batch of documents reads, in two statements for the
// whole batch (the documents, then all their rows); the staging rules then
// work from memory.
class StagingSource {
public:
    StagingSource(Database& db, const QList<int>& invIds) : m_db(db)
    {
        const BatchKeys keys = batchKeys(invIds);
        const BatchReads& reads = batchReads(m_db.dialect(), keys);
        for (DbRow& r : AllRows(m_db.exec(reads.documents, keys.values))) {
            const int invId = r.integer("InvID");
            if (!r.isNull("StagedHeader"))
                m_staged.insert(invId, r.integer("StagedType"));
            m_known.insert(invId);
            if (!r.isNull("InvIDS")) {
                const int named = r.integer("InvIDS");
                if (!r.isNull("NamedHeader"))
                    m_staged.insert(named, r.integer("NamedType"));
                m_known.insert(named);
            }
            m_docs.insert(invId, std::move(r));
        }
        for (int id : invIds)
            m_known.insert(id);

        // Typed values: on PostgreSQL the driver's QVariant of each of these
        // many values costs more than the server's work.
        TypedRows q(m_db, reads.rows, rowsValues(m_db.dialect(), keys.values));
        int part = -1, inv = -1, k = -1, dNum = -1, a = -1;
        while (q.next()) {
            if (part < 0) {
                part = q.indexOf(QStringLiteral("Part"));
                inv = q.indexOf(QStringLiteral("InvID"));
                k = q.indexOf(QStringLiteral("K1"));
                dNum = q.indexOf(QStringLiteral("D1"));
                a = q.indexOf(analysisColumns().first());
            }
            const int invId = q.integer(inv);
            const auto key = [&](int i) { return q.optInteger(k + i - 1); };
            const auto number = [&](int i) { return q.number(dNum + i - 1); };
            switch (q.integer(part)) {
            case 0:
                m_analysis[invId].push_back(analysisRow(q, a));
                break;
            case 1:
                m_categories[invId].push_back(
                    StagingCategory{key(1), number(1), number(2), number(3), number(4), number(5), number(6), number(7)});
                break;
            case 2:
                m_charges[invId].push_back(StagingCharge{key(1).value_or(0), key(2), number(1), number(2), key(3), key(4),
                                                         key(5), key(6)});
                break;
            case 3:
                m_lineCategories[invId].insert(key(1).value_or(0), key(2).value_or(0));
                break;
            case 4: {
                QHash<int, QVariant>& accounts = m_accounts[invId];
                const int line = key(1).value_or(0);
                if (!accounts.contains(line))
                    accounts.insert(line, q.value(k + 1));
                break;
            }
            }
        }
    }

    // Not found when there is no such document. Besides V_INVOICES' columns
    // the staging reads its totals NetAmount, Amount, VatAmount and TotAmount,
    // the sums of its VAT categories as V_INVOICES gives them.
    DbRow document(int invId) const
    {
        const auto found = m_docs.constFind(invId);
        if (found == m_docs.constEnd())
            return {};
        const std::vector<StagingCategory>& categories = rowsOf(m_categories, invId);
        const auto sum = [&](double StagingCategory::*column) -> QVariant {
            if (categories.empty())
                return QVariant(QMetaType(QMetaType::Double));
            double s = 0;
            for (const StagingCategory& c : categories)
                s += c.*column;
            return s;
        };
        QSqlRecord record = found->record();
        const QVariant pay = sum(&StagingCategory::PayAmount), vat = sum(&StagingCategory::VatAmount);
        const std::pair<const char*, QVariant> totals[] = {
            {"NetAmount", sum(&StagingCategory::NetAmount)},
            {"Amount", sum(&StagingCategory::Amount)},
            {"VatAmount", vat},
            {"TotAmount", categories.empty() ? QVariant(QMetaType(QMetaType::Double)) : QVariant(pay.toDouble() + vat.toDouble())}};
        for (const auto& [name, value] : totals) {
            QSqlField field(QLatin1String(name), QMetaType(QMetaType::Double));
            field.setValue(value);
            record.append(field);
        }
        // Every document's record has the same columns: looked up once.
        if (!m_documentColumns)
            m_documentColumns = std::make_shared<const DbColumns>(record);
        return DbRow(record, m_documentColumns);
    }
    // The charge rows of the document by ExpAnalLineID.
    std::vector<StagingCharge> charges(int invId) const { return rowsOf(m_charges, invId); }
    // The analysis rows of the document by RowKind and InvLineID; with
    // withoutAmount only those with Amount and PayAmount 0.
    std::vector<StagingAnalysisRow> analysis(int invId, bool withoutAmount) const
    {
        std::vector<StagingAnalysisRow> rows = rowsOf(m_analysis, invId);
        if (withoutAmount)
            std::erase_if(rows, [](const StagingAnalysisRow& r) { return r.Amount != 0 || r.PayAmount != 0; });
        return rows;
    }
    // The classification rows of an analysis row: the document's analysis
    // rows of its key and myDATA VAT category (for a self-supply document
    // added up as V_INVOICES_VATANAL_myDATA_grp1 adds them), by TotQty
    // (largest first) and VatPerc.
    std::vector<StagingAnalysisRow> classifications(int invId, const StagingAnalysisRow& row, bool selfSupply) const
    {
        const QVariant& vatId = row.MyData_VatId;
        const QVariant& key = row.InvLineID;
        std::vector<StagingAnalysisRow> rows;
        if (vatId.isNull() || key.isNull())
            return rows; // compared with NULL, nothing matches
        for (const StagingAnalysisRow& r : rowsOf(m_analysis, invId))
            if (!r.MyData_VatId.isNull() && r.MyData_VatId.toInt() == vatId.toInt() && !r.InvLineID.isNull()
                && r.InvLineID.toInt() == key.toInt())
                rows.push_back(r);
        if (selfSupply)
            rows = grouped(rows);
        std::stable_sort(rows.begin(), rows.end(), [](const StagingAnalysisRow& a, const StagingAnalysisRow& b) {
            if (a.TotQty.toDouble() != b.TotQty.toDouble())
                return a.TotQty.toDouble() > b.TotQty.toDouble();
            return a.VatPerc.toDouble() < b.VatPerc.toDouble();
        });
        return rows;
    }
    // The material account of a line of the document (V_MTRLINES), NULL when none.
    QVariant materialAccount(int invId, const QVariant& invLineId) const
    {
        return invLineId.isNull() ? QVariant() : m_accounts.value(invId).value(invLineId.toInt());
    }
    // The VAT category of each line of the document.
    QHash<int, int> lineCategories(int invId) const { return m_lineCategories.value(invId); }
    // The document's VAT categories that have a VAT category, by it.
    std::vector<StagingCategory> vatCategories(int invId) const
    {
        std::vector<StagingCategory> rows = rowsOf(m_categories, invId);
        std::erase_if(rows, [](const StagingCategory& r) { return !r.VatCat; });
        return rows;
    }

    // The documents staged when the batch was read, and the type each was
    // staged with (0 when NULL): of the batch and of the documents they name.
    const QHash<int, int>& stagedTypes() const { return m_staged; }
    // Whether the read tells whether the document was staged.
    bool knows(int invId) const { return m_known.contains(invId); }

private:
    template <class Row>
    static const std::vector<Row>& rowsOf(const QHash<int, std::vector<Row>>& rows, int invId)
    {
        static const std::vector<Row> none;
        const auto found = rows.constFind(invId);
        return found == rows.constEnd() ? none : *found;
    }

    // The analysis row at the query's position, its columns from the
    // position of the first on, in the order of analysisColumns().
    static StagingAnalysisRow analysisRow(const TypedRows& q, int at)
    {
        StagingAnalysisRow r;
        int i = at;
        r.InvLineID = q.value(i++);
        r.RowKind = q.integer(i++);
        r.Amount = q.number(i++);
        r.PayAmount = q.number(i++);
        r.Expences = q.number(i++);
        r.Taxes = q.number(i++);
        r.VatAmount = q.number(i++);
        r.ExpVatAmount = q.number(i++);
        r.ExpVatCat = q.integer(i++);
        r.fAmount = q.number(i++);
        r.NetAmount = q.number(i++);
        r.TotQty = q.value(i++);
        r.VatPerc = q.value(i++);
        r.LowVat = q.integer(i++);
        r.SpecialInvoiceType = q.integer(i++);
        r.MyData_VatId = q.value(i++);
        r.MtrlAcnID = q.value(i++);
        r.MtrlSpecialType = q.value(i++);
        r.MtrlCode = q.text(i++);
        r.MtrlDesc = q.text(i++);
        r.ExpDesc = q.text(i++);
        r.MyData_measurementUnit = q.value(i++);
        r.MyData_discountOption = q.value(i++);
        return r;
    }

    // V_INVOICES_VATANAL_myDATA_grp1: the rows of one key and VAT category
    // added up per material category, special type and rate.
    static std::vector<StagingAnalysisRow> grouped(const std::vector<StagingAnalysisRow>& rows)
    {
        struct Sums {
            const StagingAnalysisRow* first;
            double qty = 0, net = 0, expences = 0, taxes = 0;
        };
        std::vector<Sums> groups;
        const auto sameGroup = [](const StagingAnalysisRow& a, const StagingAnalysisRow& b) {
            return a.MtrlAcnID == b.MtrlAcnID && a.MtrlSpecialType == b.MtrlSpecialType && a.VatPerc == b.VatPerc;
        };
        for (const StagingAnalysisRow& r : rows) {
            auto g = std::find_if(groups.begin(), groups.end(), [&](const Sums& s) { return sameGroup(*s.first, r); });
            if (g == groups.end())
                g = groups.insert(groups.end(), Sums{&r});
            g->qty += r.TotQty.toDouble();
            g->net += r.NetAmount;
            g->expences += r.Expences;
            g->taxes += r.Taxes;
        }
        std::vector<StagingAnalysisRow> out;
        for (const Sums& s : groups) {
            StagingAnalysisRow sum;
            sum.MtrlAcnID = s.first->MtrlAcnID;
            sum.MtrlSpecialType = s.first->MtrlSpecialType;
            sum.VatPerc = s.first->VatPerc;
            sum.TotQty = s.qty;
            sum.NetAmount = s.net;
            sum.Expences = s.expences;
            sum.Taxes = s.taxes;
            out.push_back(std::move(sum));
        }
        return out;
    }

    Database& m_db;
    QHash<int, DbRow> m_docs;
    QHash<int, std::vector<StagingAnalysisRow>> m_analysis;
    QHash<int, std::vector<StagingCategory>> m_categories;
    QHash<int, std::vector<StagingCharge>> m_charges;
    QHash<int, QHash<int, int>> m_lineCategories;
    QHash<int, QHash<int, QVariant>> m_accounts;
    QHash<int, int> m_staged;
    QSet<int> m_known;
    mutable std::shared_ptr<const DbColumns> m_documentColumns;
};

// Writes rows in statements of several rows each: 64 and 16 at a time, the
// rest in one statement, so a few prepared statements serve any number of
// rows and a document's few rows of a table are one statement. Each
// statement's answer (a RETURNING clause in suffix) goes to answer row by row.
template <class Record>
void insertInChunks(Database& db, const ColumnMap<Record>& map, const std::vector<Record>& rows, const QString& suffix = {},
                    const std::function<void(const DbRow&)>& answer = {})
{
    const auto write = [&](size_t from, size_t to) {
        const SqlStatement insert = map.insertRows(rows.begin() + qsizetype(from), rows.begin() + qsizetype(to));
        if (!answer) {
            // Outside Qt's layer: its PostgreSQL driver would write each of
            // the many values into the text of an EXECUTE.
            ExecWrite(db, insert.sql + suffix, insert.values);
            return;
        }
        for (const DbRow& r : AllRows(db.exec(insert.sql + suffix, insert.values)))
            answer(r);
    };
    size_t at = 0;
    for (const size_t chunk : {size_t(64), size_t(16)})
        for (; rows.size() - at >= chunk; at += chunk)
            write(at, at + chunk);
    if (at < rows.size())
        write(at, rows.size());
}

// Holds the staged documents of a batch and writes them together: the
// headers (answering their keys), then the lines, classifications and charge
// lines of all of them.
class StagingWriter {
public:
    StagingWriter(Database& db, const StagingSource& source)
        : m_db(db), m_source(source), m_staged(source.stagedTypes())
    {
    }

    // Whether the document has a staging header, and the document type it was
    // staged with (0 when NULL).
    std::optional<int> stagedType(const QVariant& invId)
    {
        const int id = invId.toInt();
        const auto found = m_staged.constFind(id);
        if (found != m_staged.constEnd())
            return *found;
        if (m_source.knows(id))
            return std::nullopt;
        const DbRow h = FirstRow(m_db.exec(
            QStringLiteral("SELECT MyData_DHinvoiceTypeID FROM MyData_DocHeader WHERE MyData_DHInvID = ?"), {invId}));
        if (!h.found())
            return std::nullopt;
        return h.integer("MyData_DHinvoiceTypeID");
    }
    // Marks the header of a document as cancelled.
    void markCancelled(const QVariant& invId)
    {
        flush();
        m_db.exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHIsCancel = 1 WHERE MyData_DHInvID = ?"), {invId});
    }
    void write(TStagedDocument&& doc)
    {
        m_staged.insert(doc.header.MyData_DHInvID, doc.header.MyData_DHinvoiceTypeID.toInt());
        m_pending.push_back(std::move(doc));
    }

    void flush()
    {
        if (m_pending.empty())
            return;
        // The document id is unique among headers: a header another
        // workstation has just written wins, and that document's rows are
        // not written.
        std::vector<TStagedHeader> headers;
        for (const TStagedDocument& d : m_pending)
            headers.push_back(d.header);
        QHash<int, int> keys;
        insertInChunks(m_db, stagedHeaders(), headers,
                       QStringLiteral(" ON CONFLICT (MyData_DHInvID) DO NOTHING RETURNING MyData_DHID, MyData_DHInvID"),
                       [&](const DbRow& k) { keys.insert(k.integer("MyData_DHInvID"), k.integer("MyData_DHID")); });
        std::vector<TStagedLine> lines;
        std::vector<TStagedClass> classes;
        std::vector<TStagedCharge> charges;
        for (TStagedDocument& d : m_pending) {
            const auto key = keys.constFind(d.header.MyData_DHInvID);
            if (key == keys.constEnd())
                continue;
            for (TStagedLine& l : d.lines)
                lines.push_back((l.MyData_DHID = *key, std::move(l)));
            for (TStagedClass& c : d.classes)
                classes.push_back((c.MyData_DHID = *key, std::move(c)));
            for (TStagedCharge& c : d.charges)
                charges.push_back((c.MyData_DHID = *key, std::move(c)));
        }
        m_pending.clear();
        insertInChunks(m_db, stagedLines(), lines);
        insertInChunks(m_db, stagedClasses(), classes);
        insertInChunks(m_db, stagedCharges(), charges);
    }

private:
    Database& m_db;
    const StagingSource& m_source;
    QHash<int, int> m_staged; // headers there or pending: the document type
    std::vector<TStagedDocument> m_pending;
};

// One document being staged.
class Staging {
public:
    enum class Outcome { Staged, AlreadyStaged, CancelledNotStaged };

    Staging(StagingSource& source, StagingWriter& writer, int invId) : m_src(source), m_out(writer), m_invId(invId) {}

    Outcome run()
    {
        m_doc = m_src.document(m_invId);
        if (!m_doc.found())
            throw Error(MyDataStaging::DocumentNotFound);
        m_dlvType = IsDeliveryNoteInvoiceType(m_doc.text("MyData_invoiceTypeType"));

        // A special cancelling document only marks the staging of the one it cancels.
        if (m_doc.integer("SrSaleMv") == 160 && m_doc.integer("GsisSeriesCode") == 215) {
            const QVariant cancelled = m_doc.value("InvIDS");
            if (cancelled.isNull() || !m_out.stagedType(cancelled))
                return Outcome::CancelledNotStaged;
            m_out.markCancelled(cancelled);
            return Outcome::Staged;
        }

        if (m_out.stagedType(m_invId))
            return Outcome::AlreadyStaged;

        m_charges = m_src.charges(m_invId);
        const bool accommodationTax = type() == 19;
        m_categories = m_src.vatCategories(m_invId);
        m_chargeSummary = summariseCharges(m_charges, m_categories);
        header(accommodationTax);
        if (accommodationTax) {
            accommodationTaxLines();
            chargeLines(true);
        } else {
            lines();
            chargeLines(false);
            // As myDATA defines it: the sum of the summary's parts.
            TStagedHeader& h = m_staged.header;
            TSummaryTotals parts = m_chargeSummary.totals;
            parts.net = h.MyData_DHtotalNetValue;
            parts.vat = h.MyData_DHtotalVatAmount;
            h.MyData_DHtotalGrossValue = parts.gross();
        }
        m_out.write(std::move(m_staged));
        return Outcome::Staged;
    }

private:
    int type() const { return m_doc.integer("MyData_invoiceTypeID"); }

    void header(bool accommodationTax)
    {
        const DbRow& d = m_doc;
        const int t = type();
        const TSummaryTotals& totals = m_chargeSummary.totals;
        const QDateTime now = Clock::current().now();

        TStagedHeader& h = m_staged.header;
        h.MyData_DHtransmissionFailure = d.value("MyData_TransmissionFailure");
        h.MyData_DHtransFailureDate = d.value("MyData_TransFailureDate");
        h.MyData_DHInvID = m_invId;
        h.MyData_DHCustID = d.value("CustID");
        const QString vatNum = d.text("VatNum");
        h.MyData_DHVatNum = vatNum.trimmed().isEmpty() ? QStringLiteral("000000000") : vatNum;
        h.MyData_DHCustBranchCode = d.integer("MyData_branchCode");
        h.MyData_DHSeriesSr = d.isNull("SeriesSr") ? QStringLiteral("0") : d.text("SeriesSr");
        h.MyData_DHinvAA = d.value("InvNum");
        h.MyData_DHissueDate = d.value("InvDate");
        h.MyData_DHinvoiceTypeID = d.value("MyData_invoiceTypeID");
        h.MyData_DHvatPaymentSuspension = asFlag(d.flag("MyData_vatPaymentSuspension"));
        h.MyData_DHselfPricing = asFlag(d.flag("MyData_selfPricing"));
        h.MyData_DHcurrency = QStringLiteral("EUR");
        h.MyData_DHpaymentMethodType = d.integer("MyData_paymentMethodType");
        h.MyData_DHtotalNetValue = R(d.number("NetAmount") + d.number("Expences"));
        if (!d.text("MyData_DHcorrelatedInvoices").isEmpty())
            h.MyData_DHcorrelatedInvoices = d.value("MyData_DHcorrelatedInvoices");
        h.MyData_DHtotalOtherTaxesAmount = totals[ChargeTotal::OtherTaxes];
        h.MyData_DHInsDate = now;
        h.MyData_DHUpdDate = now;
        h.MyData_DHinvCode = d.value("InvCode");

        if (accommodationTax) {
            h.MyData_DHtotalVatAmount = R(d.number("VatAmount"));
            h.MyData_DHtotalGrossValue = R(d.number("TotAmount"));
        } else {
            // Documents that carry no dispatch of goods.
            const bool noDispatch = between(t, 7, 12) || between(t, 15, 19) || t == 21 || t == 22 || between(t, 25, 27);
            if (!noDispatch) {
                h.MyData_DHdispatchDate = d.value("InvDispatchDate");
                h.MyData_DHdispatchTime = d.value("InvDispatchTime");
            }
            h.MyData_DHvehicleNumber = d.value("TruckNo");
            const int purpose = d.integer("MyData_movePerpose");
            if (!d.isNull("MyData_movePerpose") && purpose != 6 && !between(purpose, 15, 18))
                h.MyData_DHmovePurpose = purpose;
            if (d.integer("MyData_specialInvoiceCategory") > 0)
                h.MyData_DHspecialInvoiceCategory = d.integer("MyData_specialInvoiceCategory");
            h.MyData_DHtotalWithheldAmount = totals[ChargeTotal::Withheld];
            h.MyData_DHtotalFeesAmount = totals[ChargeTotal::Fees];
            h.MyData_DHtotalStampDutyAmount = totals[ChargeTotal::StampDuty];
            h.MyData_DHtotalDeductionsAmount = totals[ChargeTotal::Deductions];
            // The VAT that fees carry in their amount leaves the VAT total.
            h.MyData_DHtotalVatAmount = R(d.number("VatAmount") - m_chargeSummary.feesVatTotal);
            h.DHreverseDeliveryNote = asFlag(d.flag("ReverseDeliveryNote"));
            const int reversePurpose = d.integer("ReverseDeliveryNotePurpose");
            if (t == 28 && between(reversePurpose, 1, 5))
                h.DHreverseDeliveryNotePurpose = reversePurpose;
        }
    }

    // A line of the staged document, numbered n.
    static TStagedLine stagedLine(int n)
    {
        TStagedLine line;
        line.MyData_DLID = n;
        line.MyData_DLlineNum = n;
        return line;
    }

    void addClass(int dlid, int dcid, int lineNum, const QVariant& type, const QVariant& category, double amount)
    {
        m_staged.classes.push_back(TStagedClass{0, dlid, dcid, lineNum, type, category, amount});
    }

    // Lines and classifications of an ordinary document.
    void lines()
    {
        const DbRow& d = m_doc;
        const int t = type();
        const bool isDlv = d.flag("isDeliveryNote");
        const bool creditNote = t == 13 || t == 14;

        // A credit note of a purchase title is classified as the title was.
        int relType = 0;
        bool fromTitle = false;
        if (t == 13 && !d.isNull("InvIDS")) {
            relType = m_out.stagedType(d.value("InvIDS")).value_or(0);
            fromTitle = relType == 11 || relType == 12;
        }
        const int classType = fromTitle ? relType : t;

        int n = 0;
        int dcid = 0;
        std::vector<WrittenLine> itemLines;
        bool netForcedToZero = false;
        for (const StagingAnalysisRow& r : m_src.analysis(m_invId, false)) {
            const double amount = r.Amount, expences = r.Expences, taxes = r.Taxes;
            const double vat = r.VatAmount, expVat = r.ExpVatAmount;
            const int expVatCat = r.ExpVatCat;
            if (r.RowKind == 2 && !r.InvLineID.isNull())
                m_chargeVatIds.insert(r.InvLineID.toInt(), r.MyData_VatId);
            if (RoundValue(r.fAmount, 0) == 0 && amount == 0 && expences == 0 && taxes != 0)
                continue; // a charge line: it goes to the charge lines
            if (amount == 0 && expences == 0 && vat == 0 && expVat == 0 && taxes == 0 && !isDlv && !between(t, 20, 24))
                continue;

            ++n;
            const bool transport = (expVatCat > 0 && expences > 0 && expVat > 0) || (expences > 0 && r.LowVat == 2);
            TStagedLine line = stagedLine(n);
            if (isDlv) {
                line.MyData_DLquantity = transport ? QVariant(1) : r.TotQty;
                line.MyData_DLmeasurementUnit = transport ? QVariant(1) : r.MyData_measurementUnit;
            }
            double net;
            if (expVatCat >= 0 && expences > 0) {
                net = R(r.NetAmount + expences);
            } else if (creditNote && r.SpecialInvoiceType == 1) {
                net = 0;
                netForcedToZero = true;
                m_staged.header.MyData_DHtotalNetValue = 0;
            } else {
                net = R(r.NetAmount);
            }
            line.MyData_DLnetValue = net;
            const QVariant vatCategory = (isDlv && m_dlvType) ? QVariant(8) : r.MyData_VatId;
            line.MyData_DLvatCategory = vatCategory;
            line.MyData_DLvatAmount = (expVatCat > 0 && expences > 0 && expVat > 0) ? R(vat + expVat) : R(vat);
            if (!vatCategory.isNull() && IntInArray(vatCategory.toInt(), {7, 8}))
                line.MyData_DLvatExemptionCategory = d.value("MyData_vatExemptionCategory");
            const QVariant mtrlAcn = m_src.materialAccount(m_invId, r.InvLineID);
            if (!mtrlAcn.isNull() && mtrlAcn.toInt() > 0)
                line.MyData_MtrlAcnID = mtrlAcn.toInt();
            if (!r.MyData_discountOption.isNull())
                line.MyData_DLdiscountOption = asFlag(StoredAs<bool>::from(r.MyData_discountOption));
            if (isDlv) {
                line.MyData_DLitemCode = transport ? QStringLiteral("ΜΤΦΡ") : r.MtrlCode;
                line.MyData_DLitemDescr = (transport ? r.ExpDesc : r.MtrlDesc).left(300);
            }
            m_staged.lines.push_back(line);
            if (r.RowKind == 1)
                itemLines.push_back({n, r.InvLineID.toInt(), -1, 0});

            int lineNum = 0;
            for (const StagingAnalysisRow& c : m_src.classifications(m_invId, r, t == 15 || t == 16)) {
                ++dcid;
                ++lineNum;
                const double cExpences = c.Expences, cNet = c.NetAmount;
                const int cAcn = c.MtrlAcnID.toInt();
                if (cExpences == 0 && cNet == 0 && c.Taxes != 0 && cAcn == -1)
                    continue; // a charge line whose key is also this line's
                if (cExpences > 0 && cNet == 0 && cAcn == -1) {
                    addClass(n, dcid, lineNum, 1562000, 1005, R(cExpences));
                    continue;
                }
                int written, k;
                if (!d.isNull("SpecialCharsCategoryID")) {
                    written = d.integer("SpecialCharsCategoryID");
                    k = charsCategoryOf(t, cAcn);
                } else {
                    k = written = charsCategoryOf(classType, cAcn);
                }
                const int special = c.MtrlSpecialType.toInt();
                const int charsType = charsTypeOf(k, classType, d.integer("CustAcnID"), special, cAcn);
                const double classAmount = ((creditNote && special == 3) || m_dlvType) ? 0 : R(cNet);
                addClass(n, dcid, lineNum, charsType, written, classAmount);
                if (!itemLines.empty() && itemLines.back().n == n && qAbs(classAmount) > qAbs(itemLines.back().classAmount)) {
                    itemLines.back().classAmount = classAmount;
                    itemLines.back().classIndex = int(m_staged.classes.size()) - 1;
                }
            }
        }
        // Lines of goods-movement documents carry no amounts, nor do the lines
        // of a VAT-credit credit note.
        if (!(isDlv && m_dlvType) && !netForcedToZero)
            balanceLinesToTheirCategories(itemLines);
    }

    // A staged line of an item (numbered n), with its largest classification.
    struct WrittenLine {
        int n;
        int invLineId;
        int classIndex;
        double classAmount;
    };

    // The lines carry each its own rounding of the document discount and the
    // VAT; the document rounds them once per VAT category. The lines of each
    // category are moved by whole cents so that they add up to the
    // category's net and VAT, and the InvoicesDoc's summary (the document's
    // totals) is the sum of its lines. A category's VAT on the lines is all of
    // its VAT but that of the document's own charge (on a line of its own) and
    // that the fees carry in their amount: the VAT of the other charge rows
    // stands on the lines too, on a line of its own where no item line has
    // the charge's VAT category.
    void balanceLinesToTheirCategories(std::vector<WrittenLine>& lines)
    {
        const QHash<int, int> categoryOf = m_src.lineCategories(m_invId);
        for (const StagingCategory& c : m_categories) {
            const int vatCat = *c.VatCat;
            std::vector<TStagedLine*> members;
            std::vector<WrittenLine*> written;
            for (WrittenLine& line : lines)
                if (categoryOf.value(line.invLineId, -1) == vatCat) {
                    members.push_back(&m_staged.lines[size_t(line.n - 1)]);
                    written.push_back(&line);
                }
            const double linesVat = c.VatAmount - c.ExpVatAmount - m_chargeSummary.feesVat.value(vatCat, 0);
            if (members.empty()) {
                chargesVatLine(vatCat, R(linesVat));
                continue;
            }
            std::vector<double> nets, vats;
            for (const TStagedLine* line : members) {
                nets.push_back(line->MyData_DLnetValue);
                vats.push_back(line->MyData_DLvatAmount);
            }
            const std::vector<qint64> netMoves = centsToTotal(nets, c.NetAmount);
            const std::vector<qint64> vatMoves = centsToTotal(vats, linesVat);
            for (size_t i = 0; i < members.size(); ++i) {
                if (netMoves[i] == 0 && vatMoves[i] == 0)
                    continue;
                TStagedLine& line = *members[i];
                line.MyData_DLnetValue = R(line.MyData_DLnetValue + double(netMoves[i]) / 100);
                line.MyData_DLvatAmount = R(line.MyData_DLvatAmount + double(vatMoves[i]) / 100);
                // The line's classification follows its net.
                const WrittenLine& w = *written[i];
                if (netMoves[i] != 0 && w.classIndex >= 0)
                    m_staged.classes[size_t(w.classIndex)].MyData_DCamount = R(w.classAmount + double(netMoves[i]) / 100);
            }
        }
    }

    // A line without net of its own for the VAT of charge rows whose VAT
    // category no item line has; its myDATA VAT category is theirs.
    void chargesVatLine(int vatCat, double vat)
    {
        if (vat == 0)
            return;
        for (const StagingCharge& charge : m_charges) {
            if (charge.ExpVatCat != vatCat)
                continue;
            const QVariant vatId = m_chargeVatIds.value(charge.ExpAnalLineID);
            if (vatId.isNull())
                continue;
            TStagedLine line = stagedLine(int(m_staged.lines.size()) + 1);
            line.MyData_DLnetValue = 0;
            line.MyData_DLvatCategory = vatId;
            line.MyData_DLvatAmount = vat;
            m_staged.lines.push_back(line);
            return;
        }
    }

    // Lines and classifications of an accommodation-tax document: only the rows
    // without an amount of their own, classified with the tax they carry.
    void accommodationTaxLines()
    {
        const DbRow& d = m_doc;
        int n = 0;
        int dcid = 0;
        for (const StagingAnalysisRow& r : m_src.analysis(m_invId, true)) {
            ++n;
            const double expences = r.Expences, vat = r.VatAmount, expVat = r.ExpVatAmount;
            const int expVatCat = r.ExpVatCat;
            TStagedLine line = stagedLine(n);
            line.MyData_DLnetValue = (expVatCat >= 0 && expences > 0) ? R(r.NetAmount + expences) : R(r.NetAmount);
            line.MyData_DLvatCategory = 8;
            line.MyData_DLvatAmount = (expVatCat > 0 && expences > 0 && expVat > 0) ? R(vat + expVat) : R(vat);
            line.MyData_DLvatExemptionCategory = d.value("MyData_vatExemptionCategory");
            m_staged.lines.push_back(line);

            int lineNum = 0;
            for (const StagingAnalysisRow& c : m_src.classifications(m_invId, r, false)) {
                ++dcid;
                ++lineNum;
                const double cExpences = c.Expences, cNet = c.NetAmount, cTaxes = c.Taxes;
                const int cAcn = c.MtrlAcnID.toInt();
                if (cExpences == 0 && cNet == 0 && cTaxes > 0 && cAcn == -1)
                    continue;
                if (cExpences > 0 && cNet == 0 && cAcn == -1)
                    addClass(n, dcid, lineNum, 1562000, 1005, R(cExpences));
                else
                    addClass(n, dcid, lineNum, QVariant(), charsCategoryOf(19, cAcn), R(cTaxes));
            }
        }
    }

    void chargeLines(bool accommodationTax)
    {
        const double net = m_doc.number("NetAmount");
        int n = 0;
        for (size_t i = 0; i < m_charges.size(); ++i) {
            const StagingCharge& c = m_charges[i];
            const int kind = c.ExpType.value_or(0);
            if (!accommodationTax && !c.MyData_ExpType && !c.MyData_ExpCatId && kind == 9999)
                continue; // the VAT-credit charge is not a myDATA tax
            ++n;
            const int myDataType = c.MyData_ExpType.value_or(0);
            const int category = c.MyData_ExpCatId.value_or(0);
            const QVariant categoryId = (kind == 0 && !c.MyData_ExpCatId && myDataType == 5)
                                            ? StoredAs<std::optional<int>>::to(c.ExpID)
                                            : QVariant(category);
            if (accommodationTax) {
                // The accommodation-type taxes are stated with their VAT, as are fees.
                const double v = qAbs(c.ExpVal);
                const double vv = qAbs(c.ExpVatVal);
                const bool withVat = kind == 4 || kind == 5 || (kind == 2 && (between(category, 6, 10) || between(category, 20, 30)));
                m_staged.charges.push_back(
                    TStagedCharge{0, n, n, myDataType, categoryId, withVat ? R(v + vv) : R(net), withVat ? R(v + vv) : R(v)});
                continue;
            }
            // A fee is stated with the VAT it carries; the others on the document's net.
            const double amount = m_chargeSummary.taxAmounts[i];
            m_staged.charges.push_back(
                TStagedCharge{0, n, n, myDataType, categoryId, m_chargeSummary.withVat[i] ? amount : R(net), amount});
        }
    }

    StagingSource& m_src;
    StagingWriter& m_out;
    int m_invId;
    DbRow m_doc;
    bool m_dlvType = false;
    std::vector<StagingCharge> m_charges;
    std::vector<StagingCategory> m_categories; // V_InvoiceVat's rows with a VAT category
    ChargeSummary m_chargeSummary;
    QHash<int, QVariant> m_chargeVatIds;  // the myDATA VAT category of each charge row
    TStagedDocument m_staged;
};

void report(const QString& text, PromptKind kind, bool showMessages)
{
    try {
        if (showMessages)
            UserPrompt::current().ask(text, kind, {PromptButton::Ok});
        else
            WriteDailyLog(text, LogCategory::General);
    } catch (...) {
        // Staging never raises, not even when its report cannot be written.
    }
}

} // namespace

bool IsDeliveryNoteInvoiceType(const QString& invoiceTypeCode) { return DeliveryNoteInvoiceTypes.contains(invoiceTypeCode); }

int GetMyDataCharsCategory(Database& db, int invoiceTypeId, int mtrlAcnId)
{
    const QVariant v =
        db.scalar(QStringLiteral("SELECT fnGetmyDataCharsCategory(?, ?) AS CharsCategory"), {invoiceTypeId, mtrlAcnId});
    return v.isNull() ? -1 : v.toInt();
}

int GetMyDataCharsType(Database& db, int charsCategoryId, int invoiceTypeId, int custAcnId, int mtrlSpecialType,
                       int mtrlAcnId)
{
    const QVariant v = db.scalar(QStringLiteral("SELECT fnGetmyDataCharsType(?, ?, ?, ?, ?) AS CharsType"),
                                 {charsCategoryId, invoiceTypeId, custAcnId, mtrlSpecialType, mtrlAcnId});
    return v.isNull() ? -1 : v.toInt();
}

void ResetMyDataCancelMark(Database& db, int invId)
{
    if (!FirstRow(db.exec(QStringLiteral("SELECT MyData_DHMark FROM MyData_DocHeader WHERE MyData_DHInvID = ?"), {invId})).found())
        return;
    db.exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHCanceledMark = NULL WHERE MyData_DHInvID = ? AND EXISTS "
                           "(SELECT * FROM MyData_DocHeader h WHERE h.MyData_DHInvID = ? AND h.MyData_DHCanceledMark IS NOT NULL "
                           "AND h.MyData_DHIsCancel = 1)"),
            {invId, invId});
}

void DeleteUnsentMyDataDoc(Database& db, int invId)
{
    const QString oldMark =
        db.scalar(QStringLiteral("SELECT MyData_DHMark FROM MyData_DocHeader WHERE MyData_DHInvID = ? ORDER BY MyData_DHID")
                      + db.dialect().limit(1),
                  {invId})
            .toString();
    // Lines, classifications and charge lines go with the header.
    db.exec(QStringLiteral("DELETE FROM MyData_DocHeader WHERE MyData_DHInvID = ? AND EXISTS "
                           "(SELECT * FROM MyData_DocHeader h WHERE h.MyData_DHInvID = ? AND h.MyData_DHCanceledMark IS NULL "
                           "AND h.MyData_DHIsCancel IN (0, 1))"),
            {invId, invId});
    // The accommodation-tax document of this one no longer refers to its old MARK.
    db.exec(QStringLiteral("UPDATE INVOICES SET MyData_DHcorrelatedInvoices = NULL WHERE AcmdnTaxPrevInvID = ? "
                           "AND MyData_DHcorrelatedInvoices = ? AND MyData_invoiceTypeID = 19"),
            {invId, oldMark});
}

void SyncInvVatExemption(Database& db, int invId)
{
    const QVariant current =
        db.scalar(QStringLiteral("SELECT MyData_vatExemptionCategory FROM INVOICES WHERE InvID = ?"), {invId});
    if (current.isNull())
        db.exec(QStringLiteral("UPDATE INVOICES SET MyData_vatExemptionCategory = (SELECT cs.MyData_vatExemptionCategory "
                               "FROM CUSTOMERS cs WHERE cs.CustID = INVOICES.CustID) "
                               "WHERE InvID = ? AND MyData_vatExemptionCategory IS NULL AND EXISTS (SELECT 1 FROM CUSTOMERS cs "
                               "WHERE cs.CustID = INVOICES.CustID AND cs.MyData_vatExemptionCategory IS NOT NULL)"),
                {invId});
    else
        db.exec(QStringLiteral("UPDATE INVOICES SET MyData_vatExemptionCategory = NULL "
                               "WHERE InvID = ? AND MyData_vatExemptionCategory IS NOT NULL AND EXISTS (SELECT 1 FROM CUSTOMERS cs "
                               "WHERE cs.CustID = INVOICES.CustID AND cs.MyData_vatExemptionCategory IS NULL)"),
                {invId});
}

QString StagingAnalysisSql(const Dialect& dialect) { return analysisSql(dialect); }

void InsertInvToMyData(Database& db, int invId, bool showMessages)
{
    QString message;
    PromptKind kind = PromptKind::Error;
    try {
        // One document goes the way of a batch: two reads, then a statement
        // per table written.
        Transaction tx(db);
        StagingSource source(db, {invId});
        StagingWriter writer(db, source);
        switch (Staging(source, writer, invId).run()) {
        case Staging::Outcome::Staged:
            writer.flush();
            tx.commit();
            break;
        case Staging::Outcome::AlreadyStaged:
            break;
        case Staging::Outcome::CancelledNotStaged:
            message = MyDataStaging::CancelledNotStaged;
            kind = PromptKind::Warning;
            break;
        }
    } catch (const std::exception& e) {
        message = MyDataStaging::ErrorReport.arg(errorClassName(e), errorText(e));
        kind = PromptKind::Error;
    }
    // Shown once the transaction is over, so no lock is held while the user reads.
    if (!message.isEmpty())
        report(message, kind, showMessages);
}

void InsertInvsToMyData(Database& db, const QList<int>& invIds, bool showMessages)
{
    for (qsizetype from = 0; from < invIds.size(); from += kBatchDocuments) {
        const QList<int> batch = invIds.mid(from, kBatchDocuments);
        int notCancelled = 0;
        try {
            Transaction tx(db);
            StagingSource source(db, batch);
            StagingWriter writer(db, source);
            for (int invId : batch)
                if (Staging(source, writer, invId).run() == Staging::Outcome::CancelledNotStaged)
                    ++notCancelled;
            writer.flush();
            tx.commit();
        } catch (const std::exception&) {
            // A failure stays with its document, reported as its own staging
            // reports it: the batch, rolled back, is staged document by document.
            for (int invId : batch)
                InsertInvToMyData(db, invId, showMessages);
            continue;
        }
        // Shown once the transaction is over, so no lock is held while the user reads.
        for (int i = 0; i < notCancelled; ++i)
            report(MyDataStaging::CancelledNotStaged, PromptKind::Warning, showMessages);
    }
}

TMyDataRecalcResult RecalcMyDataInvoice(Database& db, TDmMain& dm, int invId)
{
    const DbRow doc = FirstRow(db.exec(
        QStringLiteral("SELECT vi.InvID, vi.InvNum, vi.InvDate, vi.MyData_IsErp, vi.MyData_invoiceUid, vi.MyData_invoiceMark, "
                       "vi.MyData_authenticationCode, vi.isDeliveryNote, vi.MyData_sendDoc, vi.SrSaleMv, "
                       "t.MyData_invoiceTypeType FROM V_INVOICES vi "
                       "LEFT JOIN AADE_InvoiceTypes t ON t.MyData_invoiceTypeID = vi.MyData_invoiceTypeID WHERE vi.InvID = ?"),
        {invId}));
    if (!doc.found())
        return TMyDataRecalcResult::NoDocument;
    if (doc.integer("InvNum") == 0)
        throw Error(MyDataStaging::NotPrinted);
    const QDateTime invDate = StoredDateTime(doc.value("InvDate"));
    if (!dm.CheckMyDataInvDate(invDate))
        return TMyDataRecalcResult::BeforeStartDate;
    const bool hasUid = !doc.text("MyData_invoiceUid").isEmpty();
    const bool hasMark = !doc.text("MyData_invoiceMark").isEmpty();
    if (!doc.isNull("MyData_IsErp") && doc.integer("MyData_IsErp") == 0 && hasUid && hasMark
        && !doc.text("MyData_authenticationCode").isEmpty())
        return TMyDataRecalcResult::SentThroughProvider;
    if (IsDeliveryNoteInvoiceType(doc.text("MyData_invoiceTypeType")) || doc.flag("isDeliveryNote")) {
        if (hasUid && hasMark)
            return TMyDataRecalcResult::SentDeliveryNote;
        if (dm.CheckMyDataDiakInvDate(invDate) > 0)
            return TMyDataRecalcResult::BeforeDeliveryStartDate;
    }
    DeleteUnsentMyDataDoc(db, invId);
    const int sendDoc = doc.integer("MyData_sendDoc");
    if (sendDoc == 1 || (sendDoc == 0 && doc.integer("SrSaleMv") == 160)) {
        SyncInvVatExemption(db, invId);
        InsertInvToMyData(db, invId, true);
        return TMyDataRecalcResult::Restaged;
    }
    return TMyDataRecalcResult::Unstaged;
}

} // namespace qv
