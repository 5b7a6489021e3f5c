#include "purchases/Bridge.h"

#include "purchases/PurchaseWriter.h"
#include "purchases/Suppliers.h"
#include "shell/core/Clock.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"
#include "shell/db/Transaction.h"

#include <limits>

namespace qv::purchases {

// A document of mdx_Invoice not yet turned into a purchase.
struct TPendingDocument {
    qint64 Mark = 0;
    QString Uid;
    TIssuer Issuer;
    QString IssuerCountry;
    QString Series;
    QString AA;
    QString InvoiceType;
    QDate IssueDate;
    TDocumentTotals Totals;
};

namespace {

TPendingDocument readPending(const DbRow& row)
{
    TPendingDocument d;
    d.Mark = row.longInteger("Mark");
    d.Uid = row.text("Uid");
    d.Issuer.VatNumber = row.text("IssuerVatNumber");
    d.Issuer.Name = row.text("IssuerName");
    d.Issuer.Street = row.text("IssuerStreet");
    d.Issuer.City = row.text("IssuerCity");
    d.Issuer.PostalCode = row.text("IssuerPostalCode");
    d.IssuerCountry = row.text("IssuerCountry");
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
    for (const char* total : {"TotalNetValue", "TotalVatAmount", "TotalWithheldAmount", "TotalFeesAmount",
                              "TotalStampDutyAmount", "TotalOtherTaxesAmount", "TotalDeductionsAmount", "TotalGrossValue"})
        totals += QStringLiteral(", COALESCE(%1, 0) AS %1").arg(QLatin1String(total));
    return QStringLiteral("SELECT Mark, Uid, IssuerVatNumber, IssuerName, IssuerCountry, IssuerCity, IssuerStreet, "
                          "IssuerPostalCode, Series, AA, InvoiceType, IssueDate%1 FROM mdx_Invoice "
                          "WHERE Source = ? AND BridgeProcessed = 0 AND Mark > ? ORDER BY Mark")
               .arg(totals)
           + dialect.limit(pageSize);
}

QString markText(qint64 mark) { return QString::number(mark); }

} // namespace

TMyDataBridgeService::TMyDataBridgeService(Database& db) : m_db(db), m_gsis(db) {}

TMyDataBridgeService::~TMyDataBridgeService() = default;

void TMyDataBridgeService::log(const QString& message)
{
    if (OnLog)
        OnLog(message);
}

void TMyDataBridgeService::resetCall()
{
    m_cancelled = false;
    m_processed = 0;
    m_skipped = 0;
    // Prepared on the thread that runs the call.
    if (!m_purchases)
        m_purchases = std::make_unique<TPurchaseWriter>(m_db);
    if (!m_suppliers)
        m_suppliers = std::make_unique<TSupplierWriter>(m_db);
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
    const int pageSize = std::max(1, BatchSize);
    PreparedStatement pending(m_db, pendingSql(m_db.dialect(), pageSize));
    qint64 after = std::numeric_limits<qint64>::min();
    int taken = 0;
    bool first = true;
    while (!m_cancelled && taken < pageSize) {
        std::vector<DbRow> rows;
        for (QSqlQuery& page = pending.run({source, after}); page.next();)
            rows.emplace_back(page.record());
        if (first) {
            if (rows.empty())
                return false;
            log(foundText.arg(rows.size()));
            first = false;
        }
        for (const DbRow& row : rows) {
            if (m_cancelled || taken >= pageSize)
                break;
            const TPendingDocument doc = readPending(row);
            after = doc.Mark;
            if (handle(doc) == Outcome::Taken)
                ++taken;
        }
        if (int(rows.size()) < pageSize)
            break;
    }
    return true;
}

void TMyDataBridgeService::markProcessed(qint64 mark)
{
    m_markProcessed->run({Clock::current().now(), mark});
}

bool TMyDataBridgeService::alreadyStored(const TPendingDocument& doc)
{
    if (!m_purchases->MarkStored(markText(doc.Mark)))
        return false;
    log(QStringLiteral("Mark %1 already in Purchases, marking as processed").arg(doc.Mark));
    markProcessed(doc.Mark);
    return true;
}

int TMyDataBridgeService::writePurchase(const TPendingDocument& doc, int custId, TCustomer* newSupplier, int sign)
{
    TPurchase p;
    p.uid = doc.Uid;
    p.Mark = markText(doc.Mark);
    p.issuer_vatNumber = doc.Issuer.VatNumber;
    p.Series = doc.Series;
    p.InvNum = doc.AA;
    p.MyData_invoiceTypeID = m_purchases->InvoiceTypeId(doc.InvoiceType);
    p.MyData_vatExemptionCategory = m_firstLineExemption->scalar({doc.Mark}).toInt();
    p.InvDate = QDateTime(doc.IssueDate, QTime(0, 0));
    TPurchaseWriter::SetTotals(p, doc.Totals, sign);

    Transaction tx(m_db);
    p.CustID = newSupplier ? m_suppliers->Insert(*newSupplier) : custId;
    m_purchases->Write(p);
    markProcessed(doc.Mark);
    tx.commit();
    return p.InvID;
}

// ---- received documents ----

void TMyDataBridgeService::resetRegistry()
{
    m_failedVatCache.clear();
    m_gsisBroken = false;
    m_gsisMissing = false;
    m_gsisBrokenMsg.clear();
}

void TMyDataBridgeService::countCreated(const std::optional<TCustomer>& supplier)
{
    if (supplier && HasProvisionalName(*supplier))
        ++m_tally.provisionalNames;
}

int TMyDataBridgeService::ProcessPendingInvoices()
{
    resetCall();
    resetRegistry();
    if (!scan(0, [this](const TPendingDocument& doc) { return receivedDocument(doc); },
              QStringLiteral("Found %1 pending invoices"))) {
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
    if (!entry.Success && entry.IsConnectionError) {
        m_gsisBroken = true;
        m_gsisBrokenMsg = entry.ErrorMessage;
        log(QStringLiteral("Supplier %1 not found, GSIS error: %2 - skipping Mark %3").arg(vat, entry.ErrorMessage).arg(mark));
        log(QStringLiteral("GSIS connection failed - skipping all remaining supplier lookups this batch"));
        return Registry::Unreachable;
    }
    const QString reason = entry.Success ? QStringLiteral("entry without a name") : entry.ErrorMessage;
    m_failedVatCache.insert(vat, reason);
    log(QStringLiteral("Supplier %1 not named by GSIS (%2) - Mark %3 goes without its name").arg(vat, reason).arg(mark));
    return Registry::CannotName;
}

std::optional<TCustomer> TMyDataBridgeService::namedSupplier(const TPendingDocument& doc, QString& how)
{
    const QString vat = doc.Issuer.VatNumber.trimmed();
    TGsisCompanyInfo entry;
    switch (askRegistry(vat, doc.Mark, entry)) {
    case Registry::Named:
        how = QStringLiteral("via GSIS");
        return SupplierFromRegistry(vat, entry);
    case Registry::Unreachable:
        return std::nullopt;
    case Registry::CannotName:
        break;
    }
    TCustomer supplier = SupplierFromIssuer(doc.Issuer, Greece, DomesticAccounts);
    how = HasProvisionalName(supplier) ? QStringLiteral("with a provisional name") : QStringLiteral("from the issuer data");
    return supplier;
}

int TMyDataBridgeService::receivedSupplier(const TPendingDocument& doc, std::optional<TCustomer>& newSupplier, QString& how)
{
    if (const int found = m_purchases->SupplierByVat(doc.Issuer.VatNumber.trimmed()); found > 0)
        return found;
    newSupplier = namedSupplier(doc, how);
    if (!newSupplier) {
        ++m_skipped;
        ++m_tally.waitingForRegistry;
    }
    return 0;
}

TMyDataBridgeService::Outcome TMyDataBridgeService::receivedDocument(const TPendingDocument& doc)
{
    try {
        if (alreadyStored(doc))
            return Outcome::Taken;
        const QString vat = doc.Issuer.VatNumber.trimmed();
        if (vat.isEmpty()) {
            log(QStringLiteral("Mark %1 has no IssuerVatNumber, skipping").arg(doc.Mark));
            return Outcome::Left;
        }
        std::optional<TCustomer> created;
        QString how;
        const int custId = receivedSupplier(doc, created, how);
        if (custId == 0 && !created)
            return Outcome::Skipped;
        const int typeId = m_purchases->InvoiceTypeId(doc.InvoiceType);
        const int invId = writePurchase(doc, custId, created ? &*created : nullptr, TPurchaseWriter::SignOfType(typeId));
        if (created) {
            countCreated(created);
            log(QStringLiteral("Created supplier CustID=%1 for VAT %2 (%3) %4").arg(created->CustID).arg(vat, created->CustName, how));
            if (OnSupplierCreated)
                OnSupplierCreated(vat, created->CustID);
        }
        ++m_processed;
        log(QStringLiteral("Processed Mark %1 -> Purchase InvID=%2, Supplier=%3").arg(doc.Mark).arg(invId).arg(vat));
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
    m_genericRetailSupplier = 0;
    if (!scan(2, [this](const TPendingDocument& doc) { return expenseDocument(doc); },
              QStringLiteral("Found %1 pending expense invoices"))) {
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

std::optional<int> TMyDataBridgeService::expenseSupplier(const TPendingDocument& doc, std::optional<TCustomer>& newSupplier,
                                                         QString& how)
{
    const QString prefix = doc.InvoiceType.left(3);
    if (prefix == QLatin1String("13.")) {
        if (m_genericRetailSupplier == 0)
            m_genericRetailSupplier = m_purchases->SupplierByVat(GenericRetailVat);
        if (m_genericRetailSupplier == 0)
            newSupplier = GenericRetailSupplier();
        return m_genericRetailSupplier;
    }
    const QString vat = doc.Issuer.VatNumber.trimmed();
    if (!vat.isEmpty())
        if (const int found = m_purchases->SupplierByVat(vat); found > 0)
            return found;
    if (vat.isEmpty() && doc.Issuer.Name.trimmed().isEmpty()) {
        ++m_skipped;
        log(prefix == QLatin1String("14.") ? QStringLiteral("Mark %1 (14.x) has no issuer data, skipping").arg(doc.Mark)
                                           : QStringLiteral("Mark %1 (%2) has no issuer data, skipping").arg(doc.Mark).arg(doc.InvoiceType));
        return std::nullopt;
    }
    if (prefix == QLatin1String("14.")) {
        newSupplier = SupplierFromIssuer(doc.Issuer, m_suppliers->CountryByCode(doc.IssuerCountry), EuAccounts);
        return 0;
    }
    if (doc.Issuer.Name.trimmed().isEmpty()) {
        newSupplier = namedSupplier(doc, how);
        if (!newSupplier) {
            ++m_skipped;
            ++m_tally.waitingForRegistry;
            return std::nullopt;
        }
        return 0;
    }
    newSupplier = SupplierFromIssuer(doc.Issuer, Greece, DomesticAccounts);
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
        if (alreadyStored(doc))
            return Outcome::Taken;
        std::optional<TCustomer> created;
        QString how;
        const std::optional<int> custId = expenseSupplier(doc, created, how);
        if (!custId)
            return Outcome::Skipped;
        const int sign = doc.InvoiceType == QLatin1String("13.31") || doc.InvoiceType == QLatin1String("14.31") ? -1 : 1;
        const int invId = writePurchase(doc, *custId, created ? &*created : nullptr, sign);
        const QString prefix = doc.InvoiceType.left(3);
        if (created) {
            countCreated(created);
            const QString vat = created->VatNum;
            if (prefix == QLatin1String("13.")) {
                m_genericRetailSupplier = created->CustID;
                log(QStringLiteral("Created generic retail customer CustID=%1").arg(created->CustID));
            } else {
                if (prefix == QLatin1String("14."))
                    log(QStringLiteral("Created foreign supplier CustID=%1 VAT=%2 Country=%3 (CountryID=%4)")
                            .arg(created->CustID)
                            .arg(vat, doc.IssuerCountry)
                            .arg(created->CountryID.value_or(Greece)));
                else
                    log((QStringLiteral("Created domestic supplier CustID=%1 VAT=%2").arg(created->CustID).arg(vat)
                         + QLatin1Char(' ') + how)
                            .trimmed());
                if (OnSupplierCreated)
                    OnSupplierCreated(vat, created->CustID);
            }
        }
        ++m_processed;
        log(QStringLiteral("Expense: processed Mark %1 -> Purchase InvID=%2, Supplier=%3")
                .arg(doc.Mark)
                .arg(invId)
                .arg(doc.Issuer.VatNumber.trimmed()));
        return Outcome::Taken;
    } catch (const std::exception& e) {
        ++m_tally.failed;
        log(QStringLiteral("ERROR processing expense Mark %1: %2").arg(doc.Mark).arg(errorText(e)));
        return Outcome::Left;
    }
}

TBridgeFactory MyDataBridgeFactory()
{
    return [](Database& db, std::function<void(const QString&)> onLog) -> std::unique_ptr<TBridgeRun> {
        auto bridge = std::make_unique<TMyDataBridgeService>(db);
        bridge->BatchSize = 1000;
        bridge->OnLog = std::move(onLog);
        return bridge;
    };
}

} // namespace qv::purchases
