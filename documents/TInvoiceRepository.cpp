/*
 * Reads invoice documents (header, lines, charges and correlated marks) into memory and writes
 * them back as differences. The column maps at the top serve both directions: they give the SELECT
 * lists, read the rows and build the insert, update and delete statements. A save needs the ids
 * handed out by DrawKeys and the earlier state in the form StoredOf gives; comparing the two
 * decides what is inserted, changed or removed. A refused write, or a row that is no longer there,
 * ends the save with an exception. The methods open no transaction themselves, so a save of
 * several statements is one unit only inside the caller's.
 */
#include "documents/TInvoiceRepository.h"

#include "shell/db/ColumnMap.h"
#include "shell/core/Rounding.h"
#include "shell/db/Database.h"
#include "shell/db/ExecWrite.h"
#include "shell/db/Numbering.h"
#include "shell/db/Transaction.h"

#include <QSqlQuery>
#include <functional>

namespace qv {

namespace {

// INVOICES as the header holds it, with the customer columns its reads join in.
const ColumnMap<TInvHeader>& invoices()
{
    using H = TInvHeader;
    // Built once, on the first call, and shared afterwards. A column added here enters the reads
    // as well as the saves. The readOnly columns are not part of columnList, so a query has to
    // select them itself from the joined customer. The Start and Dlv columns are flat in the table
    // but land in the two nested place records of the header.
    static const ColumnMap<H> map = ColumnMap<H>(QStringLiteral("INVOICES"))
        .key("InvID", &H::InvID)
        .column("SeriesID", &H::SeriesID).column("InvNum", &H::InvNum).column("InvDate", &H::InvDate)
        .column("InvStTime", &H::InvStTime).column("CustID", &H::CustID).column("RelDoc", &H::RelDoc)
        .column("ShipKind", &H::ShipKind).column("Shipment", &H::Shipment).column("PaymentID", &H::PaymentID)
        .column("FromLoc", &H::FromLoc).column("DestLoc", &H::DestLoc).column("TruckNo", &H::TruckNo)
        .column("Discount", &H::Discount).column("Tax", &H::Tax).column("TaxDesc", &H::TaxDesc)
        .column("Expences", &H::Expences).column("ExpDesc", &H::ExpDesc).column("ExpVatCat", &H::ExpVatCat)
        .column("Remarks", &H::Remarks).column("LowVat", &H::LowVat).column("IsCancel", &H::IsCancel)
        .column("InvIDS", &H::InvIDS).column("RcptCardNum", &H::RcptCardNum)
        .column("NoVatArticle", &H::NoVatArticle).column("TaxWithVat", &H::TaxWithVat)
        .column("MyData_invoiceUid", &H::MyData_invoiceUid).column("MyData_invoiceMark", &H::MyData_invoiceMark)
        .column("MyData_cancelledByMark", &H::MyData_cancelledByMark).column("DiscPerc", &H::DiscPerc)
        .column("MyData_vatExemptionCategory", &H::MyData_vatExemptionCategory)
        .column("MyData_invoiceTypeID", &H::MyData_invoiceTypeID)
        .column("MyData_DHcorrelatedInvoices", &H::MyData_DHcorrelatedInvoices)
        .column("AcmdnTaxPrevInvID", &H::AcmdnTaxPrevInvID)
        .column("MyData_authenticationCode", &H::MyData_authenticationCode)
        .column("MyData_qrCodeUrl", &H::MyData_qrCodeUrl).column("MyData_IsErp", &H::MyData_IsErp)
        .column("MyData_TransmissionFailure", &H::MyData_TransmissionFailure)
        .column("MyData_TransFailureDate", &H::MyData_TransFailureDate)
        .column("HotelStartDate", &H::HotelStartDate).column("HotelEndDate", &H::HotelEndDate)
        .column("HotelRoom", &H::HotelRoom).column("AltCustName", &H::AltCustName)
        .column("NationalID", &H::NationalID).column("AltCustAddress", &H::AltCustAddress)
        .column("InvDispatchDate", &H::InvDispatchDate).column("InvDispatchTime", &H::InvDispatchTime)
        .column("Paroxos_userRequestID", &H::Paroxos_userRequestID)
        .column("EpsilonProcessId", &H::EpsilonProcessId).column("Cashier_ZetaNum", &H::Cashier_ZetaNum)
        .column("Cashier_ReceiptNum", &H::Cashier_ReceiptNum).column("Cashier_qrCodeUrl", &H::Cashier_qrCodeUrl)
        .column("MyData_movePerpose", &H::MyData_movePerpose)
        .column("otherMovePurposeTitle", &H::otherMovePurposeTitle).column("ADAMCode", &H::ADAMCode)
        .column("ADACode", &H::ADACode).column("BudgetType", &H::BudgetType).column("AAITCode", &H::AAITCode)
        .column("B2GPartyName", &H::B2GPartyName)
        .column("B2G_OrganizationalUnitName", &H::B2G_OrganizationalUnitName)
        .column("B2G_OrganizationalUnitCode", &H::B2G_OrganizationalUnitCode)
        .column("IsSimInvoice", &H::IsSimInvoice).column("ExternalSystemId", &H::ExternalSystemId)
        .column("POSTempUid", &H::POSTempUid).column("StartBranchCode", &H::Start, &TPlaceInfo::BranchCode)
        .column("StartAddress", &H::Start, &TPlaceInfo::Address).column("StartStreetNum", &H::Start, &TPlaceInfo::StreetNumber)
        .column("StartZip", &H::Start, &TPlaceInfo::Zip).column("StartCity", &H::Start, &TPlaceInfo::City)
        .column("DlvBranchCode", &H::Dlv, &TPlaceInfo::BranchCode).column("DlvAddress", &H::Dlv, &TPlaceInfo::Address)
        .column("DlvStreetNum", &H::Dlv, &TPlaceInfo::StreetNumber).column("DlvZip", &H::Dlv, &TPlaceInfo::Zip).column("DlvCity", &H::Dlv, &TPlaceInfo::City)
        .column("BRANCHID", &H::BRANCHID).column("CUSTBRANCHID", &H::CUSTBRANCHID)
        .column("FullyTransfer", &H::FullyTransfer).column("TransferMode", &H::TransferMode)
        .column("CarrierID", &H::CarrierID).column("ReverseDeliveryNotePurpose", &H::ReverseDeliveryNotePurpose)
        .column("OutOfStartLoc", &H::OutOfStartLoc).column("OutOfDlvLoc", &H::OutOfDlvLoc)
        .column("InvVersion", &H::InvVersion)
        .amount("DocNetAmount", &H::DocNetAmount).amount("DocVatAmount", &H::DocVatAmount)
        .amount("DocTotAmount", &H::DocTotAmount)
        .readOnly("CustName", &H::CustName).readOnly("VatNum", &H::VatNum).readOnly("CustCode", &H::CustCode);
    return map;
}

// INVLINES as a line holds it, with the material code and unit symbol its reads join in.
const ColumnMap<TInvLine>& invLines()
{
    using L = TInvLine;
    // MtrlCode and Shortcut belong to other tables: Load selects them beside the column list, and
    // they are not written back with the line.
    static const ColumnMap<L> map = ColumnMap<L>(QStringLiteral("INVLINES"))
        .key("InvLineID", &L::InvLineID)
        .column("InvID", &L::InvID).column("MtrlID", &L::MtrlID).column("Qty", &L::Qty)
        .column("Price", &L::Price).column("Amount", &L::Amount).column("MtrlDesc", &L::MtrlDesc)
        .column("VatCat", &L::VatCat).column("InvIDS", &L::InvIDS).column("LnDiscAmount", &L::LnDiscAmount)
        .column("MtrType", &L::MtrType).column("ExpID", &L::ExpID)
        .readOnly("MtrlCode", &L::MtrlCode).readOnly("Shortcut", &L::Shortcut);
    return map;
}

// EXPENSESANAL as a charge row holds it, with the charge's name its reads join in.
const ColumnMap<TInvCharge>& chargeRows()
{
    using C = TInvCharge;
    // ExpName has to be selected by the query as well; LoadSource, which does not need it, fills
    // its charges by hand instead of through this map.
    static const ColumnMap<C> map = ColumnMap<C>(QStringLiteral("EXPENSESANAL"))
        .key("ExpAnalLineID", &C::ExpAnalLineID)
        .column("InvId", &C::InvId).column("ExpID", &C::ExpID).amount("ExpVal", &C::ExpVal)
        .amount("ExpVatVal", &C::ExpVatVal).column("ExpType", &C::ExpType)
        .column("ExpReducesAmount", &C::ExpReducesAmount)
        .readOnly("ExpName", &C::ExpName);
    return map;
}

// Runs one statement of a save and answers the rows it changed; a refusal is
// reported with the kind of change and the dataset of the record.
qint64 run(Database& db, const QString& kind, const QString& dataset, const SqlStatement& statement)
{
    // The number of changed rows is only returned, not judged: for some callers zero means that
    // the row is gone, for others it is a normal outcome. A TReconcileError passes through
    // unchanged, so it keeps the kind and dataset it was raised with. A lock held by another
    // connection is rethrown as it came, so that the caller can still recognise it and retry.
    try {
        return ExecWrite(db, statement.sql, statement.values);
    } catch (const TReconcileError&) {
        throw;
    } catch (const DbError& e) {
        // Another connection holding the row refuses nothing: the save waits for it and runs again.
        if (db.dialect().lockedByAnother(e))
            throw;
        throw TReconcileError(kind, dataset, e.message());
    }
}

} // namespace

QVariantList StoredHeaderValues(const TInvHeader& header) { return invoices().values(header); }

// Takes the snapshot that a later Save compares against. Lines are keyed by their id, so the
// document must already have its ids: new lines that all carry 0 would share one key. Charges stay
// a list because saveCharges compares them by position, while marks become a set because just
// their presence matters.
TStoredDocument StoredOf(const TInvDocument& document)
{
    TStoredDocument stored;
    stored.header = document.header;
    for (const TInvLine& line : document.lines)
        stored.lines.insert(line.InvLineID, line);
    stored.charges = document.charges;
    for (const TInvCorrelated& mark : document.correlated)
        stored.marks.insert(mark.MARK);
    return stored;
}

// ---------------------------------------------------------------------------
// Reading

std::optional<TInvDocument> TInvoiceRepository::Load(int invId)
{
    // The customer join is an inner one, so an invoice without a matching customer row is answered
    // like an invoice that does not exist.
    std::optional<TInvHeader> header = invoices().readFirst(
        m_db.exec(QStringLiteral("SELECT %1, c.CustName, c.VatNum, c.CustCode FROM INVOICES i "
                                 "INNER JOIN CUSTOMERS c ON i.CustID = c.CustID WHERE i.InvID = ?")
                      .arg(invoices().columnList(QStringLiteral("i"))),
                  {invId}));
    if (!header)
        return std::nullopt;
    // The lists are read in the order of their keys, which gives the charges the stable positions
    // that saveCharges relies on. Charges use a left join, so one that has since been made
    // inactive still loads, merely without its name; an inner join would drop it here, and the
    // next save would take the shorter list for the stored state.
    TInvDocument doc;
    doc.header = std::move(*header);
    doc.lines = invLines().readAll(
        m_db.exec(QStringLiteral("SELECT %1, m.MtrlCode, u.Shortcut FROM INVLINES l "
                                 "INNER JOIN MTRLS m ON m.MtrlID = l.MtrlID "
                                 "INNER JOIN MTRUNITS u ON u.MtrunitID = m.MtrunitID "
                                 "WHERE l.InvID = ? ORDER BY l.InvLineID")
                      .arg(invLines().columnList(QStringLiteral("l"))),
                  {invId}));
    // The charge's name is looked up among the active charges only.
    doc.charges = chargeRows().readAll(
        m_db.exec(QStringLiteral("SELECT %1, e.ExpName FROM EXPENSESANAL ea "
                                 "LEFT JOIN EXPENSES e ON e.ExpID = ea.ExpID AND e.ExpIsActive = 1 "
                                 "WHERE ea.InvId = ? ORDER BY ea.ExpAnalLineID")
                      .arg(chargeRows().columnList(QStringLiteral("ea"))),
                  {invId}));

    // Marks are read as 64-bit numbers, unlike the ids, which fit an int.
    for (const DbRow& r : AllRows(m_db.exec(
             QStringLiteral("SELECT InvID, MARK FROM InvCorrelatedInvoices WHERE InvID = ? ORDER BY MARK"), {invId})))
        doc.correlated.append(TInvCorrelated{r.integer("InvID"), r.longInteger("MARK")});
    return doc;
}

// The header comes from the table, through the same map as in Load, and the figures and series
// settings from the view. The view's columns get a v prefix because both sides have names in
// common, such as MyData_invoiceTypeID, and the row is read by name. CnSeries and InvoiceType are
// read as optional values, so that a missing one is not mistaken for 0.
std::optional<TSourceDocument> TInvoiceRepository::LoadSource(int invId)
{
    const DbRow r = FirstRow(m_db.exec(
        QStringLiteral("SELECT %1, c.CustName, c.VatNum, c.CustCode, v.InvCode AS vInvCode, v.TotQty AS vTotQty, "
                       "v.TotAmount AS vTotAmount, v.SrSaleMv AS vSrSaleMv, v.SrValMv AS vSrValMv, "
                       "v.CnSeries AS vCnSeries, v.CancelDate AS vCancelDate, v.MyData_sendDoc AS vSendDoc, "
                       "v.MyData_invoiceTypeID AS vInvoiceType "
                       "FROM V_INVOICES v INNER JOIN INVOICES i ON i.InvID = v.InvID "
                       "INNER JOIN CUSTOMERS c ON c.CustID = i.CustID WHERE v.InvID = ?")
            .arg(invoices().columnList(QStringLiteral("i"))),
        {invId}));
    if (!r.found())
        return std::nullopt;
    TSourceDocument src;
    src.header = invoices().read(r);
    src.InvCode = r.text("vInvCode");
    src.TotQty = r.number("vTotQty");
    src.TotAmount = r.number("vTotAmount");
    src.SrSaleMv = r.integer("vSrSaleMv");
    src.SrValMv = r.integer("vSrValMv");
    src.CnSeries = r.optInteger("vCnSeries");
    src.CancelDate = r.integer("vCancelDate");
    src.MyData_sendDoc = r.integer("vSendDoc");
    src.InvoiceType = r.optInteger("vInvoiceType");

    // These lines carry no line id and cannot be written back: they are material for building
    // another document.
    for (const DbRow& l : AllRows(m_db.exec(QStringLiteral("SELECT MtrlCode, MtrlDesc, Qty, Price, discperc FROM V_MTRLINES "
                                                         "WHERE InvID = ? ORDER BY InvLineID"),
                                          {invId})))
        src.lines.append(TSourceLine{l.text("MtrlCode"), l.text("MtrlDesc"), l.number("Qty"), l.number("Price"),
                                     l.number("discperc")});
    for (const DbRow& c : AllRows(m_db.exec(QStringLiteral("SELECT ExpAnalLineID, ExpID, ExpVal, ExpVatVal, ExpType "
                                                         "FROM EXPENSESANAL WHERE InvId = ? ORDER BY ExpAnalLineID"),
                                          {invId}))) {
        // InvId is set from the argument since the query does not select it, and ExpName keeps its
        // initial value.
        TInvCharge charge;
        charge.ExpAnalLineID = c.integer("ExpAnalLineID");
        charge.InvId = invId;
        charge.ExpID = c.integer("ExpID");
        charge.ExpVal = c.number("ExpVal");
        charge.ExpVatVal = c.number("ExpVatVal");
        charge.ExpType = c.integer("ExpType");
        src.charges.append(charge);
    }
    return src;
}

// Adds up the lines of several documents by material. Take material A with 2 pieces at 10, 3 at 10
// and 1 at 12. With prices kept, the result is 5 at 10 and 1 at 12, because the price is part of
// the group. Without them it is a single row of 6 with price 0. Descriptions may differ within a
// group, so MIN picks one of them instead of splitting the group.
QString TInvoiceRepository::BuildCombinedLinesSql(int documents, bool keepPrices)
{
    // One placeholder for each document, so the caller must bind exactly that many ids. Three
    // documents give "?, ?, ?".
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
    // Zero documents would produce "IN ()", which is not valid standard SQL, so no query is run.
    if (invIds.isEmpty())
        return out;
    QVariantList ids;
    for (int id : invIds)
        ids << id;
    // The statement's placeholders are counted from the same list that is bound, which keeps the
    // two in step.
    for (const DbRow& r : AllRows(m_db.exec(BuildCombinedLinesSql(int(invIds.size()), keepPrices), ids))) {
        TSourceLine l;
        l.MtrlCode = r.text("MtrlCode");
        l.Price = r.number("Price");
        l.Qty = r.number("GroupedQty");
        l.MtrlDesc = r.text("MtrlDesc");
        out.append(l);
    }
    return out;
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
    // A NULL type comes out as 0, because QVariant::toInt gives 0 for a null value. SeriesOf and
    // MyDataSendDocOf return an optional instead.
    return m_db.scalar(QStringLiteral("SELECT MyData_invoiceTypeID FROM INVOICES WHERE InvID = ?"), {invId}).toInt();
}

// ---------------------------------------------------------------------------
// Correlated marks written outside a save (in the caller's transaction)

bool TInvoiceRepository::AddCorrelated(int invId, qint64 mark)
{
    // The check and the insert are one statement, so adding a mark twice leaves one row and
    // answers false the second time. The casts are there because a placeholder in a SELECT list,
    // unlike one in VALUES, has no target column from which a database can take its type. The pair
    // is bound twice: once for the new row and once for the check.
    QSqlQuery q = m_db.exec(QStringLiteral("INSERT INTO InvCorrelatedInvoices (InvID, MARK) SELECT CAST(? AS INTEGER), CAST(? AS BIGINT) "
                                           "WHERE NOT EXISTS (SELECT 1 FROM InvCorrelatedInvoices "
                                           "WHERE InvID = ? AND MARK = ?)"),
                            {invId, mark, invId, mark});
    return q.numRowsAffected() > 0;
}

void TInvoiceRepository::DeleteCorrelated(int invId, qint64 mark)
{
    // A mark of 0 or less means all marks of the invoice. A caller that means one mark must make
    // sure it has a real one, or the whole list goes.
    if (mark > 0)
        m_db.exec(QStringLiteral("DELETE FROM InvCorrelatedInvoices WHERE InvID = ? AND MARK = ?"), {invId, mark});
    else
        m_db.exec(QStringLiteral("DELETE FROM InvCorrelatedInvoices WHERE InvID = ?"), {invId});
}

bool TInvoiceRepository::UntouchedByTransmission(int invId)
{
    // Answers true only for an existing invoice that has none of the listed transmission values
    // and has no number yet. An id that finds no row answers false, so a caller cannot take a
    // vanished invoice for an untouched one.
    const DbRow r = FirstRow(m_db.exec(QStringLiteral("SELECT Paroxos_userRequestID, EpsilonProcessId, MyData_invoiceUid, "
                                                      "MyData_invoiceMark, MyData_authenticationCode, InvNum "
                                                      "FROM INVOICES WHERE InvID = ?"),
                                       {invId}));
    if (!r.found())
        return false;
    // The values are compared as text, so a single test covers all five columns. Anything that is
    // not empty counts as a trace, even a "0".
    for (const char* trace : {"Paroxos_userRequestID", "EpsilonProcessId", "MyData_invoiceUid", "MyData_invoiceMark",
                              "MyData_authenticationCode"})
        if (!r.text(trace).isEmpty())
            return false;
    return r.integer("InvNum") == 0;
}

QList<TCorrelatedDocument> TInvoiceRepository::CorrelatedDocuments(int invId, int custId)
{
    QList<TCorrelatedDocument> rows;
    // The view's invoice mark is compared as text, so the stored number is cast first: 4000
    // matches '4000' but not '04000'. COALESCE lets an invoice whose IsCancel is NULL count as not
    // cancelled. The customer condition leaves out correlated marks that belong to another
    // customer's documents.
    for (const DbRow& r : AllRows(m_db.exec(
             QStringLiteral("SELECT v.InvID, v.InvDate, v.InvCode, v.MyData_invoiceMark FROM V_INVOICES v "
                            "WHERE v.CustID = ? AND v.InvNum > 0 AND COALESCE(v.IsCancel, 0) = 0 "
                            "AND v.MyData_invoiceMark IN (SELECT CAST(c.MARK AS VARCHAR(30)) FROM InvCorrelatedInvoices c "
                            "WHERE c.InvID = ?) ORDER BY v.InvDate, v.InvID"),
             {custId, invId})))
        rows.append(TCorrelatedDocument{r.integer("InvID"), r.dateTime("InvDate").date(), r.text("InvCode"),
                                        r.text("MyData_invoiceMark")});
    return rows;
}

// Takes the customer first and the invoice second, the reverse of CorrelatedDocuments. Both are
// plain ints, so the compiler does not notice a swap.
QList<TPOSCorrelated> TInvoiceRepository::CorrelatedPrepayments(int custId, int invId)
{
    QList<TPOSCorrelated> rows;
    // Asked first because a query on a view that does not exist would fail; without it there are
    // simply no prepayments to show.
    if (!m_db.tableExists(QStringLiteral("V_CUST_POSPAYMENTS")))
        return rows;
    for (const DbRow& r : AllRows(m_db.exec(
             QStringLiteral("SELECT p.POSPmntID, p.POSPmntDate, p.POSPmntCode, p.MyData_invoiceMark, "
                            "p.POSPmntAmount FROM V_CUST_POSPAYMENTS p "
                            "INNER JOIN InvCorrelatedInvoices c ON c.MARK = p.MyData_invoiceMark "
                            "WHERE c.InvID = ? AND p.CustID = ? AND p.IsPrepayment = 1 "
                            "AND p.MyData_invoiceMark IS NOT NULL AND p.POSTempUid IS NOT NULL "
                            "ORDER BY p.POSPmntDate"),
             {invId, custId})))
        rows.append(TPOSCorrelated{r.integer("POSPmntID"), r.dateTime("POSPmntDate").date(), r.text("POSPmntCode"),
                                   r.text("MyData_invoiceMark"), r.number("POSPmntAmount")});
    return rows;
}

bool TInvoiceRepository::HasActivePosTerminal()
{
    // A company without the card-payment tables has no terminal.
    if (!m_db.tableExists(QStringLiteral("PosTerminals")))
        return false;
    return m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM PosTerminals WHERE IsActive = 1")).toInt() > 0;
}

int TInvoiceRepository::PaymentMethodType(int paymentId)
{
    // A payment whose method type is NULL answers 0.
    return m_db.scalar(QStringLiteral("SELECT MyData_paymentMethodType FROM PAYMENT WHERE PaymentID = ?"), {paymentId})
        .toInt();
}

int TInvoiceRepository::PaymentIdOf(int methodType, const QString& name)
{
    // Several payments may share a type and a name; the ordering makes the choice repeatable. With
    // ids 3 and 7 the answer is 3. The limit comes from the dialect, since databases write it
    // differently, and has to stand after the ORDER BY.
    const int id = m_db.scalar(QStringLiteral("SELECT PaymentID FROM PAYMENT WHERE MyData_paymentMethodType = ? "
                                              "AND Name = ? ORDER BY PaymentID")
                                   + m_db.dialect().limit(1),
                               {methodType, name})
                       .toInt();
    // When nothing matches, toInt has given 0, which is turned into -1 here, so callers test for
    // -1 and not for 0.
    return id >= 1 ? id : -1;
}

QList<TCompanyBranch> TInvoiceRepository::CompanyBranches(int company)
{
    QList<TCompanyBranch> rows;
    for (const DbRow& r : AllRows(m_db.exec(
             QStringLiteral("SELECT BRANCHID, TITLE, MYDATA_BRANCHCODE FROM BRANCH WHERE COMPANY = ? ORDER BY BRANCHID"),
             {company})))
        rows.append(TCompanyBranch{r.integer("BRANCHID"), r.text("TITLE"), r.integer("MYDATA_BRANCHCODE")});
    return rows;
}

// ---------------------------------------------------------------------------
// Writing

namespace {

// The keys a document lacks: its own and its new lines'.
QList<KeyBlock> KeysLacking(const TInvDocument& doc)
{
    // An id of 0 is what marks a line as new.
    int newLines = 0;
    for (const TInvLine& l : doc.lines)
        if (l.InvLineID == 0)
            ++newLines;
    // Both blocks are returned even when one needs no keys, and in this order, because DrawKeys
    // picks its results by position. A new invoice with three new lines asks for 1 and 3; a stored
    // one that gained a line asks for 0 and 1.
    return {KeyBlock{QStringLiteral("InvID"), doc.header.InvID == 0 ? 1 : 0}, KeyBlock{QStringLiteral("InvLineID"), newLines}};
}

// New rows go in statements of at most this many rows.
constexpr int kRowsPerInsert = 64;

} // namespace

// Counts with the same function as DrawKeys, so both ask for the same number of keys as long as
// the document does not change in between. The qv:: is needed because inside the class the plain
// name would find this method and not the free function.
void TInvoiceRepository::ReserveKeys(const TInvDocument& doc) { qv::ReserveKeys(m_db, KeysLacking(doc)); }

void TInvoiceRepository::DrawKeys(TInvDocument& doc)
{
    // Asks for both blocks in one call and gets the first key of each. A header that already has
    // its id keeps it, and the first result is then ignored.
    const QList<int> first = TakeKeys(m_db, KeysLacking(doc));
    if (doc.header.InvID == 0)
        doc.header.InvID = first[0];
    // New lines get consecutive ids in document order. With a first key of 501, lines with the ids
    // 0, 77 and 0 become 501, 77 and 502.
    int lineId = first[1];
    for (TInvLine& l : doc.lines) {
        if (l.InvLineID == 0)
            l.InvLineID = lineId++;
        // Set on old lines as well as new ones, so a line taken over from another document points
        // to this invoice.
        l.InvID = doc.header.InvID;
    }
    // Charges get just the invoice id here; their own line numbers are not drawn from the database
    // and must already be set.
    for (TInvCharge& c : doc.charges)
        c.InvId = doc.header.InvID;
    for (TInvCorrelated& m : doc.correlated)
        m.InvID = doc.header.InvID;
}

void TInvoiceRepository::Save(const TInvDocument& doc, const TStoredDocument& stored,
                              const TWriteCondition& newHeaderWhile)
{
    // The header goes first because the other rows carry its id, and because a new header refused
    // by its condition then stops the save before any line, charge or mark is written. The
    // document must have been through DrawKeys.
    saveHeader(doc.header, stored.header, newHeaderWhile);
    saveLines(doc, stored);
    saveCharges(doc, stored);
    saveMarks(doc, stored);
}

void TInvoiceRepository::saveHeader(const TInvHeader& h, const std::optional<TInvHeader>& stored,
                                    const TWriteCondition& newHeaderWhile)
{
    const QString& dataset = TInvoiceRepository::Headers;
    // An absent stored header is what makes the document new; the id cannot tell, since DrawKeys
    // has already filled it.
    if (!stored) {
        if (newHeaderWhile.sql.isEmpty()) {
            // Without a condition the insert either succeeds or throws, so its row count needs no
            // look. With one, the insert can run without error and still add nothing, which means
            // that the condition no longer held. That case gets an exception of its own, so the
            // caller can tell it from a database refusal.
            run(m_db, TInvoiceRepository::Insertion, dataset, invoices().insert(h));
        } else if (run(m_db, TInvoiceRepository::Insertion, dataset,
                       invoices().insertWhere(h, newHeaderWhile.sql, newHeaderWhile.values))
                   < 1) {
            throw TNewHeaderRefused();
        }
        return;
    }
    // Only the fields that changed are written, so what others wrote to the
    // row meanwhile (transmission results, the cancellation mark) stays. The
    // row is found by its key and by the exemption category it was read with.
    const qint64 changed =
        run(m_db, TInvoiceRepository::Modification, dataset,
            invoices().update(h, *stored, QStringLiteral("MyData_vatExemptionCategory IS NOT DISTINCT FROM ?"),
                              {dbv::num(stored->MyData_vatExemptionCategory)}));
    // No row was found: the invoice was deleted, or its exemption category was changed since it
    // was read. IS NOT DISTINCT FROM treats two NULLs as equal, so a header without a category is
    // found as well; with a plain "=" it would always end here.
    if (changed < 1)
        throw TReconcileError(TInvoiceRepository::Modification, dataset, TInvoiceRepository::RowGone);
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
        // The row was there when the document was read, so zero deleted rows mean that someone
        // else removed it meanwhile. The save stops rather than go on from an outdated state.
        if (run(m_db, TInvoiceRepository::Deletion, dataset, invLines().remove(*it)) < 1)
            throw TReconcileError(TInvoiceRepository::Deletion, dataset, TInvoiceRepository::RowGone);
    }
    QList<TInvLine> added;
    for (const TInvLine& l : doc.lines) {
        // A line is new when its id is missing from the stored state, not when its id is 0.
        // Inserts are collected and run last, after the deletions and updates.
        const auto old = stored.lines.constFind(l.InvLineID);
        if (old == stored.lines.cend()) {
            added.append(l);
        } else if (!invLines().sameStored(l, *old)) {
            // The old line is passed along with the new one, so the statement can be built from
            // their difference. Zero rows again mean that the line is gone.
            if (run(m_db, TInvoiceRepository::Modification, dataset, invLines().update(l, *old)) < 1)
                throw TReconcileError(TInvoiceRepository::Modification, dataset, TInvoiceRepository::RowGone);
        }
    }
    // The new lines in as few statements as their number allows.
    for (qsizetype from = 0; from < added.size(); from += kRowsPerInsert)
        run(m_db, TInvoiceRepository::Insertion, dataset,
            invLines().insertRows(added.cbegin() + from, added.cbegin() + std::min(added.size(), from + kRowsPerInsert)));
}

