/*
 * Reads and writes card payment receipts through a shared column map and plain SQL. One receipt at
 * a time is held in memory as two copies, the edited one and the one last read or written:
 * NewPOSPayment fills both, ChooseSeries changes the first, and DoPost compares them, writes, and
 * makes them equal again. The methods that take a receipt id go straight to the database, so what
 * they change does not reach the two copies until NewPOSPayment reads the receipt again. Provider
 * replies are parsed as JSON, checked for the members they need, gathered into a SignedData and
 * stored by SaveSignedData.
 */
#include "payments/TNewPOSPaymentDM.h"

#include "documents/TInvoiceRepository.h"
#include "shell/app/AccountBalance.h"
#include "shell/core/Clock.h"
#include "shell/core/Rounding.h"
#include "shell/db/Database.h"
#include "shell/db/Transaction.h"
#include "shell/net/ReplyJson.h"

namespace qv {


// The one place that ties the receipt's fields to their columns. Loading, inserting, updating and
// comparing a receipt all go through this map, so a new stored field has to be added here or it is
// neither saved nor noticed as a change.
const ColumnMap<TPOSPayment>& PosPayments()
{
    using P = TPOSPayment;
    // Built on the first call and shared from then on; the language guarantees that a local static
    // is initialised once, even with several threads.
    static const ColumnMap<P> map = ColumnMap<P>(QStringLiteral("POSPAYMENTS"))
        .key("POSPmntID", &P::POSPmntID)
        .column("POSSeriesID", &P::POSSeriesID)
        .column("POSPmntNum", &P::POSPmntNum)
        .column("POSPmntDate", &P::POSPmntDate)
        .column("CustID", &P::CustID)
        .amount("POSPmntAmount", &P::POSPmntAmount)
        .column("IsSimInvoice", &P::IsSimInvoice)
        .column("ExternalSystemId", &P::ExternalSystemId)
        .column("POSTempUid", &P::POSTempUid)
        .column("MyData_invoiceUid", &P::MyData_invoiceUid)
        .column("MyData_invoiceMark", &P::MyData_invoiceMark)
        .column("MyData_authenticationCode", &P::MyData_authenticationCode)
        .column("MyData_qrCodeUrl", &P::MyData_qrCodeUrl)
        .column("Paroxos_userRequestID", &P::Paroxos_userRequestID)
        .column("EpsilonProcessId", &P::EpsilonProcessId)
        .column("TransmissionFailure", &P::TransmissionFailure)
        .column("TransmissionFailureDate", &P::TransmissionFailureDate)
        .column("IsPrepayment", &P::IsPrepayment)
        .column("Remarks", &P::Remarks)
        .column("Comments", &P::Comments)
        .column("TransactionType", &P::TransactionType)
        .column("PaymentType", &P::PaymentType);
    return map;
}

namespace {

const QString kPaymentDataset = QStringLiteral("uNewPOSPayment");

// Nothing of the terminal or the provider on the receipt yet.
const QString kNotProcessed = QStringLiteral("ExternalSystemId IS NULL AND POSTempUid IS NULL "
                                             "AND MyData_invoiceUid IS NULL AND MyData_invoiceMark IS NULL");

// Accepts a JSON object only. Text that does not parse, and valid JSON of another kind such as [1]
// or "ok", both give nothing, so callers can go on to look up members by name.
std::optional<nlohmann::json> parseObject(const QString& text)
{
    nlohmann::json parsed = ParseReplyJson<nlohmann::json>(text.toUtf8());
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    return parsed;
}

// False for a value that is not an object, so it can be used step by step down a path before at()
// is called. A member whose value is null still counts as present.
bool has(const nlohmann::json& object, const char* member) { return object.is_object() && object.contains(member); }

// A member's text whatever its JSON type; empty when missing or null.
QString textOf(const nlohmann::json& object, const char* member)
{
    if (!has(object, member) || object.at(member).is_null())
        return {};
    const nlohmann::json& v = object.at(member);
    // A string is taken out by value because dump() would keep its quotes. Other kinds use their
    // JSON text: 17 becomes "17", true becomes "true".
    return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump());
}

// A MARK given as a number or as a text of digits; nothing otherwise.
std::optional<qint64> markOf(const nlohmann::json& object, const char* member)
{
    if (!has(object, member))
        return std::nullopt;
    const nlohmann::json& v = object.at(member);
    // Covers whole JSON numbers. A number written with a fraction, such as 12.0, goes on to the
    // text route and fails there, because "12.0" is not a whole number to toLongLong.
    if (v.is_number_integer())
        return v.get<qint64>();
    bool ok = false;
    // A null member arrives here as empty text, which does not convert, so it gives nothing just
    // as a missing one does. The text "4001" gives 4001.
    const qint64 mark = textOf(object, member).toLongLong(&ok);
    return ok ? std::optional<qint64>(mark) : std::nullopt;
}

// Tests presence, not content: a member holding null or empty text passes and is later read as
// empty text. The methods that take a late answer test the values themselves instead.
bool hasAll(const nlohmann::json& object, std::initializer_list<const char*> members)
{
    for (const char* m : members)
        if (!has(object, m))
            return false;
    return true;
}

} // namespace

