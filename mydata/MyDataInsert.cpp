#include "mydata/MyDataInsert.h"

#include "shell/core/TextRoutines.h"
#include "shell/db/StoredValues.h"
#include "shell/app/TDmMain.h"
#include "shell/core/Clock.h"
#include "shell/core/DailyLog.h"
#include "shell/core/Errors.h"
#include "shell/core/LogCategories.h"
#include "shell/core/Rounding.h"
#include "shell/core/UserPrompt.h"
#include "shell/db/Database.h"
#include "shell/db/Transaction.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <initializer_list>
#include <optional>
#include <vector>

namespace qv {

namespace {

const QString CancelledNotStaged = QStringLiteral("Δεν βρέθηκε το τιμολόγιο προς ακύρωση\n\rστα παραστατικά του myDATA.");
const QString ErrorReport = QStringLiteral("Δημιουργηθήκε το λάθος: (%1) %2");
const QString DocumentNotFound = QStringLiteral("Το παραστατικό δεν βρέθηκε.");
const QString NotPrinted = QStringLiteral("Το τιμολόγιο δεν είναι εκτυπωμένο.");

double R(double v) { return RoundValue(v, -2); }

bool between(int v, int low, int high) { return v >= low && v <= high; }

// The columns and values of one inserted row.
class Columns {
public:
    void add(const char* column, const QVariant& value)
    {
        m_names << QLatin1String(column);
        m_values << value;
    }
    QString insert(const char* table) const
    {
        QStringList marks;
        for (qsizetype i = 0; i < m_names.size(); ++i)
            marks << QStringLiteral("?");
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(QLatin1String(table), m_names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    }
    const QVariantList& values() const { return m_values; }

private:
    QStringList m_names;
    QVariantList m_values;
};

QVariant asFlag(bool b) { return b ? 1 : 0; }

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
            throw Error(DocumentNotFound);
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

        Columns h;
        if (!d.isNull("MyData_TransmissionFailure"))
            h.add("MyData_DHtransmissionFailure", d.value("MyData_TransmissionFailure"));
        if (!d.isNull("MyData_TransFailureDate"))
            h.add("MyData_DHtransFailureDate", d.value("MyData_TransFailureDate"));
        h.add("MyData_DHInvID", m_invId);
        h.add("MyData_DHCustID", d.value("CustID"));
        const QString vatNum = d.text("VatNum");
        h.add("MyData_DHVatNum", vatNum.trimmed().isEmpty() ? QStringLiteral("000000000") : vatNum);
        h.add("MyData_DHCustBranchCode", d.integer("MyData_branchCode"));
        h.add("MyData_DHSeriesSr", d.isNull("SeriesSr") ? QStringLiteral("0") : d.text("SeriesSr"));
        h.add("MyData_DHinvAA", d.value("InvNum"));
        h.add("MyData_DHissueDate", d.value("InvDate"));
        h.add("MyData_DHinvoiceTypeID", d.value("MyData_invoiceTypeID"));
        h.add("MyData_DHvatPaymentSuspension", asFlag(d.flag("MyData_vatPaymentSuspension")));
        h.add("MyData_DHselfPricing", asFlag(d.flag("MyData_selfPricing")));
        h.add("MyData_DHcurrency", QStringLiteral("EUR"));
        h.add("MyData_DHpaymentMethodType", d.integer("MyData_paymentMethodType"));
        h.add("MyData_DHtotalNetValue", R(d.number("NetAmount") + d.number("Expences")));
        if (!d.text("MyData_DHcorrelatedInvoices").isEmpty())
            h.add("MyData_DHcorrelatedInvoices", d.value("MyData_DHcorrelatedInvoices"));
        h.add("MyData_DHtotalOtherTaxesAmount", totals.otherTaxes);
        h.add("MyData_DHInsDate", now);
        h.add("MyData_DHUpdDate", now);
        h.add("MyData_DHinvCode", d.value("InvCode"));