void TInvoiceRepository::saveCharges(const TInvDocument& doc, const TStoredDocument& stored)
{
    // The rows are numbered by the document itself and their key holds the
    // charge: the document's rows are written again whenever one changed.
    bool same = doc.charges.size() == stored.charges.size();
    // The comparison goes by position, so the same charges in another order count as a change.
    // With lists of different length the loop is not entered at all, which keeps the index within
    // both of them.
    for (int i = 0; same && i < doc.charges.size(); ++i)
        same = chargeRows().sameStored(doc.charges[i], stored.charges[i]);
    if (same)
        return;
    const QString dataset = QStringLiteral("ExpAnal");
    // The deletion has to come before the inserts, because the rewritten rows may reuse the keys
    // of the old ones. A document that had no charges skips it. The row count is not checked,
    // since the full set is written again anyway.
    if (!stored.charges.isEmpty())
        run(m_db, TInvoiceRepository::Deletion, dataset, {QStringLiteral("DELETE FROM EXPENSESANAL WHERE InvId = ?"), {doc.header.InvID}});
    // Steps through the list in blocks, with std::min cutting the last one short: 150 charges go
    // out as 64, 64 and 22. An empty list runs no insert, which is how removing the last charge
    // ends.
    for (qsizetype from = 0; from < doc.charges.size(); from += kRowsPerInsert)
        run(m_db, TInvoiceRepository::Insertion, dataset,
            chargeRows().insertRows(doc.charges.cbegin() + from,
                                    doc.charges.cbegin() + std::min(doc.charges.size(), from + kRowsPerInsert)));
}