// Keeps a reference to the database and opens the exchange log on the same one, so the Database
// must outlive this object. Until NewPOSPayment is called the object holds a default receipt
// marked as new.
TNewPOSPaymentDM::TNewPOSPaymentDM(Database& db, TMyDataRec myDataRec)
    : m_db(db), FMyDataRec(std::move(myDataRec)), m_log(db)
{
}

bool TNewPOSPaymentDM::pIsPOSActive()
{
    return m_db.scalar(QStringLiteral("SELECT COUNT(*) AS ActiveCnt FROM PosTerminals WHERE IsActive = 1")).toInt() > 0;
}

// Sets the edited copy, the comparison copy and the new flag together, since Modified and DoPost
// rely on all three. When the id is not found it returns before touching them, so the receipt held
// earlier stays in place. Only a negative id means new; 0 is looked up like any other.
bool TNewPOSPaymentDM::NewPOSPayment(int aPOSPmntID)
{
    if (aPOSPmntID < 0) {
        m_payment = TPOSPayment();
        m_payment.POSPmntDate = Clock::current().now();
        m_payment.PaymentType = 0;
        // The defaults are part of the comparison copy, but a new receipt still counts as modified
        // through m_isNew, whatever the two copies hold.
        m_loaded = m_payment;
        m_isNew = true;
        return true;
    }
    // The select list comes from the same map that reads the row, which keeps the query and the
    // reader in step when a column is added.
    const std::optional<TPOSPayment> stored = PosPayments().readFirst(
        m_db.exec(QStringLiteral("SELECT %1 FROM POSPAYMENTS WHERE POSPmntID = ?").arg(PosPayments().columnList()),
                  {aPOSPmntID}));
    if (!stored)
        return false;
    m_payment = *stored;
    m_loaded = *stored;
    m_isNew = false;
    return true;
}

// Changes only the receipt in memory; DoPost stores it. The series' values are copied at the
// moment of choice, so a later change to the series does not reach the receipt unless the series
// is chosen again.
void TNewPOSPaymentDM::ChooseSeries(int aPOSSeriesID)
{
    const DbRow series = FirstRow(m_db.exec(
        QStringLiteral("SELECT IsPrepayment, TransactionType FROM POSSeries WHERE POSSeriesID = ?"), {aPOSSeriesID}));
    m_payment.POSSeriesID = aPOSSeriesID;
    m_payment.IsPrepayment = series.flag("IsPrepayment");
    m_payment.TransactionType = series.optInteger("TransactionType");
}