        if (accommodationTax) {
            h.add("MyData_DHtotalVatAmount", R(d.number("VatAmount")));
            h.add("MyData_DHtotalGrossValue", R(d.number("TotAmount")));
        } else {
            // Documents that carry no dispatch of goods.
            const bool noDispatch = between(t, 7, 12) || between(t, 15, 19) || t == 21 || t == 22 || between(t, 25, 27);
            if (!noDispatch && !d.isNull("InvDispatchDate"))
                h.add("MyData_DHdispatchDate", d.value("InvDispatchDate"));
            if (!noDispatch && !d.isNull("InvDispatchTime"))
                h.add("MyData_DHdispatchTime", d.value("InvDispatchTime"));
            if (!d.isNull("TruckNo"))
                h.add("MyData_DHvehicleNumber", d.value("TruckNo"));
            const int purpose = d.integer("MyData_movePerpose");
            if (!d.isNull("MyData_movePerpose") && purpose != 6 && !between(purpose, 15, 18))
                h.add("MyData_DHmovePurpose", purpose);
            if (d.integer("MyData_specialInvoiceCategory") > 0)
                h.add("MyData_DHspecialInvoiceCategory", d.integer("MyData_specialInvoiceCategory"));
            h.add("MyData_DHtotalWithheldAmount", totals.withheld);
            h.add("MyData_DHtotalFeesAmount", totals.fees);
            h.add("MyData_DHtotalStampDutyAmount", totals.stampDuty);
            h.add("MyData_DHtotalDeductionsAmount", totals.deductions);
            h.add("MyData_DHtotalVatAmount", R(d.number("VatAmount") - totals.feesVat));
            h.add("MyData_DHtotalGrossValue", R(d.number("Amount") + d.number("VatAmount")));
            h.add("DHreverseDeliveryNote", asFlag(d.flag("ReverseDeliveryNote")));
            const int reversePurpose = d.integer("ReverseDeliveryNotePurpose");
            if (t == 28 && between(reversePurpose, 1, 5))
                h.add("DHreverseDeliveryNotePurpose", reversePurpose);
        }

        // The document id is unique among headers: a header another workstation
        // has just written wins, and this staging writes nothing.
        QSqlQuery q = m_db.exec(
            h.insert("MyData_DocHeader")
                + QStringLiteral(" ON CONFLICT (MyData_DHInvID) DO NOTHING RETURNING MyData_DHID"),
            h.values());
        if (!q.next())
            return false;
        m_dhid = q.value(0).toInt();
        return true;
    }

    void insertLine(const Columns& line) { m_db.exec(line.insert("MyData_DocLines"), line.values()); }

