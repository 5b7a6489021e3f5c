#include "mydata/MyDataInsert.h"

#include "shell/core/TextRoutines.h"
#include "shell/db/ColumnMap.h"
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
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>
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

// The six running totals of a document's charges.
struct ChargeTotals {
    double withheld = 0, fees = 0, feesVat = 0, stampDuty = 0, otherTaxes = 0, deductions = 0;
};

ChargeTotals chargeTotals(const std::vector<DbRow>& charges, bool otherTaxesOnly)
{
    ChargeTotals t;
    for (const DbRow& c : charges) {
        const int myDataType = c.integer("MyData_ExpType");
        const int kind = c.integer("ExpType");
        const double v = qAbs(c.number("ExpVal"));
        const double vv = qAbs(c.number("ExpVatVal"));
        if (myDataType == 3 && kind == 2)
            t.otherTaxes = R(t.otherTaxes + v);
        if (otherTaxesOnly)
            continue;
        if (myDataType == 1 && (kind == 1 || kind == 6))
            t.withheld = R(t.withheld + v);
        if (myDataType == 2 && (kind == 4 || kind == 5)) {
            t.fees = R(t.fees + v + vv);
            t.feesVat = R(t.feesVat + vv);
        }
        if (myDataType == 4 && kind == 3)
            t.stampDuty = R(t.stampDuty + v);
        if (myDataType == 5 && kind == 0)
            t.deductions = R(t.deductions + v);
    }
    return t;
}

// One document being staged.
class Staging {
public:
    enum class Outcome { Staged, AlreadyStaged, CancelledNotStaged };

    Staging(Database& db, int invId) : m_db(db), m_invId(invId) {}

    Outcome run()
    {
        m_doc = FirstRow(m_db.exec(QStringLiteral("SELECT * FROM V_INVOICES WHERE InvID = ?"), {m_invId}));
        if (!m_doc.found())
            throw Error(MyDataStaging::DocumentNotFound);
        const DbRow docType = FirstRow(
            m_db.exec(QStringLiteral("SELECT * FROM AADE_InvoiceTypes WHERE MyData_invoiceTypeID = ?"), {type()}));
        m_dlvType = docType.found() && IsDeliveryNoteInvoiceType(docType.text("MyData_invoiceTypeType"));

        // A special cancelling document only marks the staging of the one it cancels.
        if (m_doc.integer("SrSaleMv") == 160 && m_doc.integer("GsisSeriesCode") == 215) {
            const QVariant cancelled = m_doc.value("InvIDS");
            if (cancelled.isNull()
                || m_db.scalar(QStringLiteral("SELECT MyData_DHID FROM MyData_DocHeader WHERE MyData_DHInvID = ?"), {cancelled})
                       .isNull())
                return Outcome::CancelledNotStaged;
            m_db.exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHIsCancel = 1 WHERE MyData_DHInvID = ?"), {cancelled});
            return Outcome::Staged;
        }

        if (!m_db.scalar(QStringLiteral("SELECT MyData_DHID FROM MyData_DocHeader WHERE MyData_DHInvID = ?"), {m_invId})
                 .isNull())
            return Outcome::AlreadyStaged;

        m_charges = AllRows(
            m_db.exec(QStringLiteral("SELECT * FROM V_EXPENSESANAL WHERE InvId = ? ORDER BY ExpAnalLineID"), {m_invId}));
        const bool accommodationTax = type() == 19;
        if (!insertHeader(accommodationTax))
            return Outcome::AlreadyStaged; // another workstation staged it at the same moment
        if (accommodationTax) {
            accommodationTaxLines();
            chargeLines(true);
        } else {
            lines();
            chargeLines(false);
        }
        return Outcome::Staged;
    }

private:
    int type() const { return m_doc.integer("MyData_invoiceTypeID"); }