// Takes one of three ways: a new receipt is inserted, a changed one is updated, and an unchanged
// one causes no write at all. An exception on the way leaves before the commit and before the new
// flag and comparison copy are changed.
void TNewPOSPaymentDM::DoPost()
{
    Transaction tx(m_db);
    if (m_isNew) {
        const SqlStatement insert = PosPayments().insertDrawingKey(m_payment);
        // The insert statement returns the key it drew, which is why it is run as a scalar. Later
        // calls that need the receipt's id can take it from the payment once DoPost has returned.
        m_payment.POSPmntID = m_db.scalar(insert.sql, insert.values).toInt();
    } else if (!PosPayments().sameStored(m_payment, m_loaded)) {
        const SqlStatement update = PosPayments().update(m_payment, m_loaded);
        // No row changed means the receipt is no longer there to update, for example because it
        // was deleted in the meantime. Throwing here skips the commit, and the edited copy keeps
        // the user's changes.
        if (m_db.exec(update.sql, update.values).numRowsAffected() == 0)
            throw TReconcileError(TInvoiceRepository::Modification, kPaymentDataset, TInvoiceRepository::RowGone);
    }
    tx.commit();
    // Done only after the commit. If the commit raised, the receipt would still count as new or
    // modified, and Modified would still report unsaved work.
    m_isNew = false;
    m_loaded = m_payment;
}

QList<LookupItem> TNewPOSPaymentDM::Customers()
{
    // COALESCE keeps the label of a customer without an address, which then reads "Name ()";
    // joining a NULL would turn the whole label into NULL. CustID gives customers of the same name
    // a fixed order.
    return ReadLookup(m_db, QStringLiteral("SELECT CustID, CustName || ' (' || COALESCE(Address, '') || ')' AS SelCustm "
                                           "FROM CUSTOMERS ORDER BY CustName, CustID"));
}

bool TNewPOSPaymentDM::Modified() const { return m_isNew || !PosPayments().sameStored(m_payment, m_loaded); }

// Left joins keep the receipt in the result when its series or invoice type is absent. The branch
// code comes from the series, or else from the active company with the lowest COMPANY. RcptCode
// joins series code and number, so "A" and 12 give "A-12", while a receipt without a number gets
// NULL, since joining with NULL yields NULL.
std::optional<TPOSPaymentView> TNewPOSPaymentDM::ReadPayment(int aPOSPmntID)
{
    const DbRow row = FirstRow(m_db.exec(
        QStringLiteral("SELECT %1, ps.POSSeriesCode, ps.POSSeriesName, ps.POSPrintName, ps.POSSrValMv, "
                       "ps.MyData_invoiceTypeID, it.MyData_invoiceTypeType, "
                       "COALESCE(ps.SrMyData_branchCode, (SELECT cm.MyData_branchCode FROM COMPANY cm "
                       "WHERE cm.ISACTIVE = 1 ORDER BY cm.COMPANY LIMIT 1)) AS MyData_branchCode, "
                       "ps.POSSeriesCode || '-' || CAST(pp.POSPmntNum AS VARCHAR(12)) AS RcptCode "
                       "FROM POSPAYMENTS pp "
                       "LEFT JOIN POSSeries ps ON ps.POSSeriesID = pp.POSSeriesID "
                       "LEFT JOIN AADE_InvoiceTypes it ON it.MyData_invoiceTypeID = ps.MyData_invoiceTypeID "
                       "WHERE pp.POSPmntID = ?")
            .arg(PosPayments().columnList(QStringLiteral("pp"))),
        {aPOSPmntID}));
    if (!row.found())
        return std::nullopt;
    TPOSPaymentView view;
    view.payment = PosPayments().read(row);
    view.POSSeriesCode = row.text("POSSeriesCode");
    view.POSSeriesName = row.text("POSSeriesName");
    view.POSPrintName = row.text("POSPrintName");
    view.POSSrValMv = row.integer("POSSrValMv");
    view.MyData_invoiceTypeID = row.optInteger("MyData_invoiceTypeID");
    view.MyData_invoiceTypeType = row.text("MyData_invoiceTypeType");
    view.MyData_branchCode = row.optInteger("MyData_branchCode");
    view.RcptCode = row.text("RcptCode");
    return view;
}