void TInvoiceRepository::saveMarks(const TInvDocument& doc, const TStoredDocument& stored)
{
    const QString dataset = QStringLiteral("InvCorrelated");
    // A set, so a mark listed twice in the document is handled once.
    QSet<qint64> present;
    for (const TInvCorrelated& m : doc.correlated)
        present.insert(m.MARK);
    // Removes just the marks that the document knew and no longer has; marks it never read are
    // left alone. A mark that is already gone is the wanted result, so zero rows are no error
    // here, unlike with lines.
    for (qint64 mark : stored.marks) {
        if (!present.contains(mark))
            run(m_db, TInvoiceRepository::Deletion, dataset,
                {QStringLiteral("DELETE FROM InvCorrelatedInvoices WHERE InvID = ? AND MARK = ?"), {doc.header.InvID, mark}});
    }
    // A mark may have been added meanwhile by a card prepayment: it is kept.
    for (qint64 mark : present) {
        // Marks that were stored before cause no statement. For the others, NOT EXISTS turns the
        // insert into a harmless no-op when the same mark has been added meanwhile, so the row
        // count is not checked.
        if (!stored.marks.contains(mark))
            run(m_db, TInvoiceRepository::Insertion, dataset,
                {QStringLiteral("INSERT INTO InvCorrelatedInvoices (InvID, MARK) SELECT CAST(? AS INTEGER), "
                                "CAST(? AS BIGINT) WHERE NOT EXISTS "
                                "(SELECT 1 FROM InvCorrelatedInvoices WHERE InvID = ? AND MARK = ?)"),
                 {doc.header.InvID, mark, doc.header.InvID, mark}});
    }
}

void TInvoiceRepository::Delete(int invId)
{
    const QString& dataset = TInvoiceRepository::Headers;
    // The marks go first, while the invoice they refer to still exists. An invoice may have none,
    // so the count is not looked at.
    run(m_db, TInvoiceRepository::Deletion, QStringLiteral("InvCorrelated"),
        {QStringLiteral("DELETE FROM InvCorrelatedInvoices WHERE InvID = ?"), {invId}});
    // Here a row must be hit: zero means that the invoice was already gone, and the exception lets
    // the caller undo the removal of the marks by rolling back its transaction.
    if (run(m_db, TInvoiceRepository::Deletion, dataset, {QStringLiteral("DELETE FROM INVOICES WHERE InvID = ?"), {invId}}) < 1)
        throw TReconcileError(TInvoiceRepository::Deletion, dataset, TInvoiceRepository::RowGone);
}

} // namespace qv
