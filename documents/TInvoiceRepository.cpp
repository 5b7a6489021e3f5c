#include "documents/TInvoiceRepository.h"

#include "shell/db/StoredValues.h"
#include "shell/core/Rounding.h"
#include "shell/db/Database.h"
#include "shell/db/Transaction.h"

#include <QSqlQuery>
#include <functional>

namespace qv {

namespace {

const QString kInsertion = QStringLiteral("Εισαγωγή");
const QString kModification = QStringLiteral("Μεταβολή");
const QString kDeletion = QStringLiteral("Διαγραφή");
// The record a modification or deletion was meant for is no longer there.
const QString kRowGone = QStringLiteral("Record not found or changed by another user");

// One written column of INVOICES and how the header holds it.
struct HeaderColumn {
    const char* name;
    std::function<QVariant(const TInvHeader&)> get;
    std::function<void(TInvHeader&, const QVariant&)> set;
};

#define QV_TEXT(F) {#F, [](const TInvHeader& h) { return dbv::text(h.F); }, [](TInvHeader& h, const QVariant& v) { h.F = dbv::toText(v); }}
#define QV_INT(F) {#F, [](const TInvHeader& h) { return dbv::num(h.F); }, [](TInvHeader& h, const QVariant& v) { h.F = dbv::toInt(v); }}
#define QV_DBL(F) {#F, [](const TInvHeader& h) { return dbv::num(h.F); }, [](TInvHeader& h, const QVariant& v) { h.F = dbv::toDouble(v); }}
#define QV_TIME(F) {#F, [](const TInvHeader& h) { return dbv::when(h.F); }, [](TInvHeader& h, const QVariant& v) { h.F = dbv::toDateTime(v); }}
#define QV_BOOL(F) {#F, [](const TInvHeader& h) { return QVariant(h.F); }, [](TInvHeader& h, const QVariant& v) { h.F = dbv::toBool(v); }}

const QList<HeaderColumn>& headerColumns()
{
    static const QList<HeaderColumn> columns = {
        QV_INT(SeriesID), QV_INT(InvNum), QV_TIME(InvDate), QV_TIME(InvStTime), QV_INT(CustID), QV_TEXT(RelDoc),
        QV_TEXT(ShipKind), QV_TEXT(Shipment), QV_INT(PaymentID), QV_TEXT(FromLoc), QV_TEXT(DestLoc),
        QV_TEXT(TruckNo), QV_DBL(Discount), QV_DBL(Tax), QV_TEXT(TaxDesc), QV_DBL(Expences), QV_TEXT(ExpDesc),
        QV_INT(ExpVatCat), QV_TEXT(Remarks), QV_INT(LowVat), QV_BOOL(IsCancel), QV_INT(InvIDS),
        QV_TEXT(RcptCardNum), QV_TEXT(NoVatArticle), QV_INT(TaxWithVat), QV_TEXT(MyData_invoiceUid),
        QV_TEXT(MyData_invoiceMark), QV_TEXT(MyData_cancelledByMark), QV_DBL(DiscPerc),
        QV_INT(MyData_vatExemptionCategory), QV_INT(MyData_invoiceTypeID), QV_TEXT(MyData_DHcorrelatedInvoices),
        QV_INT(AcmdnTaxPrevInvID), QV_TEXT(MyData_authenticationCode), QV_TEXT(MyData_qrCodeUrl),
        QV_INT(MyData_IsErp), QV_INT(MyData_TransmissionFailure), QV_TIME(MyData_TransFailureDate),
        QV_TIME(HotelStartDate), QV_TIME(HotelEndDate), QV_TEXT(HotelRoom), QV_TEXT(AltCustName),
        QV_TEXT(NationalID), QV_TEXT(AltCustAddress), QV_TIME(InvDispatchDate), QV_TIME(InvDispatchTime),
        QV_TEXT(Paroxos_userRequestID), QV_TEXT(EpsilonProcessId), QV_INT(Cashier_ZetaNum),
        QV_INT(Cashier_ReceiptNum), QV_TEXT(Cashier_qrCodeUrl), QV_INT(MyData_movePerpose),
        QV_TEXT(otherMovePurposeTitle), QV_TEXT(ADAMCode), QV_TEXT(ADACode), QV_INT(BudgetType), QV_TEXT(AAITCode),
        QV_TEXT(B2GPartyName), QV_TEXT(B2G_OrganizationalUnitName), QV_TEXT(B2G_OrganizationalUnitCode),
        QV_BOOL(IsSimInvoice), QV_TEXT(ExternalSystemId), QV_TEXT(POSTempUid), QV_INT(StartBranchCode),
        QV_TEXT(StartAddress), QV_TEXT(StartStreetNum), QV_TEXT(StartZip), QV_TEXT(StartCity),
        QV_INT(DlvBranchCode), QV_TEXT(DlvAddress), QV_TEXT(DlvStreetNum), QV_TEXT(DlvZip), QV_TEXT(DlvCity),
        QV_INT(BRANCHID), QV_INT(CUSTBRANCHID), QV_INT(FullyTransfer), QV_INT(TransferMode), QV_INT(CarrierID),
        QV_INT(ReverseDeliveryNotePurpose), QV_BOOL(OutOfStartLoc), QV_BOOL(OutOfDlvLoc),
    };
    return columns;
}

#undef QV_TEXT
#undef QV_INT
#undef QV_DBL
#undef QV_TIME
#undef QV_BOOL

TInvHeader headerOf(const QSqlRecord& r)
{
    TInvHeader h;
    h.InvID = dbv::field(r, "InvID").toInt();
    for (const HeaderColumn& c : headerColumns())
        c.set(h, dbv::field(r, c.name));
    h.CustName = dbv::toText(dbv::field(r, "CustName"));
    h.VatNum = dbv::toText(dbv::field(r, "VatNum"));
    h.CustCode = dbv::toText(dbv::field(r, "CustCode"));
    return h;
}

QVariantList lineValues(const TInvLine& l)
{
    return {l.InvLineID, l.InvID, dbv::num(l.MtrlID), l.Qty, l.Price, l.Amount, dbv::text(l.MtrlDesc), l.VatCat,
            dbv::num(l.InvIDS), dbv::num(l.LnDiscAmount), l.MtrType, dbv::num(l.ExpID)};
}

bool sameStoredLine(const TInvLine& a, const TInvLine& b) { return lineValues(a) == lineValues(b); }

QVariantList chargeValues(const TInvCharge& c)
{
    return {c.ExpAnalLineID, c.InvId, c.ExpID, RoundValue(c.ExpVal, -2), RoundValue(c.ExpVatVal, -2), c.ExpType,
            c.ExpReducesAmount};
}

// Runs one statement of a save; a refusal is reported with the kind of change
// and the dataset of the record.
QSqlQuery run(Database& db, const QString& kind, const QString& dataset, const QString& sql,
              const QVariantList& values)
{
    try {
        return db.exec(sql, values);
    } catch (const TReconcileError&) {
        throw;
    } catch (const DbError& e) {
        throw TReconcileError(kind, dataset, e.message());
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Reading

std::optional<TInvDocument> TInvoiceRepository::Load(int invId)
{
    QSqlQuery head = m_db.exec(QStringLiteral("SELECT i.*, c.CustName, c.VatNum, c.CustCode FROM INVOICES i "
                                              "INNER JOIN CUSTOMERS c ON i.CustID = c.CustID WHERE i.InvID = ?"),
                               {invId});
    if (!head.next())
        return std::nullopt;
    TInvDocument doc;
    doc.header = headerOf(head.record());
    head.finish();

    QSqlQuery lines = m_db.exec(QStringLiteral("SELECT l.*, m.MtrlCode, u.Shortcut FROM INVLINES l "
                                               "INNER JOIN MTRLS m ON m.MtrlID = l.MtrlID "
                                               "INNER JOIN MTRUNITS u ON u.MtrunitID = m.MtrunitID "
                                               "WHERE l.InvID = ? ORDER BY l.InvLineID"),
                                {invId});
    while (lines.next()) {
        const QSqlRecord r = lines.record();
        TInvLine l;
        l.InvLineID = dbv::field(r, "InvLineID").toInt();
        l.InvID = dbv::field(r, "InvID").toInt();
        l.MtrlID = dbv::toInt(dbv::field(r, "MtrlID"));
        l.MtrlCode = dbv::toText(dbv::field(r, "MtrlCode"));
        l.Shortcut = dbv::toText(dbv::field(r, "Shortcut"));
        l.MtrlDesc = dbv::toText(dbv::field(r, "MtrlDesc"));
        l.Qty = dbv::field(r, "Qty").toDouble();
        l.Price = dbv::field(r, "Price").toDouble();
        l.LnDiscAmount = dbv::toDouble(dbv::field(r, "LnDiscAmount"));
        l.Amount = dbv::field(r, "Amount").toDouble();
        l.VatCat = dbv::field(r, "VatCat").toInt();
        l.InvIDS = dbv::toInt(dbv::field(r, "InvIDS"));
        l.MtrType = dbv::field(r, "MtrType").toInt();
        l.ExpID = dbv::toInt(dbv::field(r, "ExpID"));
        doc.lines.append(l);
    }
    lines.finish();

    // The charge's name is looked up among the active charges only.
    QSqlQuery charges = m_db.exec(QStringLiteral("SELECT ea.*, e.ExpName FROM EXPENSESANAL ea "
                                                 "LEFT JOIN EXPENSES e ON e.ExpID = ea.ExpID AND e.ExpIsActive = 1 "
                                                 "WHERE ea.InvId = ? ORDER BY ea.ExpAnalLineID"),
                                  {invId});
    while (charges.next()) {
        const QSqlRecord r = charges.record();
        TInvCharge c;
        c.ExpAnalLineID = dbv::field(r, "ExpAnalLineID").toInt();
        c.InvId = dbv::field(r, "InvId").toInt();
        c.ExpID = dbv::field(r, "ExpID").toInt();
        c.ExpVal = dbv::field(r, "ExpVal").toDouble();
        c.ExpVatVal = dbv::field(r, "ExpVatVal").toDouble();
        c.ExpType = dbv::field(r, "ExpType").toInt();
        c.ExpReducesAmount = dbv::toBool(dbv::field(r, "ExpReducesAmount"));
        c.ExpName = dbv::toText(dbv::field(r, "ExpName"));
        doc.charges.append(c);
    }
    charges.finish();

    QSqlQuery marks = m_db.exec(
        QStringLiteral("SELECT InvID, MARK FROM InvCorrelatedInvoices WHERE InvID = ? ORDER BY MARK"), {invId});
    while (marks.next())
        doc.correlated.append(TInvCorrelated{marks.value(0).toInt(), marks.value(1).toLongLong()});
    return doc;
}

std::optional<TSourceDocument> TInvoiceRepository::LoadSource(int invId)
{
    QSqlQuery head = m_db.exec(
        QStringLiteral("SELECT i.*, c.CustName, c.VatNum, c.CustCode, v.InvCode AS vInvCode, v.TotQty AS vTotQty, "
                       "v.TotAmount AS vTotAmount, v.SrSaleMv AS vSrSaleMv, v.SrValMv AS vSrValMv, "
                       "v.CnSeries AS vCnSeries, v.CancelDate AS vCancelDate, v.MyData_sendDoc AS vSendDoc, "
                       "v.MyData_invoiceTypeID AS vInvoiceType "
                       "FROM V_INVOICES v INNER JOIN INVOICES i ON i.InvID = v.InvID "
                       "INNER JOIN CUSTOMERS c ON c.CustID = i.CustID WHERE v.InvID = ?"),
        {invId});
    if (!head.next())
        return std::nullopt;
    const QSqlRecord r = head.record();
    TSourceDocument src;
    src.header = headerOf(r);
    src.InvCode = dbv::toText(dbv::field(r, "vInvCode"));
    src.TotQty = dbv::field(r, "vTotQty").toDouble();
    src.TotAmount = dbv::field(r, "vTotAmount").toDouble();
    src.SrSaleMv = dbv::field(r, "vSrSaleMv").toInt();
    src.SrValMv = dbv::field(r, "vSrValMv").toInt();
    src.CnSeries = dbv::toInt(dbv::field(r, "vCnSeries"));
    src.CancelDate = dbv::field(r, "vCancelDate").toInt();
    src.MyData_sendDoc = dbv::field(r, "vSendDoc").toInt();
    src.InvoiceType = dbv::toInt(dbv::field(r, "vInvoiceType"));
    head.finish();

    QSqlQuery lines = m_db.exec(QStringLiteral("SELECT MtrlCode, MtrlDesc, Qty, Price, discperc FROM V_MTRLINES "
                                               "WHERE InvID = ? ORDER BY InvLineID"),
                                {invId});
    while (lines.next()) {
        TSourceLine l;
        l.MtrlCode = lines.value(0).toString();
        l.MtrlDesc = dbv::toText(lines.value(1));
        l.Qty = lines.value(2).toDouble();
        l.Price = lines.value(3).toDouble();
        l.discperc = lines.value(4).toDouble();
        src.lines.append(l);
    }
    lines.finish();

    QSqlQuery charges = m_db.exec(QStringLiteral("SELECT ExpAnalLineID, ExpID, ExpVal, ExpVatVal, ExpType "
                                                 "FROM EXPENSESANAL WHERE InvId = ? ORDER BY ExpAnalLineID"),
                                  {invId});
    while (charges.next()) {
        TInvCharge c;
        c.ExpAnalLineID = charges.value(0).toInt();
        c.InvId = invId;
        c.ExpID = charges.value(1).toInt();
        c.ExpVal = charges.value(2).toDouble();
        c.ExpVatVal = charges.value(3).toDouble();
        c.ExpType = charges.value(4).toInt();
        src.charges.append(c);
    }
    return src;
}

QString TInvoiceRepository::BuildCombinedLinesSql(int documents, bool keepPrices)
{
    QStringList marks;
    for (int i = 0; i < documents; ++i)
        marks << QStringLiteral("?");
    QStringList sql = {
        QStringLiteral("WITH CombinedShipmentDocs AS ("),
        QStringLiteral("SELECT "),
        QStringLiteral("ml.MtrlCode,"),
        QStringLiteral("ml.Price,"),
        QStringLiteral("ml.Qty,"),
        QStringLiteral("ml.Amount,"),
        QStringLiteral("ml.MtrlDesc,"),
        QStringLiteral("ml.InvID"),
        QStringLiteral("FROM V_MTRLINES ml "),
        QStringLiteral("WHERE ml.InvID IN (") + marks.join(QStringLiteral(", ")) + QStringLiteral(")"),
        QStringLiteral(")"),
        QStringLiteral("SELECT "),
        QStringLiteral("MtrlCode,"),
        keepPrices ? QStringLiteral("Price,") : QStringLiteral("0 AS Price,"),
        QStringLiteral("SUM(Qty) as GroupedQty,"),
        QStringLiteral("SUM(Amount) as GroupedAmount,"),
        QStringLiteral("MIN(MtrlDesc) as MtrlDesc"),
        QStringLiteral("FROM CombinedShipmentDocs"),
        keepPrices ? QStringLiteral("GROUP BY MtrlCode, Price") : QStringLiteral("GROUP BY MtrlCode"),
        QStringLiteral("ORDER BY MtrlCode, Price"),
    };
    return sql.join(QStringLiteral("\r\n"));
}

QList<TSourceLine> TInvoiceRepository::CombinedLines(const QList<int>& invIds, bool keepPrices)
{
    QList<TSourceLine> out;
    if (invIds.isEmpty())
        return out;
    QVariantList ids;
    for (int id : invIds)
        ids << id;
    QSqlQuery q = m_db.exec(BuildCombinedLinesSql(int(invIds.size()), keepPrices), ids);
    while (q.next()) {
        TSourceLine l;
        l.MtrlCode = q.value(0).toString();
        l.Price = q.value(1).toDouble();
        l.Qty = q.value(2).toDouble();
        l.MtrlDesc = dbv::toText(q.value(4));
        out.append(l);
    }
    return out;
}

int TInvoiceRepository::StoredInvNum(int invId)
{
    return m_db.scalar(QStringLiteral("SELECT COALESCE(InvNum, 0) FROM INVOICES WHERE InvID = ?"), {invId}).toInt();
}

QString TInvoiceRepository::MaterialCode(int mtrlId)
{
    return dbv::toText(m_db.scalar(QStringLiteral("SELECT MtrlCode FROM MTRLS WHERE MtrlID = ?"), {mtrlId}));
}

std::optional<int> TInvoiceRepository::MyDataSendDocOf(int invId)
{
    return dbv::toInt(m_db.scalar(QStringLiteral("SELECT MyData_sendDoc FROM V_INVOICES WHERE InvID = ?"), {invId}));
}

std::optional<int> TInvoiceRepository::SeriesOf(int invId)
{
    return dbv::toInt(m_db.scalar(QStringLiteral("SELECT SeriesID FROM INVOICES WHERE InvID = ?"), {invId}));
}

int TInvoiceRepository::InvTypeOfCanceled(int invId)
{
    return m_db.scalar(QStringLiteral("SELECT MyData_invoiceTypeID FROM INVOICES WHERE InvID = ?"), {invId}).toInt();
}

// ---------------------------------------------------------------------------
// Correlated marks written outside a save

bool TInvoiceRepository::AddCorrelated(int invId, qint64 mark)
{
    Transaction tx(m_db);
    QSqlQuery q = m_db.exec(QStringLiteral("INSERT INTO InvCorrelatedInvoices (InvID, MARK) SELECT CAST(? AS INTEGER), CAST(? AS BIGINT) "
                                           "WHERE NOT EXISTS (SELECT 1 FROM InvCorrelatedInvoices "
                                           "WHERE InvID = ? AND MARK = ?)"),
                            {invId, mark, invId, mark});
    const bool inserted = q.numRowsAffected() > 0;
    tx.commit();
    return inserted;
}

void TInvoiceRepository::DeleteCorrelated(int invId, qint64 mark)
{
    Transaction tx(m_db);
    if (mark > 0)
        m_db.exec(QStringLiteral("DELETE FROM InvCorrelatedInvoices WHERE InvID = ? AND MARK = ?"), {invId, mark});
    else
        m_db.exec(QStringLiteral("DELETE FROM InvCorrelatedInvoices WHERE InvID = ?"), {invId});
    tx.commit();
}

// ---------------------------------------------------------------------------
// Writing

void TInvoiceRepository::Save(const TInvDocument& doc, const TStoredDocument& stored)
{
    saveHeader(doc.header, stored.header);
    saveLines(doc, stored);
    saveCharges(doc, stored);
    saveMarks(doc, stored);
}

void TInvoiceRepository::saveHeader(const TInvHeader& h, const std::optional<TInvHeader>& stored)
{
    const QString dataset = QStringLiteral("Invoices");
    if (!stored) {
        QStringList names = {QStringLiteral("InvID")};
        QStringList marks = {QStringLiteral("?")};
        QVariantList values = {h.InvID};
        for (const HeaderColumn& c : headerColumns()) {
            names << QLatin1String(c.name);
            marks << QStringLiteral("?");
            values << c.get(h);
        }
        run(m_db, kInsertion, dataset,
            QStringLiteral("INSERT INTO INVOICES (%1) VALUES (%2)").arg(names.join(u','), marks.join(u',')), values);
        return;
    }
    // Only the fields that changed are written, so what others wrote to the
    // row meanwhile (transmission results, the cancellation mark) stays. The
    // row is found by its key and by the exemption category it was read with.
    QStringList sets;
    QVariantList values;
    for (const HeaderColumn& c : headerColumns()) {
        const QVariant now = c.get(h);
        if (now != c.get(*stored)) {
            sets << QLatin1String(c.name) + QStringLiteral(" = ?");
            values << now;
        }
    }
    if (sets.isEmpty())
        sets << QStringLiteral("InvID = InvID");
    values << h.InvID << dbv::num(stored->MyData_vatExemptionCategory);
    QSqlQuery q = run(m_db, kModification, dataset,
                      QStringLiteral("UPDATE INVOICES SET %1 WHERE InvID = ? "
                                     "AND MyData_vatExemptionCategory IS NOT DISTINCT FROM ?")
                          .arg(sets.join(QStringLiteral(", "))),
                      values);
    if (q.numRowsAffected() < 1)
        throw TReconcileError(kModification, dataset, kRowGone);
}

void TInvoiceRepository::saveLines(const TInvDocument& doc, const TStoredDocument& stored)
{
    const QString dataset = QStringLiteral("InvLines");
    QSet<int> present;
    for (const TInvLine& l : doc.lines)
        present.insert(l.InvLineID);
    for (auto it = stored.lines.cbegin(); it != stored.lines.cend(); ++it) {
        if (present.contains(it.key()))
            continue;
        QSqlQuery q = run(m_db, kDeletion, dataset, QStringLiteral("DELETE FROM INVLINES WHERE InvLineID = ?"),
                          {it.key()});
        if (q.numRowsAffected() < 1)
            throw TReconcileError(kDeletion, dataset, kRowGone);
    }
    for (const TInvLine& l : doc.lines) {
        const auto old = stored.lines.constFind(l.InvLineID);
        if (old == stored.lines.cend()) {
            run(m_db, kInsertion, dataset,
                QStringLiteral("INSERT INTO INVLINES (InvLineID, InvID, MtrlID, Qty, Price, Amount, MtrlDesc, VatCat, "
                               "InvIDS, LnDiscAmount, MtrType, ExpID) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"),
                lineValues(l));
        } else if (!sameStoredLine(l, *old)) {
            QVariantList values = lineValues(l).mid(1);
            values << l.InvLineID;
            QSqlQuery q = run(m_db, kModification, dataset,
                              QStringLiteral("UPDATE INVLINES SET InvID = ?, MtrlID = ?, Qty = ?, Price = ?, Amount = ?, "
                                             "MtrlDesc = ?, VatCat = ?, InvIDS = ?, LnDiscAmount = ?, MtrType = ?, "
                                             "ExpID = ? WHERE InvLineID = ?"),
                              values);
            if (q.numRowsAffected() < 1)
                throw TReconcileError(kModification, dataset, kRowGone);
        }
    }
}

void TInvoiceRepository::saveCharges(const TInvDocument& doc, const TStoredDocument& stored)
{
    // The rows are numbered by the document itself and their key holds the
    // charge: the document's rows are written again whenever one changed.
    bool same = doc.charges.size() == stored.charges.size();
    for (int i = 0; same && i < doc.charges.size(); ++i)
        same = chargeValues(doc.charges[i]) == chargeValues(stored.charges[i]);
    if (same)
        return;
    const QString dataset = QStringLiteral("ExpAnal");
    if (!stored.charges.isEmpty())
        run(m_db, kDeletion, dataset, QStringLiteral("DELETE FROM EXPENSESANAL WHERE InvId = ?"), {doc.header.InvID});
    for (const TInvCharge& c : doc.charges)
        run(m_db, kInsertion, dataset,
            QStringLiteral("INSERT INTO EXPENSESANAL (ExpAnalLineID, InvId, ExpID, ExpVal, ExpVatVal, ExpType, "
                           "ExpReducesAmount) VALUES (?,?,?,?,?,?,?)"),
            chargeValues(c));
}

void TInvoiceRepository::saveMarks(const TInvDocument& doc, const TStoredDocument& stored)
{
    const QString dataset = QStringLiteral("InvCorrelated");
    QSet<qint64> present;
    for (const TInvCorrelated& m : doc.correlated)
        present.insert(m.MARK);
    for (qint64 mark : stored.marks) {
        if (!present.contains(mark))
            run(m_db, kDeletion, dataset, QStringLiteral("DELETE FROM InvCorrelatedInvoices WHERE InvID = ? AND MARK = ?"),
                {doc.header.InvID, mark});
    }
    // A mark may have been added meanwhile by a card prepayment: it is kept.
    for (qint64 mark : present) {
        if (!stored.marks.contains(mark))
            run(m_db, kInsertion, dataset,
                QStringLiteral("INSERT INTO InvCorrelatedInvoices (InvID, MARK) SELECT CAST(? AS INTEGER), CAST(? AS BIGINT) WHERE NOT EXISTS "
                               "(SELECT 1 FROM InvCorrelatedInvoices WHERE InvID = ? AND MARK = ?)"),
                {doc.header.InvID, mark, doc.header.InvID, mark});
    }
}

void TInvoiceRepository::Delete(int invId)
{
    const QString dataset = QStringLiteral("Invoices");
    run(m_db, kDeletion, QStringLiteral("InvCorrelated"), QStringLiteral("DELETE FROM InvCorrelatedInvoices WHERE InvID = ?"),
        {invId});
    QSqlQuery q = run(m_db, kDeletion, dataset, QStringLiteral("DELETE FROM INVOICES WHERE InvID = ?"), {invId});
    if (q.numRowsAffected() < 1)
        throw TReconcileError(kDeletion, dataset, kRowGone);
}

} // namespace qv