QList<TPOSSeriesRow> TNewPOSPaymentDM::ActiveSeries()
{
    QList<TPOSSeriesRow> rows;
    // TPOSSeriesRow is filled by position, so the values must stay in the order of its fields; a
    // field added in the middle would shift the ones after it.
    for (const DbRow& r : AllRows(m_db.exec(
             QStringLiteral("SELECT POSSeriesID, POSSeriesCode, POSSeriesName, POSPrintName, POSPrintForm, POSSrValMv, "
                            "MyData_invoiceTypeID, IsPrepayment, TransactionType FROM POSSeries WHERE IsActive = 1 "
                            "ORDER BY POSSeriesID"))))
        rows.append(TPOSSeriesRow{r.integer("POSSeriesID"), r.text("POSSeriesCode"), r.text("POSSeriesName"),
                                  r.text("POSPrintName"), r.text("POSPrintForm"), r.integer("POSSrValMv"),
                                  r.optInteger("MyData_invoiceTypeID"), r.flag("IsPrepayment"),
                                  r.integer("TransactionType")});
    return rows;
}

// Uses the same IsActive test as pIsPOSActive, so this list has entries exactly when that method
// answers true for the same data.
QList<std::pair<int, QString>> TNewPOSPaymentDM::ActiveTerminals()
{
    QList<std::pair<int, QString>> rows;
    for (const DbRow& r : AllRows(
             m_db.exec(QStringLiteral("SELECT POSID, POSName FROM PosTerminals WHERE IsActive = 1 ORDER BY POSID"))))
        rows.append({r.integer("POSID"), r.text("POSName")});
    return rows;
}

// Pairs the provider's transactions for a request with the terminal's transactions that carry the
// same POSTempUid and signature. The test on p.TransactionID drops provider rows without a
// matching terminal transaction, in spite of the left join; a missing POSProviders row drops
// nothing. Rows come in the order of the terminal log.
QList<TXtraPOSFields> TNewPOSPaymentDM::XtraPOSFields(const QString& aUniqueRequestID, const QString& aPOSTempUid)
{
    QList<TXtraPOSFields> rows;
    for (const DbRow& r : AllRows(m_db.exec(
             QStringLiteral("SELECT pt.Signature, pp.nspCode, p.TransactionID, p.POSTerminalId, p.TipAmount, "
                            "pt.ProviderId FROM ProviderTrans pt "
                            "LEFT JOIN POSProviders pp ON pp.POSProviderId = pt.ProviderId "
                            "LEFT JOIN PosTrans p ON p.POSTempUID = pt.POSTempUid AND p.Signature = pt.Signature "
                            "WHERE pt.UniqueRequestID = ? AND pt.POSTempUid = ? AND p.TransactionID IS NOT NULL "
                            "ORDER BY p.POSTransID"),
             {aUniqueRequestID, aPOSTempUid})))
        rows.append(TXtraPOSFields{r.text("Signature"), r.text("nspCode"), r.text("TransactionID"),
                                   r.text("POSTerminalId"), r.number("TipAmount"), r.optInteger("ProviderId")});
    return rows;
}

// The correlation holds the MARK as a number and the invoice view compares it as text, hence the
// cast in the join. Cancelled documents, and those lacking a MARK, a uid or an authentication
// code, are left out even if they are correlated.
QList<TPOSCorrelatedDocument> TNewPOSPaymentDM::CorrelatedDocuments(int aCustID, int aPOSPmntID)
{
    QList<TPOSCorrelatedDocument> rows;
    for (const DbRow& r : AllRows(m_db.exec(
             QStringLiteral("SELECT i.InvID, i.InvDate, i.InvCode, i.MyData_invoiceMark, i.TotAmount "
                            "FROM V_INVOICES i INNER JOIN POSCorrelatedInvoices c "
                            "ON CAST(c.MARK AS VARCHAR(30)) = i.MyData_invoiceMark "
                            "WHERE i.MyData_paymentMethodType = 5 AND i.IsCancel = 0 "
                            "AND i.MyData_invoiceMark IS NOT NULL AND i.MyData_invoiceUid IS NOT NULL "
                            "AND i.MyData_authenticationCode IS NOT NULL AND i.CustID = ? AND c.POSPmntID = ? "
                            "ORDER BY i.InvDate, i.InvID"),
             {aCustID, aPOSPmntID})))
        rows.append(TPOSCorrelatedDocument{r.integer("InvID"), r.dateTime("InvDate").date(), r.text("InvCode"),
                                           r.as<std::optional<qint64>>("MyData_invoiceMark"),
                                           RoundValue(r.number("TotAmount"), -2)});
    return rows;
}

