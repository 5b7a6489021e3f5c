/*
 * Moves pending rows of mdx_Invoice into the purchase tables, one document at a time. Both public
 * Process calls reset the call's state, let scan page through the rows of their source in MARK
 * order and pass each row, as a TPendingDocument, to a handler that settles the supplier and has
 * writePurchase store the result. The handler's Outcome tells scan whether the document uses up
 * the batch. After the scan both run reverseCancelled, even when nothing was pending. Counters and
 * registry findings last one call; the tally and the set of failed reversals last as long as the
 * object.
 */
#include "purchases/Bridge.h"

#include "purchases/PurchaseWriter.h"
#include "purchases/StoredCancellations.h"
#include "purchases/Suppliers.h"
#include "shell/core/Clock.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"
#include "shell/db/Transaction.h"

#include <limits>

namespace qv::purchases {

// A document of mdx_Invoice not yet turned into a purchase.
struct TPendingDocument {
    // Key of the whole pass: scan pages by it, and the exemption lookup, the processed mark and
    // the stored-already test use it.
    qint64 Mark = 0;
    QString Uid;
    TIssuer Issuer;
    QString IssuerCountry;
    TIssuer Counterpart;
    QString CounterpartCountry;
    // The party the purchase is booked to: the issuer, or the counterpart of
    // a document the company issued itself (its own expense documents, such
    // as 14.30); nobody when the company stands on both sides or the
    // document names no counterpart.
    TIssuer Supplier;
    QString SupplierCountry;
    // False as well when the issuer or the company has no VAT number, since SameVat does not match
    // blanks; the issuer is then the supplier.
    bool SelfIssued = false;
    // The cancellation's MARK (the document's cancelledByMark or a stored
    // cancellation of it); 0 while it stands.
    qint64 CancelledBy = 0;
    QString Series;
    QString AA;
    QString InvoiceType;
    QDate IssueDate;
    TDocumentTotals Totals;
};

namespace {

// Two blank numbers do not match; otherwise a company without a stored VAT number would count as
// issuer of every document that lacks an issuer number.
bool SameVat(const QString& a, const QString& b)
{
    return !a.trimmed().isEmpty() && a.trimmed() == b.trimmed();
}

// One of the two is enough: a VAT number can be looked up and a name can be stored as it is.
bool Named(const TIssuer& party) { return !party.VatNumber.trimmed().isEmpty() || !party.Name.trimmed().isEmpty(); }

// A country code of Greece, or none (a Greek party's usual case).
bool Greek(const QString& country)
{
    const QString code = country.trimmed().toUpper();
    // GR is the ISO code and EL the prefix of Greek VAT numbers; " el " passes too, after the trim
    // and the upper-casing.
    return code.isEmpty() || code == QLatin1String("GR") || code == QLatin1String("EL");
}

// The issuer's or the counterpart's columns of a pending row.
TIssuer partyOf(const DbRow& row, const std::string& prefix)
{
    // The two parties' columns differ only in their prefix, so "Issuer" + "City" reads IssuerCity.
    // The country is read apart, as TIssuer is not given it here.
    const auto text = [&](const char* column) { return row.text((prefix + column).c_str()); };
    TIssuer p;
    p.VatNumber = text("VatNumber");
    p.Name = text("Name");
    p.Street = text("Street");
    p.City = text("City");
    p.PostalCode = text("PostalCode");
    return p;
}

TPendingDocument readPending(const DbRow& row, const QString& companyVat)
{
    TPendingDocument d;
    d.Mark = row.longInteger("Mark");
    d.Uid = row.text("Uid");
    d.Issuer = partyOf(row, "Issuer");
    d.IssuerCountry = row.text("IssuerCountry");
    d.Counterpart = partyOf(row, "Counterpart");
    d.CounterpartCountry = row.text("CounterpartCountry");
    d.SelfIssued = SameVat(d.Issuer.VatNumber, companyVat);
    // With the company on both sides neither branch runs and Supplier stays empty, which
    // withoutSupplier later recognises by Named.
    if (!d.SelfIssued) {
        d.Supplier = d.Issuer;
        d.SupplierCountry = d.IssuerCountry;
    } else if (!SameVat(d.Counterpart.VatNumber, companyVat)) {
        d.Supplier = d.Counterpart;
        d.SupplierCountry = d.CounterpartCountry;
    }
    d.CancelledBy = row.longInteger("CancelledBy");
    d.Series = row.text("Series");
    d.AA = row.text("AA");
    d.InvoiceType = row.text("InvoiceType");
    d.IssueDate = row.dateTime("IssueDate").date();
    d.Totals.Net = row.number("TotalNetValue");
    d.Totals.Vat = row.number("TotalVatAmount");
    d.Totals.Withheld = row.number("TotalWithheldAmount");
    d.Totals.Fees = row.number("TotalFeesAmount");
    d.Totals.StampDuty = row.number("TotalStampDutyAmount");
    d.Totals.OtherTaxes = row.number("TotalOtherTaxesAmount");
    d.Totals.Deductions = row.number("TotalDeductionsAmount");
    d.Totals.Gross = row.number("TotalGrossValue");
    return d;
}

QString pendingSql(const Dialect& dialect, int pageSize)
{
    QString totals;
    // Each name fills both places, giving ", COALESCE(TotalNetValue, 0) AS TotalNetValue", so a
    // null total reads as 0 under its own column name. The leading comma lets the list follow
    // IssueDate directly.
    for (const char* total : {"TotalNetValue", "TotalVatAmount", "TotalWithheldAmount", "TotalFeesAmount",
                              "TotalStampDutyAmount", "TotalOtherTaxesAmount", "TotalDeductionsAmount", "TotalGrossValue"})
        totals += QStringLiteral(", COALESCE(%1, 0) AS %1").arg(QLatin1String(total));
    // The alias d lets the cancellation expression refer to the row's own MARK. ORDER BY Mark
    // together with Mark > ? is what makes the paging in scan work, so neither can change alone.
    return QStringLiteral("SELECT Mark, Uid, IssuerVatNumber, IssuerName, IssuerCountry, IssuerCity, IssuerStreet, "
                          "IssuerPostalCode, CounterpartVatNumber, CounterpartName, CounterpartCountry, CounterpartCity, "
                          "CounterpartStreet, CounterpartPostalCode, COALESCE(%2, 0) AS CancelledBy, "
                          "Series, AA, InvoiceType, IssueDate%1 FROM mdx_Invoice d "
                          "WHERE Source = ? AND BridgeProcessed = 0 AND Mark > ? ORDER BY Mark")
               .arg(totals, CancellationOfSql(QStringLiteral("d.Mark")))
           + dialect.limit(pageSize);
}

// The sign of an expense document's totals: the credit types subtract.
int ExpenseSign(const QString& type)
{
    // Used for expense documents only; received ones take their sign from
    // TPurchaseWriter::SignOfType.
    return type == QLatin1String("13.31") || type == QLatin1String("14.31") ? -1 : 1;
}

// Purchases keeps the MARK as text while mdx_Invoice has a number; the stored-already test and the
// write both convert here, so they agree on the spelling.
QString markText(qint64 mark) { return QString::number(mark); }

} // namespace

TMyDataBridgeService::TMyDataBridgeService(Database& db) : m_db(db), m_gsis(db) {}

// Defined here because the header only forward-declares the two writers, and unique_ptr needs
// their full types to delete them.
TMyDataBridgeService::~TMyDataBridgeService() = default;

void TMyDataBridgeService::log(const QString& message)
{
    if (OnLog)
        OnLog(message);
}

// Runs first in both Process calls. It leaves m_tally and m_unreversed alone, since those add up
// over the calls of one run, and keeps statements already prepared for the next call.
void TMyDataBridgeService::resetCall()
{
    m_cancelled = false;
    m_processed = 0;
    m_skipped = 0;
    // Read anew at each call; the lowest COMPANY row counts when there are several.
    m_companyVat = m_db.scalar(QStringLiteral("SELECT AFM FROM COMPANY ORDER BY COMPANY") + m_db.dialect().limit(1))
                       .toString()
                       .trimmed();
    // Prepared on the thread that runs the call.
    if (!m_purchases)
        m_purchases = std::make_unique<TPurchaseWriter>(m_db);
    if (!m_suppliers)
        m_suppliers = std::make_unique<TSupplierWriter>(m_db);
    // Only the document's first line is asked for its exemption category, which then stands for
    // the whole purchase.
    if (!m_firstLineExemption)
        m_firstLineExemption = std::make_unique<PreparedStatement>(
            m_db, QStringLiteral("SELECT VatExemptionCategory FROM mdx_InvoiceDetail WHERE InvoiceMark = ? ORDER BY LineNumber")
                      + m_db.dialect().limit(1));
    if (!m_markProcessed)
        m_markProcessed = std::make_unique<PreparedStatement>(
            m_db, QStringLiteral("UPDATE mdx_Invoice SET BridgeProcessed = 1, BridgeProcessedDate = ? WHERE Mark = ?"));
}

bool TMyDataBridgeService::scan(int source, const Handler& handle, const QString& foundText)
{
    // BatchSize is a public field; at 0 or less the loop below would not run at all, yet scan
    // would answer that documents were found.
    const int pageSize = std::max(1, BatchSize);
    PreparedStatement pending(m_db, pendingSql(m_db.dialect(), pageSize));
    // Starts below any real MARK, so the first page leaves none out.
    qint64 after = std::numeric_limits<qint64>::min();
    int taken = 0;
    bool first = true;
    while (!m_cancelled && taken < pageSize) {
        // The page is copied out whole before any document is handled, because the handlers update
        // the same table and the statement is run again for the next page.
        std::vector<DbRow> rows;
        for (QSqlQuery& page = pending.run({source, after}); page.next();)
            rows.emplace_back(page.record());
        if (first) {
            if (rows.empty())
                return false;
            // Counts the first page only, so the number logged is at most pageSize even when more
            // documents wait.
            log(foundText.arg(rows.size()));
            first = false;
        }
        for (const DbRow& row : rows) {
            // Needed within a page as well: with pageSize 100 and 30 of the first page not taken,
            // the second page may bring 100 rows of which only 30 more are taken.
            if (m_cancelled || taken >= pageSize)
                break;
            const TPendingDocument doc = readPending(row, m_companyVat);
            // Moves on before the handler runs and whatever it answers. A skipped or failed
            // document keeps BridgeProcessed = 0, so without this a full page of them would be
            // read again without end.
            after = doc.Mark;
            if (handle(doc) == Outcome::Taken)
                ++taken;
        }
        // A short page is the last one, which saves a query that would find nothing.
        if (int(rows.size()) < pageSize)
            break;
    }
    return true;
}

// Opens no transaction of its own: within writePurchase it belongs to the one open there,
// elsewhere it stands alone.
void TMyDataBridgeService::markProcessed(qint64 mark)
{
    m_markProcessed->run({Clock::current().now(), mark});
}

// Settles a document whose purchase exists though its row is still pending. It uses up a place in
// the batch but is not counted in m_processed.
bool TMyDataBridgeService::alreadyStored(const TPendingDocument& doc)
{
    if (!m_purchases->MarkStored(markText(doc.Mark)))
        return false;
    log(QStringLiteral("Mark %1 already in Purchases, marking as processed").arg(doc.Mark));
    markProcessed(doc.Mark);
    return true;
}

// Lookups and field values come before the transaction, which then holds only the writes. custId
// is used only when newSupplier is null; a new supplier's CustID is set by Insert, and callers
// read it afterwards.
TPurchase TMyDataBridgeService::writePurchase(const TPendingDocument& doc, int custId, TCustomer* newSupplier, int sign)
{
    TPurchase p;
    p.uid = doc.Uid;
    p.Mark = markText(doc.Mark);
    // The document's own party even for retail expenses, where CustID points to the generic
    // supplier instead.
    p.issuer_vatNumber = doc.Supplier.VatNumber;
    p.Series = doc.Series;
    p.InvNum = doc.AA;
    p.MyData_invoiceTypeID = m_purchases->InvoiceTypeId(doc.InvoiceType);
    p.MyData_vatExemptionCategory = m_firstLineExemption->scalar({doc.Mark}).toInt();
    p.InvDate = QDateTime(doc.IssueDate, QTime(0, 0));
    TPurchaseWriter::SetTotals(p, doc.Totals, sign);
    // Left unset for a standing document; tellWritten decides by its presence whether the purchase
    // was booked.
    if (doc.CancelledBy != 0)
        p.CancelledByMark = doc.CancelledBy;

    // The supplier goes first because the purchase needs its CustID. An exception before commit
    // leaves the document pending for a later call.
    Transaction tx(m_db);
    p.CustID = newSupplier ? m_suppliers->Insert(*newSupplier) : custId;
    m_purchases->Write(p);
    markProcessed(doc.Mark);
    tx.commit();
    return p;
}

// Only self-issued documents qualify; one from another issuer that lacks both name and number is
// left to the callers' own checks.
bool TMyDataBridgeService::withoutSupplier(const TPendingDocument& doc)
{
    if (!doc.SelfIssued || Named(doc.Supplier))
        return false;
    markProcessed(doc.Mark);
    log(QStringLiteral("Skipped %1 Mark %2 (issued by the company itself without a counterpart — no supplier)")
            .arg(doc.InvoiceType)
            .arg(doc.Mark));
    return true;
}

void TMyDataBridgeService::tellWritten(const TPurchase& p, const QString& processedText)
{
    // A purchase kept as cancelled is Taken for the batch but stays out of m_processed, and so out
    // of the number the Process calls return.
    if (p.CancelledByMark) {
        log(QStringLiteral("Mark %1 cancelled by %2 - kept as Purchase InvID=%3, not booked")
                .arg(p.Mark)
                .arg(*p.CancelledByMark)
                .arg(p.InvID));
        return;
    }
    ++m_processed;
    log(processedText.arg(p.Mark).arg(p.InvID).arg(p.issuer_vatNumber.trimmed()));
}

void TMyDataBridgeService::reverseCancelled()
{
    TPurchaseReversals reversals(m_db, *m_purchases);
    reversals.Run();
    for (const TPurchaseReversals::Reversed& r : reversals.reversed) {
        // A reversal that failed in an earlier call and succeeds now no longer counts as failed.
        m_unreversed.remove(r.mark);
        log(QStringLiteral("Mark %1 cancelled by %2 - Purchase InvID=%3 reversed")
                .arg(r.mark)
                .arg(r.cancellationMark)
                .arg(r.invId));
    }
    for (const TPurchaseReversals::Failed& f : reversals.failed) {
        m_unreversed.insert(f.mark);
        log(QStringLiteral("ERROR reversing cancelled Mark %1: %2").arg(f.mark, f.reason));
    }
    // Set from the size of the set, not added up: a MARK that fails in both the received and the
    // expense call counts once, and one that succeeds at the second try counts as 0.
    m_tally.reversalsFailed = int(m_unreversed.size());
}

// ---- received documents ----

void TMyDataBridgeService::resetRegistry()
{
    // Lets every call ask the registry afresh, so an outage or a missing setup in one call does
    // not decide the next.
    m_failedVatCache.clear();
    m_gsisBroken = false;
    m_gsisMissing = false;
    m_gsisBrokenMsg.clear();
}

// Called after writePurchase has returned, so a supplier whose transaction failed is not counted.
void TMyDataBridgeService::countCreated(const std::optional<TCustomer>& supplier)
{
    if (supplier && HasProvisionalName(*supplier))
        ++m_tally.provisionalNames;
}

int TMyDataBridgeService::ProcessPendingInvoices()
{
    resetCall();
    resetRegistry();
    const bool found = scan(0, [this](const TPendingDocument& doc) { return receivedDocument(doc); },
                            QStringLiteral("Found %1 pending invoices"));
    // Comes before the early return, since a cancellation can concern a purchase written long ago
    // while no document is pending. It also runs after Cancel.
    reverseCancelled();
    if (!found) {
        log(QStringLiteral("No pending invoices to process"));
        return 0;
    }
    if (m_cancelled)
        log(QStringLiteral("Bridge cancelled after %1 invoices").arg(m_processed));
    else if (m_processed > 0)
        log(QStringLiteral("Bridge completed: %1 processed, %2 skipped (no supplier)").arg(m_processed).arg(m_skipped));
    else if (m_skipped > 0)
        log(m_gsisBroken ? QStringLiteral("Bridge: %1 invoices skipped (GSIS unavailable: %2)").arg(m_skipped).arg(m_gsisBrokenMsg)
                         : QStringLiteral("Bridge: %1 invoices skipped (supplier not found)").arg(m_skipped));
    return m_processed;
}

// Tests what is already known before asking. Unreachable makes the document wait; CannotName lets
// it go on with the issuer's data. A name found is not cached, because once the supplier is
// written SupplierByVat finds it.
TMyDataBridgeService::Registry TMyDataBridgeService::askRegistry(const QString& vat, qint64 mark, TGsisCompanyInfo& entry)
{
    if (m_gsisBroken)
        return Registry::Unreachable;
    if (m_gsisMissing)
        return Registry::CannotName;
    if (const auto cached = m_failedVatCache.constFind(vat); cached != m_failedVatCache.cend()) {
        log(QStringLiteral("Supplier %1 already failed GSIS this batch (%2) - Mark %3 goes without its name")
                .arg(vat, *cached)
                .arg(mark));
        return Registry::CannotName;
    }
    if (!m_gsis.HasCredentials()) {
        m_gsisMissing = true;
        log(QStringLiteral("GSIS not configured - skipping all supplier lookups this batch"));
        return Registry::CannotName;
    }
    entry = m_gsis.LookupVat(vat);
    if (entry.Success && !entry.Name.trimmed().isEmpty())
        return Registry::Named;
    // Kept out of the cache, as it says nothing about this number. The flag makes later unknown
    // suppliers of the call wait at once instead of each trying the connection again.
    if (!entry.Success && entry.IsConnectionError) {
        m_gsisBroken = true;
        m_gsisBrokenMsg = entry.ErrorMessage;
        log(QStringLiteral("Supplier %1 not found, GSIS error: %2 - skipping Mark %3").arg(vat, entry.ErrorMessage).arg(mark));
        log(QStringLiteral("GSIS connection failed - skipping all remaining supplier lookups this batch"));
        return Registry::Unreachable;
    }
    const QString reason = entry.Success ? QStringLiteral("entry without a name") : entry.ErrorMessage;
    // Also holds entries that succeeded with a blank name, so several documents of one such
    // supplier cost a single lookup.
    m_failedVatCache.insert(vat, reason);
    log(QStringLiteral("Supplier %1 not named by GSIS (%2) - Mark %3 goes without its name").arg(vat, reason).arg(mark));
    return Registry::CannotName;
}

std::optional<TCustomer> TMyDataBridgeService::namedSupplier(const TPendingDocument& doc, QString& how)
{
    const QString vat = doc.Supplier.VatNumber.trimmed();
    TGsisCompanyInfo entry;
    switch (askRegistry(vat, doc.Mark, entry)) {
    case Registry::Named:
        how = QStringLiteral("via GSIS");
        return SupplierFromRegistry(vat, entry);
    // No supplier at all, rather than one from the issuer's data; the callers count the document
    // as waiting for the registry.
    case Registry::Unreachable:
        return std::nullopt;
    case Registry::CannotName:
        break;
    }
    TCustomer supplier = SupplierFromIssuer(doc.Supplier, Greece, DomesticAccounts);
    how = HasProvisionalName(supplier) ? QStringLiteral("with a provisional name") : QStringLiteral("from the issuer data");
    return supplier;
}

// Answers in two parts: above 0 is a supplier found, 0 with newSupplier filled is one still to be
// inserted, and 0 with it empty means the document waits.
int TMyDataBridgeService::receivedSupplier(const TPendingDocument& doc, std::optional<TCustomer>& newSupplier, QString& how)
{
    if (const int found = m_purchases->SupplierByVat(doc.Supplier.VatNumber.trimmed()); found > 0)
        return found;
    newSupplier = namedSupplier(doc, how);
    if (!newSupplier) {
        ++m_skipped;
        ++m_tally.waitingForRegistry;
    }
    return 0;
}

// Catches exceptions per document, so one failure does not end the scan. withoutSupplier comes
// before the VAT test, or the company's own documents without a counterpart would stay pending.
TMyDataBridgeService::Outcome TMyDataBridgeService::receivedDocument(const TPendingDocument& doc)
{
    try {
        if (alreadyStored(doc) || withoutSupplier(doc))
            return Outcome::Taken;
        const QString vat = doc.Supplier.VatNumber.trimmed();
        const int typeId = m_purchases->InvoiceTypeId(doc.InvoiceType);
        // Left pending and not counted in m_skipped; the registry can only be asked by number.
        if (vat.isEmpty()) {
            log(QStringLiteral("Mark %1 has no IssuerVatNumber, skipping").arg(doc.Mark));
            return Outcome::Left;
        }
        std::optional<TCustomer> created;
        QString how;
        const int custId = receivedSupplier(doc, created, how);
        if (custId == 0 && !created)
            return Outcome::Skipped;
        const TPurchase written = writePurchase(doc, custId, created ? &*created : nullptr, TPurchaseWriter::SignOfType(typeId));
        if (created) {
            countCreated(created);
            log(QStringLiteral("Created supplier CustID=%1 for VAT %2 (%3) %4").arg(created->CustID).arg(vat, created->CustName, how));
            // Told only after the commit, so the listener does not hear of a supplier that was
            // rolled back.
            if (OnSupplierCreated)
                OnSupplierCreated(vat, created->CustID);
        }
        tellWritten(written, QStringLiteral("Processed Mark %1 -> Purchase InvID=%2, Supplier=%3"));
        return Outcome::Taken;
    } catch (const std::exception& e) {
        ++m_tally.failed;
        log(QStringLiteral("ERROR processing Mark %1: %2").arg(doc.Mark).arg(errorText(e)));
        return Outcome::Left;
    }
}

// ---- expense documents ----

int TMyDataBridgeService::ProcessExpenseInvoices()
{
    resetCall();
    resetRegistry();
    // Looked up again in each call and then remembered for its later "13." documents.
    m_genericRetailSupplier = 0;
    const bool found = scan(2, [this](const TPendingDocument& doc) { return expenseDocument(doc); },
                            QStringLiteral("Found %1 pending expense invoices"));
    reverseCancelled();
    if (!found) {
        log(QStringLiteral("No pending expense invoices to process"));
        return 0;
    }
    if (m_cancelled)
        log(QStringLiteral("Expense bridge cancelled after %1 invoices").arg(m_processed));
    else if (m_processed > 0)
        log(QStringLiteral("Expense bridge: processed %1 invoices, %2 skipped").arg(m_processed).arg(m_skipped));
    else if (m_skipped > 0)
        log(QStringLiteral("Expense bridge: %1 invoices skipped (no identification data)").arg(m_skipped));
    return m_processed;
}

// Here an empty optional means skip, and 0 means newSupplier holds the one to insert. The VAT
// lookup comes before the choice by type, so a known supplier is reused whichever kind of document
// names it.
std::optional<int> TMyDataBridgeService::expenseSupplier(const TPendingDocument& doc, std::optional<TCustomer>& newSupplier,
                                                         QString& how)
{
    const QString prefix = doc.InvoiceType.left(3);
    if (prefix == QLatin1String("13.")) {
        if (m_genericRetailSupplier == 0)
            m_genericRetailSupplier = m_purchases->SupplierByVat(GenericRetailVat);
        // The id stays 0 until expenseDocument has the insert committed; after a failed write the
        // next "13." document tries again instead of using a CustID that was rolled back.
        if (m_genericRetailSupplier == 0)
            newSupplier = GenericRetailSupplier();
        return m_genericRetailSupplier;
    }
    const QString vat = doc.Supplier.VatNumber.trimmed();
    if (!vat.isEmpty())
        if (const int found = m_purchases->SupplierByVat(vat); found > 0)
            return found;
    if (!Named(doc.Supplier)) {
        ++m_skipped;
        log(prefix == QLatin1String("14.") ? QStringLiteral("Mark %1 (14.x) has no issuer data, skipping").arg(doc.Mark)
                                           : QStringLiteral("Mark %1 (%2) has no issuer data, skipping").arg(doc.Mark).arg(doc.InvoiceType));
        return std::nullopt;
    }
    // A foreign supplier of a "14." document comes from the document; the
    // Greek counterpart of one the company issued itself is named as any
    // other new Greek supplier.
    if (prefix == QLatin1String("14.") && !(doc.SelfIssued && Greek(doc.SupplierCountry))) {
        // Taken for a "14." document from another issuer, or a self-issued one whose counterpart
        // is, say, in DE. A self-issued one with country EL or none goes on to the tests below.
        newSupplier = SupplierFromIssuer(doc.Supplier, m_suppliers->CountryByCode(doc.SupplierCountry), EuAccounts);
        return 0;
    }
    // Named has passed, so without a name there is a VAT number to ask the registry about.
    if (doc.Supplier.Name.trimmed().isEmpty()) {
        newSupplier = namedSupplier(doc, how);
        if (!newSupplier) {
            ++m_skipped;
            ++m_tally.waitingForRegistry;
            return std::nullopt;
        }
        return 0;
    }
    // The document has the name, so the registry is not asked and `how` stays empty; the log line
    // is trimmed for that reason.
    newSupplier = SupplierFromIssuer(doc.Supplier, Greece, DomesticAccounts);
    return 0;
}

TMyDataBridgeService::Outcome TMyDataBridgeService::expenseDocument(const TPendingDocument& doc)
{
    try {
        if (doc.InvoiceType == QLatin1String("17.1") || doc.InvoiceType == QLatin1String("17.2")) {
            markProcessed(doc.Mark);
            log(QStringLiteral("Skipped %1 Mark %2 (payroll/depreciation — no supplier)").arg(doc.InvoiceType).arg(doc.Mark));
            return Outcome::Taken;
        }
        const QString prefix = doc.InvoiceType.left(3);
        // Retail documents bypass withoutSupplier because they go to the generic supplier whoever
        // is named on them.
        if (alreadyStored(doc) || (prefix != QLatin1String("13.") && withoutSupplier(doc)))
            return Outcome::Taken;
        const int sign = ExpenseSign(doc.InvoiceType);
        std::optional<TCustomer> created;
        QString how;
        const std::optional<int> custId = expenseSupplier(doc, created, how);
        if (!custId)
            return Outcome::Skipped;
        const TPurchase written = writePurchase(doc, *custId, created ? &*created : nullptr, sign);
        if (created) {
            countCreated(created);
            const QString vat = created->VatNum;
            if (prefix == QLatin1String("13.")) {
                // Remembered only now that the insert is committed. OnSupplierCreated is not
                // called for this supplier.
                m_genericRetailSupplier = created->CustID;
                log(QStringLiteral("Created generic retail customer CustID=%1").arg(created->CustID));
            } else {
                // The account tells which branch of expenseSupplier made the supplier, as only the
                // foreign one uses EuAccounts.
                if (created->CustAcnID == EuAccounts)
                    log(QStringLiteral("Created foreign supplier CustID=%1 VAT=%2 Country=%3 (CountryID=%4)")
                            .arg(created->CustID)
                            .arg(vat, doc.SupplierCountry)
                            .arg(created->CountryID.value_or(Greece)));
                else
                    log((QStringLiteral("Created domestic supplier CustID=%1 VAT=%2").arg(created->CustID).arg(vat)
                         + QLatin1Char(' ') + how)
                            .trimmed());
                if (OnSupplierCreated)
                    OnSupplierCreated(vat, created->CustID);
            }
        }
        tellWritten(written, QStringLiteral("Expense: processed Mark %1 -> Purchase InvID=%2, Supplier=%3"));
        return Outcome::Taken;
    } catch (const std::exception& e) {
        ++m_tally.failed;
        log(QStringLiteral("ERROR processing expense Mark %1: %2").arg(doc.Mark).arg(errorText(e)));
        return Outcome::Left;
    }
}

TBridgeFactory MyDataBridgeFactory()
{
    // The service keeps a reference to db, so the connection must outlive the run returned here.
    return [](Database& db, std::function<void(const QString&)> onLog) -> std::unique_ptr<TBridgeRun> {
        auto bridge = std::make_unique<TMyDataBridgeService>(db);
        bridge->BatchSize = 1000;
        bridge->OnLog = std::move(onLog);
        return bridge;
    };
}

} // namespace qv::purchases