    // The header; false when one appeared meanwhile.
    bool insertHeader(bool accommodationTax)
    {
        const DbRow& d = m_doc;
        const int t = type();
        const ChargeTotals totals = chargeTotals(m_charges, accommodationTax);
        const QDateTime now = Clock::current().now();

        TStagedHeader h;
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
        h.MyData_DHtotalOtherTaxesAmount = totals.otherTaxes;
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
            h.MyData_DHtotalWithheldAmount = totals.withheld;
            h.MyData_DHtotalFeesAmount = totals.fees;
            h.MyData_DHtotalStampDutyAmount = totals.stampDuty;
            h.MyData_DHtotalDeductionsAmount = totals.deductions;
            h.MyData_DHtotalVatAmount = R(d.number("VatAmount") - totals.feesVat);
            h.MyData_DHtotalGrossValue = R(d.number("Amount") + d.number("VatAmount"));
            h.DHreverseDeliveryNote = asFlag(d.flag("ReverseDeliveryNote"));
            const int reversePurpose = d.integer("ReverseDeliveryNotePurpose");
            if (t == 28 && between(reversePurpose, 1, 5))
                h.DHreverseDeliveryNotePurpose = reversePurpose;
        }

        // The document id is unique among headers: a header another workstation
        // has just written wins, and this staging writes nothing.
        const SqlStatement insert = stagedHeaders().insert(h);
        QSqlQuery q = m_db.exec(
            insert.sql + QStringLiteral(" ON CONFLICT (MyData_DHInvID) DO NOTHING RETURNING MyData_DHID"), insert.values);
        const DbRow staged = FirstRow(std::move(q));
        if (!staged.found())
            return false;
        m_dhid = staged.integer("MyData_DHID");
        return true;
    }

    // A line of the staged document, numbered n.
    TStagedLine stagedLine(int n) const
    {
        TStagedLine line;
        line.MyData_DHID = m_dhid;
        line.MyData_DLID = n;
        line.MyData_DLlineNum = n;
        return line;
    }

    void insertClass(int dlid, int dcid, int lineNum, const QVariant& type, const QVariant& category, double amount)
    {
        insertRow(m_db, stagedClasses().insert(TStagedClass{m_dhid, dlid, dcid, lineNum, type, category, amount}));
    }

    std::vector<DbRow> classificationRows(const DbRow& r, bool selfSupplyView)
    {
        const QString view = selfSupplyView ? QStringLiteral("V_INVOICES_VATANAL_myDATA_grp1")
                                            : QStringLiteral("V_INVOICES_VATANAL_myDATA");
        return AllRows(m_db.exec(QStringLiteral("SELECT * FROM %1 WHERE InvID = ? AND MyData_VatId = ? AND InvLineID = ? "
                                             "ORDER BY TotQty DESC, VatPerc ASC")
                                  .arg(view),
                              {m_invId, r.value("MyData_VatId"), r.value("InvLineID")}));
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
            relType = m_db.scalar(QStringLiteral("SELECT MyData_DHinvoiceTypeID FROM MyData_DocHeader WHERE MyData_DHInvID = ?"),
                                  {d.value("InvIDS")})
                          .toInt();
            fromTitle = relType == 11 || relType == 12;
        }
        const int classType = fromTitle ? relType : t;

        const std::vector<DbRow> analysis = AllRows(m_db.exec(
            QStringLiteral("SELECT * FROM V_INVOICES_VATANAL WHERE InvID = ? ORDER BY RowKind, InvLineID"), {m_invId}));
        int n = 0;
        int dcid = 0;
        std::vector<WrittenLine> itemLines;
        bool netForcedToZero = false;
        for (const DbRow& r : analysis) {
            const double amount = r.number("Amount"), expences = r.number("Expences"), taxes = r.number("Taxes");
            const double vat = r.number("VatAmount"), expVat = r.number("ExpVatAmount");
            const int expVatCat = r.integer("ExpVatCat");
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
                m_db.exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHtotalNetValue = 0 WHERE MyData_DHID = ?"),
                          {m_dhid});
            } else {
                net = R(r.number("NetAmount"));
            }
            line.MyData_DLnetValue = net;
            const QVariant vatCategory = (isDlv && m_dlvType) ? QVariant(8) : r.value("MyData_VatId");
            line.MyData_DLvatCategory = vatCategory;
            line.MyData_DLvatAmount = (expVatCat > 0 && expences > 0 && expVat > 0) ? R(vat + expVat) : R(vat);
            if (!vatCategory.isNull() && IntInArray(vatCategory.toInt(), {7, 8}))
                line.MyData_DLvatExemptionCategory = d.value("MyData_vatExemptionCategory");
            const QVariant mtrlAcn = materialAccountOf(r.value("InvLineID"));
            if (!mtrlAcn.isNull() && mtrlAcn.toInt() > 0)
                line.MyData_MtrlAcnID = mtrlAcn.toInt();
            if (!r.isNull("MyData_discountOption"))
                line.MyData_DLdiscountOption = asFlag(r.flag("MyData_discountOption"));
            if (isDlv) {
                line.MyData_DLitemCode = transport ? QStringLiteral("ΜΤΦΡ") : r.text("MtrlCode");
                line.MyData_DLitemDescr = (transport ? r.text("ExpDesc") : r.text("MtrlDesc")).left(300);
            }
            insertRow(m_db, stagedLines().insert(line));
            if (r.integer("RowKind") == 1)
                itemLines.push_back({n, r.integer("InvLineID"), line.MyData_DLnetValue, line.MyData_DLvatAmount, 0, 0});

            int lineNum = 0;
            for (const DbRow& c : classificationRows(r, t == 15 || t == 16)) {
                ++dcid;
                ++lineNum;
                const double cExpences = c.number("Expences"), cNet = c.number("NetAmount");
                const int cAcn = c.integer("MtrlAcnID");
                if (cExpences == 0 && cNet == 0 && c.number("Taxes") != 0 && cAcn == -1)
                    continue; // a charge line whose key is also this line's
                if (cExpences > 0 && cNet == 0 && cAcn == -1) {
                    insertClass(n, dcid, lineNum, 1562000, 1005, R(cExpences));
                    continue;
                }
                int written, k;
                if (!d.isNull("SpecialCharsCategoryID")) {
                    written = d.integer("SpecialCharsCategoryID");
                    k = charsCategory(t, cAcn);
                } else {
                    k = written = charsCategory(classType, cAcn);
                }
                const int special = c.integer("MtrlSpecialType");
                const int charsType = charsTypeOf(k, classType, d.integer("CustAcnID"), special, cAcn);
                const double classAmount = ((creditNote && special == 3) || m_dlvType) ? 0 : R(cNet);
                insertClass(n, dcid, lineNum, charsType, written, classAmount);
                if (!itemLines.empty() && itemLines.back().n == n && qAbs(classAmount) > qAbs(itemLines.back().classAmount)) {
                    itemLines.back().classAmount = classAmount;
                    itemLines.back().classId = dcid;
                }
            }
        }
        // Lines of goods-movement documents carry no amounts, nor do the lines
        // of a VAT-credit credit note.
        if (!(isDlv && m_dlvType) && !netForcedToZero)
            balanceLinesToTheirCategories(itemLines);
    }

    // A staged line of an item, with its largest classification.
    struct WrittenLine {
        int n;
        int invLineId;
        double net;
        double vat;
        int classId;
        double classAmount;
    };

    // The lines carry each its own rounding of the document discount and the
    // VAT; the document rounds them once per VAT category. The lines of each
    // category are moved by whole cents so that they add up to the
    // category's net and VAT, and the InvoicesDoc's summary (the document's
    // totals) is the sum of its lines.
    void balanceLinesToTheirCategories(std::vector<WrittenLine>& lines)
    {
        if (lines.empty())
            return;
        QHash<int, int> categoryOf;
        for (const DbRow& l : AllRows(m_db.exec(QStringLiteral("SELECT InvLineID, VatCat FROM INVLINES WHERE InvID = ?"),
                                                {m_invId})))
            categoryOf.insert(l.integer("InvLineID"), l.integer("VatCat"));
        for (const DbRow& c : AllRows(m_db.exec(
                 QStringLiteral("SELECT VatCat, NetAmount, VatAmount, ExpVatAmount, Taxes, VatPerc FROM V_InvoiceVat "
                                "WHERE InvID = ? AND VatCat IS NOT NULL"),
                 {m_invId}))) {
            std::vector<WrittenLine*> members;
            for (WrittenLine& line : lines)
                if (categoryOf.value(line.invLineId, -1) == c.integer("VatCat"))
                    members.push_back(&line);
            if (members.empty())
                continue;
            // The category's VAT without that of its own charge and charge lines.
            const double linesVat = c.number("VatAmount") - c.number("ExpVatAmount")
                                    - R(c.number("Taxes") * c.number("VatPerc") / 100);
            std::vector<double> nets, vats;
            for (const WrittenLine* line : members) {
                nets.push_back(line->net);
                vats.push_back(line->vat);
            }
            const std::vector<qint64> netMoves = centsToTotal(nets, c.number("NetAmount"));
            const std::vector<qint64> vatMoves = centsToTotal(vats, linesVat);
            for (size_t i = 0; i < members.size(); ++i) {
                if (netMoves[i] == 0 && vatMoves[i] == 0)
                    continue;
                WrittenLine& line = *members[i];
                line.net = R(line.net + double(netMoves[i]) / 100);
                line.vat = R(line.vat + double(vatMoves[i]) / 100);
                m_db.exec(QStringLiteral("UPDATE MyData_DocLines SET MyData_DLnetValue = ?, MyData_DLvatAmount = ? "
                                         "WHERE MyData_DHID = ? AND MyData_DLID = ?"),
                          {line.net, line.vat, m_dhid, line.n});
                // The line's classification follows its net.
                if (netMoves[i] != 0 && line.classId > 0)
                    m_db.exec(QStringLiteral("UPDATE MyData_DocClass SET MyData_DCamount = ? WHERE MyData_DHID = ? "
                                             "AND MyData_DCID = ?"),
                              {R(line.classAmount + double(netMoves[i]) / 100), m_dhid, line.classId});
            }
        }
    }

    // Lines and classifications of an accommodation-tax document: only the rows
    // without an amount of their own, classified with the tax they carry.
    void accommodationTaxLines()
    {
        const DbRow& d = m_doc;
        const std::vector<DbRow> analysis = AllRows(m_db.exec(
            QStringLiteral("SELECT * FROM V_INVOICES_VATANAL WHERE InvID = ? AND Amount = 0 AND PayAmount = 0 "
                           "ORDER BY RowKind, InvLineID"),
            {m_invId}));
        int n = 0;
        int dcid = 0;
        for (const DbRow& r : analysis) {
            ++n;
            const double expences = r.number("Expences"), vat = r.number("VatAmount"), expVat = r.number("ExpVatAmount");
            const int expVatCat = r.integer("ExpVatCat");
            TStagedLine line = stagedLine(n);
            line.MyData_DLnetValue =
                (expVatCat >= 0 && expences > 0) ? R(r.number("NetAmount") + expences) : R(r.number("NetAmount"));
            line.MyData_DLvatCategory = 8;
            line.MyData_DLvatAmount = (expVatCat > 0 && expences > 0 && expVat > 0) ? R(vat + expVat) : R(vat);
            line.MyData_DLvatExemptionCategory = d.value("MyData_vatExemptionCategory");
            insertRow(m_db, stagedLines().insert(line));

            int lineNum = 0;
            for (const DbRow& c : classificationRows(r, false)) {
                ++dcid;
                ++lineNum;
                const double cExpences = c.number("Expences"), cNet = c.number("NetAmount"), cTaxes = c.number("Taxes");
                const int cAcn = c.integer("MtrlAcnID");
                if (cExpences == 0 && cNet == 0 && cTaxes > 0 && cAcn == -1)
                    continue;
                if (cExpences > 0 && cNet == 0 && cAcn == -1)
                    insertClass(n, dcid, lineNum, 1562000, 1005, R(cExpences));
                else
                    insertClass(n, dcid, lineNum, QVariant(), charsCategory(19, cAcn), R(cTaxes));
            }
        }
    }

    void chargeLines(bool accommodationTax)
    {
        const double net = m_doc.number("NetAmount");
        int n = 0;
        for (const DbRow& c : m_charges) {
            const int kind = c.integer("ExpType");
            if (!accommodationTax && c.isNull("MyData_ExpType") && c.isNull("MyData_ExpCatId") && kind == 9999)
                continue; // the VAT-credit charge is not a myDATA tax
            ++n;
            const int myDataType = c.integer("MyData_ExpType");
            const int category = c.integer("MyData_ExpCatId");
            const QVariant categoryId = (kind == 0 && c.isNull("MyData_ExpCatId") && myDataType == 5)
                                            ? c.value("ExpID")
                                            : QVariant(category);
            const double v = qAbs(c.number("ExpVal"));
            const double vv = qAbs(c.number("ExpVatVal"));
            // Fees are stated with their VAT, as are the accommodation-type taxes.
            const bool withVat = kind == 4 || kind == 5
                                 || (accommodationTax && kind == 2 && (between(category, 6, 10) || between(category, 20, 30)));
            insertRow(m_db, stagedCharges().insert(TStagedCharge{m_dhid, n, n, myDataType, categoryId,
                                                                 withVat ? R(v + vv) : R(net), withVat ? R(v + vv) : R(v)}));
        }
    }

    // The material account of a line of the document; the lines are read once.
    QVariant materialAccountOf(const QVariant& invLineId)
    {
        if (!m_materialAccounts) {
            m_materialAccounts.emplace();
            for (const DbRow& l : AllRows(m_db.exec(
                     QStringLiteral("SELECT InvLineID, MtrlAcnID FROM V_MTRLINES WHERE InvID = ?"), {m_invId})))
                if (!m_materialAccounts->contains(l.integer("InvLineID")))
                    m_materialAccounts->insert(l.integer("InvLineID"), l.value("MtrlAcnID"));
        }
        return invLineId.isNull() ? QVariant() : m_materialAccounts->value(invLineId.toInt());
    }

    // The classification rules asked once per document for the same question.
    int charsCategory(int invoiceTypeId, int mtrlAcnId)
    {
        const std::pair<int, int> key(invoiceTypeId, mtrlAcnId);
        const auto found = m_charsCategories.find(key);
        if (found != m_charsCategories.end())
            return found->second;
        return m_charsCategories[key] = GetMyDataCharsCategory(m_db, invoiceTypeId, mtrlAcnId);
    }
    int charsTypeOf(int charsCategoryId, int invoiceTypeId, int custAcnId, int mtrlSpecialType, int mtrlAcnId)
    {
        const std::array<int, 5> key{charsCategoryId, invoiceTypeId, custAcnId, mtrlSpecialType, mtrlAcnId};
        const auto found = m_charsTypes.find(key);
        if (found != m_charsTypes.end())
            return found->second;
        return m_charsTypes[key] =
                   GetMyDataCharsType(m_db, charsCategoryId, invoiceTypeId, custAcnId, mtrlSpecialType, mtrlAcnId);
    }

    Database& m_db;
    int m_invId;
    DbRow m_doc;
    bool m_dlvType = false;
    std::vector<DbRow> m_charges;
    int m_dhid = 0;
    std::optional<QHash<int, QVariant>> m_materialAccounts;
    std::map<std::pair<int, int>, int> m_charsCategories;
    std::map<std::array<int, 5>, int> m_charsTypes;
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
        switch (Staging(db, invId).run()) {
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