double TNewPOSPaymentDM::GetBalance(int aCustID, int aTypeKind) { return AccountBalance(m_db, aCustID, aTypeKind); }

// Starts from the first ledger row that names the receipt. Its date together with its TakingsId
// marks its place, so the id can separate movements that share a date.
std::optional<std::pair<double, double>> TNewPOSPaymentDM::BalanceAroundLedgerRow(int aPOSPmntID)
{
    const DbRow row = FirstRow(m_db.exec(QStringLiteral("SELECT TakingsId, CustID, TypeKind, TakingsDate, TkngsDebit, "
                                                        "TkngsCredit FROM TAKINGS WHERE POSPmntID = ? ORDER BY TakingsId")
                                             + m_db.dialect().limit(1),
                                         {aPOSPmntID}));
    if (!row.found())
        return std::nullopt;
    const double before = AccountBalanceBefore(m_db, row.integer("CustID"), row.integer("TypeKind"),
                                               {row.dateTime("TakingsDate"), row.integer("TakingsId")});
    // Debits raise the balance and credits lower it: 100.00 before, debit 0 and credit 30.00 give
    // 70.00 with the row. The sum is rounded to the cent.
    return std::make_pair(before, RoundValue(before + row.number("TkngsDebit") - row.number("TkngsCredit"), -2));
}

// Shared by the single-statement writers, which turn the row count into their true or false. If
// the statement raises, the commit is not reached. The receipt held in memory is not touched.
int TNewPOSPaymentDM::Write(const QString& sql, const QVariantList& values)
{
    Transaction tx(m_db);
    const int rows = m_db.exec(sql, values).numRowsAffected();
    tx.commit();
    return rows;
}

// Lock, check and insert share one transaction, and their order matters: looking for the ledger
// row before holding the receipt would let two writers both find nothing and both insert. The
// early returns have written nothing, so they leave without a commit.
bool TNewPOSPaymentDM::AddToPaymentsTable(int aPOSPmntID)
{
    Transaction tx(m_db);
    // The receipt's row is held while its ledger row is looked for and
    // written, so a second writer of the same receipt waits and then finds it.
    const DbRow receipt = FirstRow(m_db.exec(
        QStringLiteral("SELECT p.CustID, p.POSPmntDate, p.POSPmntNum, p.POSPmntAmount, s.POSSrValMv, s.POSPrintName, "
                       "s.POSSeriesCode FROM POSPAYMENTS p JOIN POSSeries s ON s.POSSeriesID = p.POSSeriesID "
                       "WHERE p.POSPmntID = ?")
            + m_db.dialect().forUpdate(),
        {aPOSPmntID}));
    // The number goes into both the ledger row and its remark, so a receipt that has none yet is
    // turned away here.
    if (!receipt.found() || receipt.isNull("POSPmntNum"))
        return false;
    // The query selects the constant 1, so a null scalar can only mean that no ledger row exists.
    if (!m_db.scalar(QStringLiteral("SELECT 1 FROM TAKINGS WHERE POSPmntID = ?") + m_db.dialect().limit(1), {aPOSPmntID})
             .isNull())
        return false;
    const int number = receipt.integer("POSPmntNum");
    // The series' factor gives the sign: factor 1 and amount 25.50 credit 25.50, while factor -1
    // credits -25.50, which raises the balance because credits are subtracted.
    const double credit = RoundValue(receipt.integer("POSSrValMv") * receipt.number("POSPmntAmount"), -2);
    // With print name "Receipt", series "A" and number 12 the remark reads "Από Receipt A 12".
    const QString remark = QStringLiteral("Από %1 %2 %3")
                               .arg(receipt.text("POSPrintName"), receipt.text("POSSeriesCode"))
                               .arg(number);
    // The debit is fixed at 0, so a reversal shows as a negative credit, not as a debit. TypeKind
    // 0 books the row on the customer side, and POSPmntID is what the check above and
    // BalanceAroundLedgerRow find it by.
    m_db.exec(QStringLiteral("INSERT INTO TAKINGS (CustID, TakingsDate, TakingsNum, TkngsDebit, TkngsCredit, Remarks, "
                             "IsInvoice, TypeKind, POSPmntID) VALUES (?, ?, ?, 0, ?, ?, 0, 0, ?)"),
              {receipt.integer("CustID"), receipt.dateTime("POSPmntDate"), number, credit, remark, aPOSPmntID});
    tx.commit();
    return true;
}