    void insertClass(int dlid, int dcid, int lineNum, const QVariant& type, const QVariant& category, double amount)
    {
        m_db.exec(QStringLiteral("INSERT INTO MyData_DocClass (MyData_DHID, MyData_DLID, MyData_DCID, MyData_DClineNum, "
                                 "MyData_DCclassificationType, MyData_DCclassificationCategory, MyData_DCamount) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  {m_dhid, dlid, dcid, lineNum, type, category, amount});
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
            Columns line;
            line.add("MyData_DHID", m_dhid);
            line.add("MyData_DLID", n);
            line.add("MyData_DLlineNum", n);
            if (isDlv) {
                line.add("MyData_DLquantity", transport ? QVariant(1) : r.value("TotQty"));
                line.add("MyData_DLmeasurementUnit", transport ? QVariant(1) : r.value("MyData_measurementUnit"));
            }
            double net;
            if (expVatCat >= 0 && expences > 0) {
                net = R(r.number("NetAmount") + expences);
            } else if (creditNote && r.integer("SpecialInvoiceType") == 1) {
                net = 0;
                m_db.exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHtotalNetValue = 0 WHERE MyData_DHID = ?"),
                          {m_dhid});
            } else {
                net = R(r.number("NetAmount"));
            }
            line.add("MyData_DLnetValue", net);
            const QVariant vatCategory = (isDlv && m_dlvType) ? QVariant(8) : r.value("MyData_VatId");
            line.add("MyData_DLvatCategory", vatCategory);
            line.add("MyData_DLvatAmount", (expVatCat > 0 && expences > 0 && expVat > 0) ? R(vat + expVat) : R(vat));
            if (!d.isNull("MyData_vatExemptionCategory") && !vatCategory.isNull() && IntInArray(vatCategory.toInt(), {7, 8}))
                line.add("MyData_DLvatExemptionCategory", d.value("MyData_vatExemptionCategory"));
            const QVariant mtrlAcn = m_db.scalar(
                QStringLiteral("SELECT MtrlAcnID FROM V_MTRLINES WHERE InvID = ? AND InvLineID = ?"), {m_invId, r.value("InvLineID")});
            if (!mtrlAcn.isNull() && mtrlAcn.toInt() > 0)
                line.add("MyData_MtrlAcnID", mtrlAcn.toInt());
            if (!r.isNull("MyData_discountOption"))
                line.add("MyData_DLdiscountOption", asFlag(r.flag("MyData_discountOption")));
            if (isDlv) {
                line.add("MyData_DLitemCode", transport ? QStringLiteral("ΜΤΦΡ") : r.text("MtrlCode"));
                line.add("MyData_DLitemDescr", (transport ? r.text("ExpDesc") : r.text("MtrlDesc")).left(300));
            }
            insertLine(line);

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
                    k = GetMyDataCharsCategory(m_db, t, cAcn);
                } else {
                    k = written = GetMyDataCharsCategory(m_db, classType, cAcn);
                }
                const int special = c.integer("MtrlSpecialType");
                const int charsType = GetMyDataCharsType(m_db, k, classType, d.integer("CustAcnID"), special, cAcn);
                const double classAmount = ((creditNote && special == 3) || m_dlvType) ? 0 : R(cNet);
                insertClass(n, dcid, lineNum, charsType, written, classAmount);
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
            Columns line;
            line.add("MyData_DHID", m_dhid);
            line.add("MyData_DLID", n);
            line.add("MyData_DLlineNum", n);
            line.add("MyData_DLnetValue",
                     (expVatCat >= 0 && expences > 0) ? R(r.number("NetAmount") + expences) : R(r.number("NetAmount")));
            line.add("MyData_DLvatCategory", 8);
            line.add("MyData_DLvatAmount", (expVatCat > 0 && expences > 0 && expVat > 0) ? R(vat + expVat) : R(vat));
            if (!d.isNull("MyData_vatExemptionCategory"))
                line.add("MyData_DLvatExemptionCategory", d.value("MyData_vatExemptionCategory"));
            insertLine(line);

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
                    insertClass(n, dcid, lineNum, QVariant(), GetMyDataCharsCategory(m_db, 19, cAcn), R(cTaxes));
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
            m_db.exec(QStringLiteral("INSERT INTO MyData_DocExpLines (MyData_DHID, MyData_DELID, MyData_DELlineNum, "
                                     "MyData_DELExpType, MyData_DELExpCatId, MyData_DELundValue, MyData_DELtaxAmount) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                      {m_dhid, n, n, myDataType, categoryId, withVat ? R(v + vv) : R(net), withVat ? R(v + vv) : R(v)});
        }
    }

    Database& m_db;
    int m_invId;
    DbRow m_doc;
    bool m_dlvType = false;
    std::vector<DbRow> m_charges;
    int m_dhid = 0;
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

QString className(const std::exception& e)
{
    if (auto* own = dynamic_cast<const Error*>(&e))
        return own->className();
    return QStringLiteral("Exception");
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

void ResetMyDataCancelMark(int invId) { ResetMyDataCancelMark(Database::main(), invId); }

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

void DeleteUnsentMyDataDoc(int invId) { DeleteUnsentMyDataDoc(Database::main(), invId); }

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

void SyncInvVatExemption(int invId) { SyncInvVatExemption(Database::main(), invId); }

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
            message = CancelledNotStaged;
            kind = PromptKind::Warning;
            break;
        }
    } catch (const std::exception& e) {
        message = ErrorReport.arg(className(e), errorText(e));
        kind = PromptKind::Error;
    }
    // Shown once the transaction is over, so no lock is held while the user reads.
    if (!message.isEmpty())
        report(message, kind, showMessages);
}

void InsertInvToMyData(int invId, bool showMessages) { InsertInvToMyData(Database::main(), invId, showMessages); }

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
        throw Error(NotPrinted);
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
