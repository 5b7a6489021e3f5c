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
#include "shell/db/Transaction.h"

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

void insertRow(Database& db, const SqlStatement& insert) { db.exec(insert.sql, insert.values); }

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

ChargeSummary summariseCharges(const std::vector<DbRow>& charges, const std::vector<DbRow>& categories)
{
    ChargeSummary out;
    out.taxAmounts.assign(charges.size(), 0);
    out.withVat.assign(charges.size(), false);
    std::vector<std::optional<ChargeShape>> shapes;
    for (const DbRow& c : charges)
        shapes.push_back(ChargeShapeOf(c.optInteger("MyData_ExpType"), c.optInteger("ExpType")));

    for (const DbRow& category : categories) {
        const int vatCat = category.integer("VatCat");
        const double rate = category.number("VatPerc");
        std::vector<size_t> fees;
        std::vector<double> feeVats;
        double standing = 0;
        for (size_t i = 0; i < charges.size(); ++i) {
            if (charges[i].isNull("ExpVatCat") || charges[i].integer("ExpVatCat") != vatCat)
                continue;
            if (shapes[i] && shapes[i]->vat == ChargeVat::InTaxAmount) {
                fees.push_back(i);
                feeVats.push_back(R(charges[i].number("ExpVal") * rate / 100));
            } else {
                standing += charges[i].number("ExpVal");
            }
        }
        if (fees.empty())
            continue;
        const double chargesVat = R(category.number("Taxes") * rate / 100);
        const double feesVat = R(chargesVat - R(standing * rate / 100));
        const std::vector<qint64> moves = centsToTotal(feeVats, feesVat);
        for (size_t k = 0; k < fees.size(); ++k) {
            const double vat = R(feeVats[k] + double(moves[k]) / 100);
            out.taxAmounts[fees[k]] = qAbs(R(charges[fees[k]].number("ExpVal") + vat));
            out.withVat[fees[k]] = true;
        }
        out.feesVat.insert(vatCat, feesVat);
        out.feesVatTotal = R(out.feesVatTotal + feesVat);
    }
    for (size_t i = 0; i < charges.size(); ++i) {
        if (!out.withVat[i])
            out.taxAmounts[i] = R(qAbs(charges[i].number("ExpVal")));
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

// What the staging of a document reads: the document as V_INVOICES gives it,
// its charge lines, its analysis rows and the totals of its VAT categories.
// The classification rules and the document type codes are asked once per
// source for the same question.
class StagingSource {
public:
    explicit StagingSource(Database& db) : m_db(db) {}
    virtual ~StagingSource() = default;

    // Not found when there is no such document. Besides V_INVOICES' columns
    // the staging reads its totals NetAmount, Amount, VatAmount and TotAmount.
    virtual DbRow document(int invId) = 0;
    // V_EXPENSESANAL's rows of the document by ExpAnalLineID.
    virtual std::vector<DbRow> charges(int invId) = 0;
    // V_INVOICES_VATANAL's rows of the document by RowKind and InvLineID; with
    // withoutAmount only those with Amount and PayAmount 0.
    virtual std::vector<DbRow> analysis(int invId, bool withoutAmount) = 0;
    // The classification rows of an analysis row: the rows of
    // V_INVOICES_VATANAL_myDATA (of V_INVOICES_VATANAL_myDATA_grp1 for a
    // self-supply document) with its myDATA VAT category and key, by TotQty
    // (largest first) and VatPerc.
    virtual std::vector<DbRow> classifications(int invId, const DbRow& row, bool selfSupply) = 0;
    // The material account of a line of the document (V_MTRLINES), NULL when none.
    virtual QVariant materialAccount(int invId, const QVariant& invLineId) = 0;
    // The VAT category of each line of the document.
    virtual QHash<int, int> lineCategories(int invId) = 0;
    // V_InvoiceVat's rows of the document that have a VAT category.
    virtual std::vector<DbRow> vatCategories(int invId) = 0;

    // AADE_InvoiceTypes.MyData_invoiceTypeType of a type, empty when none.
    QString invoiceTypeType(int typeId)
    {
        const auto found = m_typeTypes.find(typeId);
        if (found != m_typeTypes.end())
            return found->second;
        const DbRow t = FirstRow(m_db.exec(
            QStringLiteral("SELECT MyData_invoiceTypeType FROM AADE_InvoiceTypes WHERE MyData_invoiceTypeID = ?"), {typeId}));
        return m_typeTypes[typeId] = t.found() ? t.text("MyData_invoiceTypeType") : QString();
    }
    int charsCategory(int invoiceTypeId, int mtrlAcnId)
    {
        const std::pair<int, int> key(invoiceTypeId, mtrlAcnId);
        const auto found = m_charsCategories.find(key);
        if (found != m_charsCategories.end())
            return found->second;
        return m_charsCategories[key] = GetMyDataCharsCategory(m_db, invoiceTypeId, mtrlAcnId);
    }
    int charsType(int charsCategoryId, int invoiceTypeId, int custAcnId, int mtrlSpecialType, int mtrlAcnId)
    {
        const std::array<int, 5> key{charsCategoryId, invoiceTypeId, custAcnId, mtrlSpecialType, mtrlAcnId};
        const auto found = m_charsTypes.find(key);
        if (found != m_charsTypes.end())
            return found->second;
        return m_charsTypes[key] =
                   GetMyDataCharsType(m_db, charsCategoryId, invoiceTypeId, custAcnId, mtrlSpecialType, mtrlAcnId);
    }

protected:
    Database& m_db;

private:
    std::map<int, QString> m_typeTypes;
    std::map<std::pair<int, int>, int> m_charsCategories;
    std::map<std::array<int, 5>, int> m_charsTypes;
};

// Where staged documents go, and what is already staged.
class StagingWriter {
public:
    virtual ~StagingWriter() = default;
    // Whether the document has a staging header, and the document type it was
    // staged with (0 when NULL).
    virtual std::optional<int> stagedType(const QVariant& invId) = 0;
    // Marks the header of a document as cancelled.
    virtual void markCancelled(const QVariant& invId) = 0;
    // Writes the document; false when a header for it appeared meanwhile
    // (another workstation staged it at the same moment), and nothing is written.
    virtual bool write(TStagedDocument&& doc) = 0;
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
        m_dlvType = IsDeliveryNoteInvoiceType(m_src.invoiceTypeType(type()));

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
        return m_out.write(std::move(m_staged)) ? Outcome::Staged : Outcome::AlreadyStaged;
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
        for (const DbRow& r : m_src.analysis(m_invId, false)) {
            const double amount = r.number("Amount"), expences = r.number("Expences"), taxes = r.number("Taxes");
            const double vat = r.number("VatAmount"), expVat = r.number("ExpVatAmount");
            const int expVatCat = r.integer("ExpVatCat");
            if (r.integer("RowKind") == 2 && !r.isNull("InvLineID"))
                m_chargeVatIds.insert(r.integer("InvLineID"), r.value("MyData_VatId"));
            if (RoundValue(r.number("fAmount"), 0) == 0 && amount == 0 && expences == 0 && taxes != 0)
                continue; // a charge line: it goes to the charge lines
            if (amount == 0 && expences == 0 && vat == 0 && expVat == 0 && taxes == 0 && !isDlv && !between(t, 20, 24))
                continue;

            ++n;
            const bool transport = (expVatCat > 0 && expences > 0 && expVat > 0) || (expences > 0 && r.integer("LowVat") == 2);
            TStagedLine line = stagedLine(n);
            if (isDlv) {
                line.MyData_DLquantity = transport ? QVariant(1) : r.value("TotQty");
                line.MyData_DLmeasurementUnit = transport ? QVariant(1) : r.value("MyData_measurementUnit");
            }
            double net;
            if (expVatCat >= 0 && expences > 0) {
                net = R(r.number("NetAmount") + expences);
            } else if (creditNote && r.integer("SpecialInvoiceType") == 1) {
                net = 0;
                netForcedToZero = true;
                m_staged.header.MyData_DHtotalNetValue = 0;
            } else {
                net = R(r.number("NetAmount"));
            }
            line.MyData_DLnetValue = net;
            const QVariant vatCategory = (isDlv && m_dlvType) ? QVariant(8) : r.value("MyData_VatId");
            line.MyData_DLvatCategory = vatCategory;
            line.MyData_DLvatAmount = (expVatCat > 0 && expences > 0 && expVat > 0) ? R(vat + expVat) : R(vat);
            if (!vatCategory.isNull() && IntInArray(vatCategory.toInt(), {7, 8}))
                line.MyData_DLvatExemptionCategory = d.value("MyData_vatExemptionCategory");
            const QVariant mtrlAcn = m_src.materialAccount(m_invId, r.value("InvLineID"));
            if (!mtrlAcn.isNull() && mtrlAcn.toInt() > 0)
                line.MyData_MtrlAcnID = mtrlAcn.toInt();
            if (!r.isNull("MyData_discountOption"))
                line.MyData_DLdiscountOption = asFlag(r.flag("MyData_discountOption"));
            if (isDlv) {
                line.MyData_DLitemCode = transport ? QStringLiteral("ΜΤΦΡ") : r.text("MtrlCode");
                line.MyData_DLitemDescr = (transport ? r.text("ExpDesc") : r.text("MtrlDesc")).left(300);
            }
            m_staged.lines.push_back(line);
            if (r.integer("RowKind") == 1)
                itemLines.push_back({n, r.integer("InvLineID"), -1, 0});

            int lineNum = 0;
            for (const DbRow& c : m_src.classifications(m_invId, r, t == 15 || t == 16)) {
                ++dcid;
                ++lineNum;
                const double cExpences = c.number("Expences"), cNet = c.number("NetAmount");
                const int cAcn = c.integer("MtrlAcnID");
                if (cExpences == 0 && cNet == 0 && c.number("Taxes") != 0 && cAcn == -1)
                    continue; // a charge line whose key is also this line's
                if (cExpences > 0 && cNet == 0 && cAcn == -1) {
                    addClass(n, dcid, lineNum, 1562000, 1005, R(cExpences));
                    continue;
                }
                int written, k;
                if (!d.isNull("SpecialCharsCategoryID")) {
                    written = d.integer("SpecialCharsCategoryID");
                    k = m_src.charsCategory(t, cAcn);
                } else {
                    k = written = m_src.charsCategory(classType, cAcn);
                }
                const int special = c.integer("MtrlSpecialType");
                const int charsType = m_src.charsType(k, classType, d.integer("CustAcnID"), special, cAcn);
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
        for (const DbRow& c : m_categories) {
            const int vatCat = c.integer("VatCat");
            std::vector<TStagedLine*> members;
            std::vector<WrittenLine*> written;
            for (WrittenLine& line : lines)
                if (categoryOf.value(line.invLineId, -1) == vatCat) {
                    members.push_back(&m_staged.lines[size_t(line.n - 1)]);
                    written.push_back(&line);
                }
            const double linesVat =
                c.number("VatAmount") - c.number("ExpVatAmount") - m_chargeSummary.feesVat.value(vatCat, 0);
            if (members.empty()) {
                chargesVatLine(vatCat, R(linesVat));
                continue;
            }
            std::vector<double> nets, vats;
            for (const TStagedLine* line : members) {
                nets.push_back(line->MyData_DLnetValue);
                vats.push_back(line->MyData_DLvatAmount);
            }
            const std::vector<qint64> netMoves = centsToTotal(nets, c.number("NetAmount"));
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
        for (const DbRow& charge : m_charges) {
            if (charge.isNull("ExpVatCat") || charge.integer("ExpVatCat") != vatCat)
                continue;
            const QVariant vatId = m_chargeVatIds.value(charge.integer("ExpAnalLineID"));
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
        for (const DbRow& r : m_src.analysis(m_invId, true)) {
            ++n;
            const double expences = r.number("Expences"), vat = r.number("VatAmount"), expVat = r.number("ExpVatAmount");
            const int expVatCat = r.integer("ExpVatCat");
            TStagedLine line = stagedLine(n);
            line.MyData_DLnetValue =
                (expVatCat >= 0 && expences > 0) ? R(r.number("NetAmount") + expences) : R(r.number("NetAmount"));
            line.MyData_DLvatCategory = 8;
            line.MyData_DLvatAmount = (expVatCat > 0 && expences > 0 && expVat > 0) ? R(vat + expVat) : R(vat);
            line.MyData_DLvatExemptionCategory = d.value("MyData_vatExemptionCategory");
            m_staged.lines.push_back(line);

            int lineNum = 0;
            for (const DbRow& c : m_src.classifications(m_invId, r, false)) {
                ++dcid;
                ++lineNum;
                const double cExpences = c.number("Expences"), cNet = c.number("NetAmount"), cTaxes = c.number("Taxes");
                const int cAcn = c.integer("MtrlAcnID");
                if (cExpences == 0 && cNet == 0 && cTaxes > 0 && cAcn == -1)
                    continue;
                if (cExpences > 0 && cNet == 0 && cAcn == -1)
                    addClass(n, dcid, lineNum, 1562000, 1005, R(cExpences));
                else
                    addClass(n, dcid, lineNum, QVariant(), m_src.charsCategory(19, cAcn), R(cTaxes));
            }
        }
    }

    void chargeLines(bool accommodationTax)
    {
        const double net = m_doc.number("NetAmount");
        int n = 0;
        for (size_t i = 0; i < m_charges.size(); ++i) {
            const DbRow& c = m_charges[i];
            const int kind = c.integer("ExpType");
            if (!accommodationTax && c.isNull("MyData_ExpType") && c.isNull("MyData_ExpCatId") && kind == 9999)
                continue; // the VAT-credit charge is not a myDATA tax
            ++n;
            const int myDataType = c.integer("MyData_ExpType");
            const int category = c.integer("MyData_ExpCatId");
            const QVariant categoryId = (kind == 0 && c.isNull("MyData_ExpCatId") && myDataType == 5)
                                            ? c.value("ExpID")
                                            : QVariant(category);
            if (accommodationTax) {
                // The accommodation-type taxes are stated with their VAT, as are fees.
                const double v = qAbs(c.number("ExpVal"));
                const double vv = qAbs(c.number("ExpVatVal"));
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
    std::vector<DbRow> m_charges;
    std::vector<DbRow> m_categories;      // V_InvoiceVat's rows with a VAT category
    ChargeSummary m_chargeSummary;
    QHash<int, QVariant> m_chargeVatIds;  // the myDATA VAT category of each charge row
    TStagedDocument m_staged;
};

// The staging of one document as the program always did it: each read a
// statement of its own on the views, the classifications one read per line.
class ViewStagingSource : public StagingSource {
public:
    using StagingSource::StagingSource;

    DbRow document(int invId) override
    {
        return FirstRow(m_db.exec(QStringLiteral("SELECT * FROM V_INVOICES WHERE InvID = ?"), {invId}));
    }
    std::vector<DbRow> charges(int invId) override
    {
        return AllRows(
            m_db.exec(QStringLiteral("SELECT * FROM V_EXPENSESANAL WHERE InvId = ? ORDER BY ExpAnalLineID"), {invId}));
    }
    std::vector<DbRow> analysis(int invId, bool withoutAmount) override
    {
        return AllRows(m_db.exec(QStringLiteral("SELECT * FROM V_INVOICES_VATANAL WHERE InvID = ?%1 ORDER BY RowKind, InvLineID")
                                     .arg(withoutAmount ? QStringLiteral(" AND Amount = 0 AND PayAmount = 0") : QString()),
                                 {invId}));
    }
    std::vector<DbRow> classifications(int invId, const DbRow& r, bool selfSupply) override
    {
        const QString view = selfSupply ? QStringLiteral("V_INVOICES_VATANAL_myDATA_grp1")
                                        : QStringLiteral("V_INVOICES_VATANAL_myDATA");
        return AllRows(m_db.exec(QStringLiteral("SELECT * FROM %1 WHERE InvID = ? AND MyData_VatId = ? AND InvLineID = ? "
                                                "ORDER BY TotQty DESC, VatPerc ASC")
                                     .arg(view),
                                 {invId, r.value("MyData_VatId"), r.value("InvLineID")}));
    }
    QVariant materialAccount(int invId, const QVariant& invLineId) override
    {
        if (!m_materialAccounts) {
            m_materialAccounts.emplace();
            for (const DbRow& l :
                 AllRows(m_db.exec(QStringLiteral("SELECT InvLineID, MtrlAcnID FROM V_MTRLINES WHERE InvID = ?"), {invId})))
                if (!m_materialAccounts->contains(l.integer("InvLineID")))
                    m_materialAccounts->insert(l.integer("InvLineID"), l.value("MtrlAcnID"));
        }
        return invLineId.isNull() ? QVariant() : m_materialAccounts->value(invLineId.toInt());
    }
    QHash<int, int> lineCategories(int invId) override
    {
        QHash<int, int> categoryOf;
        for (const DbRow& l :
             AllRows(m_db.exec(QStringLiteral("SELECT InvLineID, VatCat FROM INVLINES WHERE InvID = ?"), {invId})))
            categoryOf.insert(l.integer("InvLineID"), l.integer("VatCat"));
        return categoryOf;
    }
    std::vector<DbRow> vatCategories(int invId) override
    {
        return AllRows(m_db.exec(QStringLiteral("SELECT VatCat, NetAmount, VatAmount, ExpVatAmount, Taxes, VatPerc "
                                                "FROM V_InvoiceVat WHERE InvID = ? AND VatCat IS NOT NULL"),
                                 {invId}));
    }

private:
    // One source stages one document: its lines' accounts are read once.
    std::optional<QHash<int, QVariant>> m_materialAccounts;
};

// Writes each staged document at once: the header, answering its key, then
// its rows one by one.
class DirectStagingWriter : public StagingWriter {
public:
    explicit DirectStagingWriter(Database& db) : m_db(db) {}

    std::optional<int> stagedType(const QVariant& invId) override
    {
        const DbRow h = FirstRow(m_db.exec(
            QStringLiteral("SELECT MyData_DHinvoiceTypeID FROM MyData_DocHeader WHERE MyData_DHInvID = ?"), {invId}));
        if (!h.found())
            return std::nullopt;
        return h.integer("MyData_DHinvoiceTypeID");
    }
    void markCancelled(const QVariant& invId) override
    {
        m_db.exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHIsCancel = 1 WHERE MyData_DHInvID = ?"), {invId});
    }
    bool write(TStagedDocument&& doc) override
    {
        // The document id is unique among headers: a header another workstation
        // has just written wins, and this staging writes nothing.
        const SqlStatement insert = stagedHeaders().insert(doc.header);
        const DbRow staged = FirstRow(m_db.exec(
            insert.sql + QStringLiteral(" ON CONFLICT (MyData_DHInvID) DO NOTHING RETURNING MyData_DHID"), insert.values));
        if (!staged.found())
            return false;
        const int dhid = staged.integer("MyData_DHID");
        for (TStagedLine& l : doc.lines) {
            l.MyData_DHID = dhid;
            insertRow(m_db, stagedLines().insert(l));
        }
        for (TStagedClass& c : doc.classes) {
            c.MyData_DHID = dhid;
            insertRow(m_db, stagedClasses().insert(c));
        }
        for (TStagedCharge& c : doc.charges) {
            c.MyData_DHID = dhid;
            insertRow(m_db, stagedCharges().insert(c));
        }
        return true;
    }

private:
    Database& m_db;
};

// The documents of a batch bound as one list: a fixed number of marks, the
// places after the last document NULL, so each read is one prepared statement.
constexpr int kBatchDocuments = 256;

QString batchMarks()
{
    static const QString marks = [] {
        QStringList m;
        for (int i = 0; i < kBatchDocuments; ++i)
            m << QStringLiteral("?");
        return QStringLiteral("(") + m.join(QStringLiteral(", ")) + QStringLiteral(")");
    }();
    return marks;
}

QVariantList batchValues(const QList<int>& invIds)
{
    QVariantList values;
    values.reserve(kBatchDocuments);
    for (int id : invIds)
        values << id;
    while (values.size() < kBatchDocuments)
        values << QVariant();
    return values;
}

// A row of values made in memory, read as any row of a query.
DbRow rowOf(std::initializer_list<std::pair<const char*, QVariant>> columns)
{
    QSqlRecord record;
    for (const auto& [name, value] : columns) {
        QSqlField field(QLatin1String(name), value.metaType());
        field.setValue(value);
        record.append(field);
    }
    return DbRow(record);
}

// The rows of a query by the document each belongs to (its first column).
QHash<int, std::vector<DbRow>> rowsByDocument(QSqlQuery query)
{
    QHash<int, std::vector<DbRow>> rows;
    for (DbRow& r : AllRows(std::move(query)))
        rows[r.integer("InvID")].push_back(std::move(r));
    return rows;
}

// The reads of a batch of documents, each one statement for the whole batch;
// the staging rules then work from memory. The views and their columns are
// those the staging of one document reads, so the rows are the same.
class BatchStagingSource : public StagingSource {
public:
    BatchStagingSource(Database& db, const QList<int>& invIds) : StagingSource(db)
    {
        const QVariantList ids = batchValues(invIds);
        const QString in = batchMarks();
        for (DbRow& r : AllRows(m_db.exec(
                 QStringLiteral(
                     "SELECT InvID, MyData_invoiceTypeID, SrSaleMv, GsisSeriesCode, InvIDS, MyData_TransmissionFailure, "
                     "MyData_TransFailureDate, CustID, VatNum, MyData_branchCode, SeriesSr, InvNum, InvDate, "
                     "MyData_vatPaymentSuspension, MyData_selfPricing, MyData_paymentMethodType, Expences, "
                     "MyData_DHcorrelatedInvoices, InvCode, InvDispatchDate, InvDispatchTime, TruckNo, MyData_movePerpose, "
                     "MyData_specialInvoiceCategory, ReverseDeliveryNote, ReverseDeliveryNotePurpose, isDeliveryNote, "
                     "SpecialCharsCategoryID, CustAcnID, MyData_vatExemptionCategory FROM V_INVOICES WHERE InvID IN ")
                     + in,
                 ids)))
            m_docs.insert(r.integer("InvID"), std::move(r));
        m_charges = rowsByDocument(m_db.exec(
            QStringLiteral("SELECT InvId AS InvID, ExpAnalLineID, ExpID, ExpVal, ExpVatVal, ExpType, MyData_ExpType, "
                           "MyData_ExpCatId, ExpVatCat FROM V_EXPENSESANAL WHERE InvId IN ")
                + in + QStringLiteral(" ORDER BY InvId, ExpAnalLineID"),
            ids));
        m_analysis = rowsByDocument(m_db.exec(
            QStringLiteral("SELECT InvID, InvLineID, RowKind, Amount, PayAmount, Expences, Taxes, VatAmount, ExpVatAmount, "
                           "ExpVatCat, fAmount, NetAmount, TotQty, VatPerc, LowVat, SpecialInvoiceType, MyData_VatId, "
                           "MtrlAcnID, MtrlSpecialType, MtrlCode, MtrlDesc, ExpDesc, MyData_measurementUnit, "
                           "MyData_discountOption FROM V_INVOICES_VATANAL_myDATA WHERE InvID IN ")
                + in + QStringLiteral(" ORDER BY InvID, RowKind, InvLineID"),
            ids));
        m_categories = rowsByDocument(m_db.exec(
            QStringLiteral("SELECT InvID, VatCat, NetAmount, Amount, VatAmount, ExpVatAmount, Taxes, VatPerc, PayAmount "
                           "FROM V_InvoiceVat WHERE InvID IN ")
                + in,
            ids));
        for (const DbRow& l : AllRows(
                 m_db.exec(QStringLiteral("SELECT InvID, InvLineID, VatCat FROM INVLINES WHERE InvID IN ") + in, ids)))
            m_lineCategories[l.integer("InvID")].insert(l.integer("InvLineID"), l.integer("VatCat"));
        for (const DbRow& l : AllRows(
                 m_db.exec(QStringLiteral("SELECT InvID, InvLineID, MtrlAcnID FROM V_MTRLINES WHERE InvID IN ") + in, ids))) {
            QHash<int, QVariant>& accounts = m_accounts[l.integer("InvID")];
            if (!accounts.contains(l.integer("InvLineID")))
                accounts.insert(l.integer("InvLineID"), l.value("MtrlAcnID"));
        }
    }

    DbRow document(int invId) override
    {
        const auto found = m_docs.constFind(invId);
        if (found == m_docs.constEnd())
            return {};
        // V_INVOICES' totals are the sums of the document's VAT categories.
        const std::vector<DbRow>& categories = rowsOf(m_categories, invId);
        const auto sum = [&](const char* column) -> QVariant {
            if (categories.empty())
                return QVariant(QMetaType(QMetaType::Double));
            double s = 0;
            for (const DbRow& c : categories)
                s += c.number(column);
            return s;
        };
        QSqlRecord record = found->record();
        const QVariant pay = sum("PayAmount"), vat = sum("VatAmount");
        const std::pair<const char*, QVariant> totals[] = {
            {"NetAmount", sum("NetAmount")},
            {"Amount", sum("Amount")},
            {"VatAmount", vat},
            {"TotAmount", categories.empty() ? QVariant(QMetaType(QMetaType::Double)) : QVariant(pay.toDouble() + vat.toDouble())}};
        for (const auto& [name, value] : totals) {
            QSqlField field(QLatin1String(name), QMetaType(QMetaType::Double));
            field.setValue(value);
            record.append(field);
        }
        return DbRow(record);
    }
    std::vector<DbRow> charges(int invId) override { return m_charges.value(invId); }
    std::vector<DbRow> analysis(int invId, bool withoutAmount) override
    {
        std::vector<DbRow> rows = m_analysis.value(invId);
        if (withoutAmount)
            std::erase_if(rows, [](const DbRow& r) { return r.number("Amount") != 0 || r.number("PayAmount") != 0; });
        return rows;
    }
    std::vector<DbRow> classifications(int invId, const DbRow& row, bool selfSupply) override
    {
        const QVariant vatId = row.value("MyData_VatId"), key = row.value("InvLineID");
        std::vector<DbRow> rows;
        if (vatId.isNull() || key.isNull())
            return rows; // compared with NULL, nothing matches
        for (const DbRow& r : rowsOf(m_analysis, invId))
            if (!r.isNull("MyData_VatId") && r.integer("MyData_VatId") == vatId.toInt() && !r.isNull("InvLineID")
                && r.integer("InvLineID") == key.toInt())
                rows.push_back(r);
        if (selfSupply)
            rows = grouped(rows);
        std::stable_sort(rows.begin(), rows.end(), [](const DbRow& a, const DbRow& b) {
            if (a.number("TotQty") != b.number("TotQty"))
                return a.number("TotQty") > b.number("TotQty");
            return a.number("VatPerc") < b.number("VatPerc");
        });
        return rows;
    }
    QVariant materialAccount(int invId, const QVariant& invLineId) override
    {
        return invLineId.isNull() ? QVariant() : m_accounts.value(invId).value(invLineId.toInt());
    }
    QHash<int, int> lineCategories(int invId) override { return m_lineCategories.value(invId); }
    std::vector<DbRow> vatCategories(int invId) override
    {
        std::vector<DbRow> rows = m_categories.value(invId);
        std::erase_if(rows, [](const DbRow& r) { return r.isNull("VatCat"); });
        return rows;
    }

private:
    static const std::vector<DbRow>& rowsOf(const QHash<int, std::vector<DbRow>>& rows, int invId)
    {
        static const std::vector<DbRow> none;
        const auto found = rows.constFind(invId);
        return found == rows.constEnd() ? none : *found;
    }

    // V_INVOICES_VATANAL_myDATA_grp1: the rows of one key and VAT category
    // added up per material category, special type and rate.
    static std::vector<DbRow> grouped(const std::vector<DbRow>& rows)
    {
        struct Sums {
            DbRow first;
            double qty = 0, net = 0, expences = 0, taxes = 0;
        };
        std::vector<Sums> groups;
        const auto sameGroup = [](const DbRow& a, const DbRow& b) {
            return a.value("MtrlAcnID") == b.value("MtrlAcnID") && a.value("MtrlSpecialType") == b.value("MtrlSpecialType")
                   && a.value("VatPerc") == b.value("VatPerc");
        };
        for (const DbRow& r : rows) {
            auto g = std::find_if(groups.begin(), groups.end(), [&](const Sums& s) { return sameGroup(s.first, r); });
            if (g == groups.end())
                g = groups.insert(groups.end(), Sums{r});
            g->qty += r.number("TotQty");
            g->net += r.number("NetAmount");
            g->expences += r.number("Expences");
            g->taxes += r.number("Taxes");
        }
        std::vector<DbRow> out;
        for (const Sums& s : groups)
            out.push_back(rowOf({{"MtrlAcnID", s.first.value("MtrlAcnID")},
                                 {"MtrlSpecialType", s.first.value("MtrlSpecialType")},
                                 {"VatPerc", s.first.value("VatPerc")},
                                 {"TotQty", s.qty},
                                 {"NetAmount", s.net},
                                 {"Expences", s.expences},
                                 {"Taxes", s.taxes}}));
        return out;
    }

    QHash<int, DbRow> m_docs;
    QHash<int, std::vector<DbRow>> m_charges, m_analysis, m_categories;
    QHash<int, QHash<int, int>> m_lineCategories;
    QHash<int, QHash<int, QVariant>> m_accounts;
};

// Writes rows in statements of several rows each: a few fixed counts, so a
// few prepared statements serve any number of rows. Each statement's answer
// (a RETURNING clause in suffix) goes to answer row by row.
template <class Record>
void insertInChunks(Database& db, const ColumnMap<Record>& map, const std::vector<Record>& rows, const QString& suffix = {},
                    const std::function<void(const DbRow&)>& answer = {})
{
    size_t at = 0;
    for (const size_t chunk : {size_t(64), size_t(16), size_t(4), size_t(1)})
        for (; rows.size() - at >= chunk; at += chunk) {
            const SqlStatement insert = map.insertRows(rows.begin() + qsizetype(at), rows.begin() + qsizetype(at + chunk));
            QSqlQuery q = db.exec(insert.sql + suffix, insert.values);
            if (answer)
                for (const DbRow& r : AllRows(std::move(q)))
                    answer(r);
        }
}

// Holds the staged documents of a batch and writes them together: the
// headers (answering their keys), then the lines, classifications and charge
// lines of all of them.
class BatchStagingWriter : public StagingWriter {
public:
    BatchStagingWriter(Database& db, const QList<int>& invIds) : m_db(db), m_batch(invIds.begin(), invIds.end())
    {
        for (const DbRow& h : AllRows(m_db.exec(
                 QStringLiteral("SELECT MyData_DHInvID, MyData_DHinvoiceTypeID FROM MyData_DocHeader WHERE MyData_DHInvID IN ")
                     + batchMarks(),
                 batchValues(invIds))))
            m_staged.insert(h.integer("MyData_DHInvID"), h.integer("MyData_DHinvoiceTypeID"));
    }

    std::optional<int> stagedType(const QVariant& invId) override
    {
        const int id = invId.toInt();
        const auto found = m_staged.constFind(id);
        if (found != m_staged.constEnd())
            return *found;
        if (m_batch.contains(id))
            return std::nullopt;
        return DirectStagingWriter(m_db).stagedType(invId);
    }
    void markCancelled(const QVariant& invId) override
    {
        flush();
        DirectStagingWriter(m_db).markCancelled(invId);
    }
    bool write(TStagedDocument&& doc) override
    {
        m_staged.insert(doc.header.MyData_DHInvID, doc.header.MyData_DHinvoiceTypeID.toInt());
        m_pending.push_back(std::move(doc));
        return true;
    }

    void flush()
    {
        if (m_pending.empty())
            return;
        // A header another workstation has just written wins: that document's
        // rows are not written.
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
    QSet<int> m_batch;
    QHash<int, int> m_staged; // headers there or pending: the document type
    std::vector<TStagedDocument> m_pending;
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

void InsertInvToMyData(Database& db, int invId, bool showMessages)
{
    QString message;
    PromptKind kind = PromptKind::Error;
    try {
        Transaction tx(db);
        ViewStagingSource source(db);
        DirectStagingWriter writer(db);
        switch (Staging(source, writer, invId).run()) {
        case Staging::Outcome::Staged:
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
            BatchStagingSource source(db, batch);
            BatchStagingWriter writer(db, batch);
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