// The test for an existing failure is part of the UPDATE, so no other writer can slip in between
// test and write. A second call changes no row and returns false. The date is the database's own
// time, inserted as an SQL expression rather than bound as a value.
bool TNewPOSPaymentDM::AddFailureToDB(int aPOSPmntID, int aTransmissionFailure)
{
    return Write(QStringLiteral("UPDATE POSPAYMENTS SET TransmissionFailure = ?, TransmissionFailureDate = %1 "
                                "WHERE POSPmntID = ? AND TransmissionFailure IS NULL")
                     .arg(m_db.dialect().currentTimestamp()),
                 {aTransmissionFailure, aPOSPmntID})
           > 0;
}

// ON CONFLICT needs a unique key over POSPmntID and MARK. A repeated pair is then skipped without
// an error, changes no row and gives false.
bool TNewPOSPaymentDM::AddCorrelatedToDB(qint64 aMark, int aPOSPmntID)
{
    return Write(QStringLiteral("INSERT INTO POSCorrelatedInvoices (POSPmntID, MARK) VALUES (?, ?) "
                                "ON CONFLICT (POSPmntID, MARK) DO NOTHING"),
                 {aPOSPmntID, aMark})
           > 0;
}

// Must run before DeleteNotProcessed when both are wanted: the EXISTS test needs the receipt's
// row, so once that is gone this statement matches nothing. The id is bound twice, for the
// correlations and for the receipt.
void TNewPOSPaymentDM::DeleteNotPostedCorrelated(int aPOSPmntID)
{
    if (Write(QStringLiteral("DELETE FROM POSCorrelatedInvoices WHERE POSPmntID = ? AND EXISTS (SELECT 1 FROM "
                             "POSPAYMENTS WHERE POSPmntID = ? AND POSPmntNum IS NULL AND %1)")
                  .arg(kNotProcessed),
              {aPOSPmntID, aPOSPmntID})
        > 0)
        FNeedRefresh = true;
}

// The conditions are checked by the DELETE itself against the stored row, not against the receipt
// in memory, so a uid or MARK saved a moment earlier keeps the receipt.
void TNewPOSPaymentDM::DeleteNotProcessed(int aPOSPmntID)
{
    if (Write(QStringLiteral("DELETE FROM POSPAYMENTS WHERE POSPmntID = ? AND %1").arg(kNotProcessed), {aPOSPmntID}) > 0)
        FNeedRefresh = true;
}

// The sender is part of the driver's event signature but is not used; the log receives a null
// pointer in its place.
void TNewPOSPaymentDM::WritePOSRequestToDB(TCustomPOS*, const QString& aURL, const QString& aData,
                                           const QString& aSessionID, const QString& aPOSTerminalId,
                                           const QString& aPOSTempUID, const QString& aSignature)
{
    m_log.WritePOSRequestToDB(nullptr, aURL, aData, aSessionID, aPOSTerminalId, aPOSTempUID, aSignature);
}

void TNewPOSPaymentDM::WritePOSResponseToDB(TCustomPOS*, const QString& aData, const QString& aSessionID,
                                            const QString& aTransactionID, double aTipAmount, int aError)
{
    m_log.WritePOSResponseToDB(nullptr, aData, aSessionID, aTransactionID, aTipAmount, aError);
}

// The returned function captures this object, so the driver must not call it after the object is
// destroyed. The same holds for ResponseLogger.
TWritePOSRequestDataToDB TNewPOSPaymentDM::RequestLogger()
{
    return [this](TCustomPOS* sender, const QString& url, const QString& data, const QString& session,
                  const QString& terminal, const QString& tempUid, const QString& signature) {
        WritePOSRequestToDB(sender, url, data, session, terminal, tempUid, signature);
    };
}

TWritePOSResponseDataToDB TNewPOSPaymentDM::ResponseLogger()
{
    return [this](TCustomPOS* sender, const QString& data, const QString& session, const QString& transaction,
                  double tip, int error) { WritePOSResponseToDB(sender, data, session, transaction, tip, error); };
}

void TNewPOSPaymentDM::WriteProviderRequestToDB(int aProviderId, const QString& aURL, const QString& aUniqueRequestID,
                                                const QString& aRequestData)
{
    m_log.WriteProviderRequestToDB(aProviderId, aURL, aUniqueRequestID, aRequestData);
}

void TNewPOSPaymentDM::WriteProviderResponseToDB(int aProviderId, const QString& aUniqueRequestID,
                                                 const QString& aUserRequestID, const QString& aResponseStatus,
                                                 const QString& aResponseData)
{
    m_log.WriteProviderResponseToDB(aProviderId, aUniqueRequestID, aUserRequestID, aResponseStatus, aResponseData);
}

void TNewPOSPaymentDM::UpdateProviderResponseToDB(int aProviderId, const QString& aUniqueRequestID,
                                                  const QString& aPOSTempUid, const QString& aSignature)
{
    m_log.UpdateProviderResponseToDB(aProviderId, aUniqueRequestID, aPOSTempUid, aSignature);
}

// The common last step of the four reply methods. It sets all six columns in one statement, so a
// field the caller left unset replaces what the row held. False means that no receipt has this id.
bool TNewPOSPaymentDM::SaveSignedData(const SignedData& d, int aPOSPmntID)
{
    return Write(QStringLiteral("UPDATE POSPAYMENTS SET Paroxos_userRequestID = ?, MyData_invoiceUid = ?, "
                                "MyData_invoiceMark = ?, MyData_qrCodeUrl = ?, MyData_authenticationCode = ?, "
                                "EpsilonProcessId = ? WHERE POSPmntID = ?"),
                 {dbv::text(d.userRequestID), dbv::text(d.invoiceUid), d.invoiceMark, dbv::text(d.qrCodeUrl),
                  dbv::text(d.authenticationCode), dbv::text(d.EpsilonProcessId), aPOSPmntID})
           > 0;
}

// Reads the id from the table, not from the receipt in memory, so the stored value decides. The
// comparison is exact, including upper and lower case; an id sent as a number is compared by its
// digits.
bool TNewPOSPaymentDM::SameRequest(const nlohmann::json& reply, int aPOSPmntID)
{
    const QString stored = m_db.scalar(QStringLiteral("SELECT ExternalSystemId FROM POSPAYMENTS WHERE POSPmntID = ?"),
                                       {aPOSPmntID})
                               .toString();
    return stored == textOf(reply, "externalSystemId");
}

// Reads the signed data from the first entry of response.responses and ignores further entries.
// The entry must name the uid, URL and authentication code and hold a readable MARK; otherwise the
// row is left alone.
bool TNewPOSPaymentDM::SaveOrvelikSignedData(const QString& aResponse, int aPOSPmntID)
{
    const std::optional<nlohmann::json> reply = parseObject(aResponse);
    if (!reply)
        return false;
    // Remembered before the remaining checks, so the id is kept even when this reply is then
    // refused. A later reply that carries no id is stored with the remembered one.
    if (has(*reply, "userRequestID"))
        FUserRequestID = textOf(*reply, "userRequestID");
    if (!has(*reply, "response") || !has(reply->at("response"), "responses"))
        return false;
    const nlohmann::json& responses = reply->at("response").at("responses");
    if (!responses.is_array() || responses.empty())
        return false;
    const nlohmann::json& first = responses.at(0);
    const std::optional<qint64> mark = markOf(first, "invoiceMark");
    if (!hasAll(first, {"invoiceUid", "invoiceUrl", "authenticationCode"}) || !mark)
        return false;
    SignedData d;
    d.userRequestID = FUserRequestID;
    d.invoiceUid = textOf(first, "invoiceUid");
    d.invoiceMark = *mark;
    d.qrCodeUrl = textOf(first, "invoiceUrl");
    d.authenticationCode = textOf(first, "authenticationCode");
    return SaveSignedData(d, aPOSPmntID);
}

// The reply must name this receipt's ExternalSystemId before its signing block is looked at, so an
// answer to another request is not stored on this receipt. The block needs its uid, QR code,
// authentication code and a readable MARK.
bool TNewPOSPaymentDM::SaveParochosSignedData(const QString& aResponse, int aPOSPmntID)
{
    const std::optional<nlohmann::json> reply = parseObject(aResponse);
    if (!reply || !SameRequest(*reply, aPOSPmntID) || !has(*reply, "signing"))
        return false;
    const nlohmann::json& signing = reply->at("signing");
    const std::optional<qint64> mark = markOf(signing, "mark");
    if (!hasAll(signing, {"uid", "qrCode", "authenticationCode"}) || !mark)
        return false;
    SignedData d;
    d.invoiceUid = textOf(signing, "uid");
    d.invoiceMark = *mark;
    d.qrCodeUrl = textOf(signing, "qrCode");
    d.authenticationCode = textOf(signing, "authenticationCode");
    // The process id may stand at the top of the reply or inside the signing block; the top one
    // wins when both are present, and with neither the field is empty.
    d.EpsilonProcessId = has(*reply, "processId") ? textOf(*reply, "processId") : textOf(signing, "processId");
    return SaveSignedData(d, aPOSPmntID);
}

// Takes the first entry of response.records. Unlike the immediate reply, the request id comes from
// the record itself and not from FUserRequestID.
bool TNewPOSPaymentDM::UpdateOrvelikSavedDataAfterReceive(const QString& aResponse, int aPOSPmntID)
{
    const std::optional<nlohmann::json> reply = parseObject(aResponse);
    if (!reply || !has(*reply, "response") || !has(reply->at("response"), "records"))
        return false;
    const nlohmann::json& records = reply->at("response").at("records");
    if (!records.is_array() || records.empty())
        return false;
    const nlohmann::json& first = records.at(0);
    SignedData d;
    d.invoiceUid = textOf(first, "invoiceUid");
    d.invoiceMark = markOf(first, "invoiceMark").value_or(0);
    d.qrCodeUrl = textOf(first, "invoiceUrl");
    d.authenticationCode = textOf(first, "authenticationCode");
    d.userRequestID = textOf(first, "userRequestID");
    // Missing, null and empty values have all become empty text or 0 by now, so one test covers
    // them. The request id is not required.
    if (d.invoiceUid.isEmpty() || d.qrCodeUrl.isEmpty() || d.authenticationCode.isEmpty() || d.invoiceMark == 0)
        return false;
    return SaveSignedData(d, aPOSPmntID);
}

// Handles a status answer, cheapest checks first: the shape of the reply, then its status, then
// the database query behind SameRequest. Only after these are the signed values read and tested.
bool TNewPOSPaymentDM::UpdateParochosSavedDataAfterReceive(const QString& aResponse, int aPOSPmntID)
{
    const std::optional<nlohmann::json> reply = parseObject(aResponse);
    if (!reply || !has(*reply, "signing"))
        return false;
    if (has(*reply, "status")) {
        bool numeric = false;
        // Status 1 passes as a number or as text, so 1, 1.0 and "1" are all accepted. Text that is
        // not a number converts to 0 and is refused. A reply without any status skips this test.
        if (textOf(*reply, "status").toDouble(&numeric) != 1 || !numeric)
            return false;
    }
    if (!SameRequest(*reply, aPOSPmntID))
        return false;
    const nlohmann::json& signing = reply->at("signing");
    SignedData d;
    d.invoiceUid = textOf(signing, "uid");
    // 0 stands for a MARK that is missing or unreadable, and the check below refuses it.
    d.invoiceMark = markOf(signing, "mark").value_or(0);
    d.qrCodeUrl = textOf(signing, "qrCode");
    d.authenticationCode = textOf(signing, "authenticationCode");
    d.EpsilonProcessId = textOf(*reply, "processId");
    if (d.invoiceUid.isEmpty() || d.qrCodeUrl.isEmpty() || d.authenticationCode.isEmpty() || d.invoiceMark == 0)
        return false;
    return SaveSignedData(d, aPOSPmntID);
}

} // namespace qv
