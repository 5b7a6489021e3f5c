#pragma once

#include "purchases/BackgroundJobs.h"
#include "purchases/GsisService.h"
#include "masterdata/Customers.h"
#include "shell/db/PreparedStatement.h"

#include <QHash>
#include <QSet>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace qv::purchases {

struct TPendingDocument;
struct TPurchase;
class TPurchaseWriter;
class TSupplierWriter;

// Turns the documents the download stored in mdx_Invoice into the company's
// own records: for each pending document the supplier (found, or created from
// the registry's entry of its VAT number or from the document's issuer data),
// the purchase, the supplier's ledger movement and the processed mark.
//
// The supplier is the document's other party: its issuer, or the counterpart
// of a document the company issued itself (its own expense documents, such
// as 14.30), never the company. Retail expenses (13.x) go to the one generic
// retail supplier; a document of the company's own with nobody else on it is
// no purchase and is only marked processed.
//
// A document myDATA reports cancelled is not booked: its purchase is kept
// for the record, marked cancelled, without a ledger movement, once its
// supplier is had as any other document's (found, or made as below; it waits
// with the others while the registry cannot be reached), so that every
// purchase has its supplier. A purchase whose cancellation arrives after it
// was written is marked and its movement reversed by the next call, in one
// transaction.
//
// A new supplier without a name in the document (myDATA leaves out the name
// of a Greek issuer) is named by the registry. When the registry cannot name
// it (no registry credentials, a number it does not know, an entry without a
// name) the supplier takes the issuer's name, else its VAT number as a
// provisional name, and the document goes through; only when the registry
// cannot be reached does the document wait for the next call, so that its
// supplier is not stored under a provisional name for a passing outage.
//
// Each document's new supplier, purchase, movement and processed mark are
// written in one transaction, so a failure leaves none of them and the
// document pending; the registry is asked before that transaction opens, so
// no lock is held while the service answers. A call moves past
// the documents it cannot turn into purchases (supplier unknown, a failure),
// so newer documents are not held up behind them; they are taken again, in
// order of MARK, by the next call.
class TMyDataBridgeService : public TBridgeRun {
public:
    using SupplierCreated = std::function<void(const QString& vatNumber, int custId)>;
    using Log = std::function<void(const QString& message)>;

    explicit TMyDataBridgeService(Database& db);
    ~TMyDataBridgeService() override;

    // Received documents (download source 0); unknown suppliers are looked up
    // at the registry. Answers how many became purchases.
    int ProcessPendingInvoices() override;
    // Expense documents (source 2); unknown suppliers come from the issuer data.
    int ProcessExpenseInvoices() override;
    TBridgeTally Tally() const override { return m_tally; }
    // The call under way stops before its next document (any thread).
    void Cancel() { m_cancelled = true; }

    // Most documents a call takes (made purchases or found stored already).
    int BatchSize = 100;
    SupplierCreated OnSupplierCreated;
    Log OnLog;

private:
    enum class Outcome { Taken, Skipped, Left };
    enum class Registry { Named, CannotName, Unreachable };
    using Handler = std::function<Outcome(const TPendingDocument&)>;

    // Reads the pending documents of a source in pages after the last MARK
    // seen and hands each to the handler until BatchSize were taken.
    // Answers whether there was any.
    bool scan(int source, const Handler& handle, const QString& foundText);
    void log(const QString& message);
    Outcome receivedDocument(const TPendingDocument& doc);
    Outcome expenseDocument(const TPendingDocument& doc);
    // The supplier of an expense document: the generic retail one for "13."
    // types, else found by VAT number or made from the issuer data.
    std::optional<int> expenseSupplier(const TPendingDocument& doc, std::optional<TCustomer>& newSupplier, QString& how);
    // The supplier of a received document, created from the registry (or the
    // issuer data) when unknown; 0 when it cannot be had in this call (logged).
    int receivedSupplier(const TPendingDocument& doc, std::optional<TCustomer>& newSupplier, QString& how);
    // Asks the registry for the name of a new supplier (once per number in a
    // call); the entry is filled when it answers Named.
    Registry askRegistry(const QString& vat, qint64 mark, TGsisCompanyInfo& entry);
    // A new domestic supplier: from the registry's entry when it names it,
    // else from the issuer data; nothing while the registry cannot be reached.
    // `how` says which, for the log.
    std::optional<TCustomer> namedSupplier(const TPendingDocument& doc, QString& how);
    // Counts what the user hears of at the run's end.
    void countCreated(const std::optional<TCustomer>& supplier);
    // Writes the new supplier (when one is given, its CustID set), the
    // purchase, its movement and the processed mark in one transaction;
    // answers the purchase as written (its InvID, and its cancellation's MARK
    // where it is kept as cancelled).
    TPurchase writePurchase(const TPendingDocument& doc, int custId, TCustomer* newSupplier, int sign);
    void markProcessed(qint64 mark);
    bool alreadyStored(const TPendingDocument& doc);
    // A document the company issued itself with nobody else on it is no
    // purchase: marked processed, nothing written (answers true).
    bool withoutSupplier(const TPendingDocument& doc);
    // Logs a purchase written: one booked (counted as processed, the log
    // line `processedText` of the MARK, the InvID and the supplier's VAT
    // number), or one kept as cancelled without a movement.
    void tellWritten(const TPurchase& written, const QString& processedText);
    // Reverses the purchases whose cancellation arrived after they were
    // written (their movement taken back, the purchase marked cancelled); the
    // ones the database refused are counted apart from the documents.
    void reverseCancelled();
    void resetCall();
    void resetRegistry();

    Database& m_db;
    TGsisService m_gsis;
    QHash<QString, QString> m_failedVatCache;
    QSet<QString> m_unreversed; // MARKs whose reversal failed at its last try in this run
    bool m_gsisBroken = false;
    bool m_gsisMissing = false;
    QString m_gsisBrokenMsg;
    QString m_companyVat; // the company's own: never a supplier
    TBridgeTally m_tally;
    int m_genericRetailSupplier = 0;
    int m_processed = 0;
    int m_skipped = 0;
    std::atomic<bool> m_cancelled{false};
    std::unique_ptr<TPurchaseWriter> m_purchases;
    std::unique_ptr<TSupplierWriter> m_suppliers;
    std::unique_ptr<PreparedStatement> m_firstLineExemption;
    std::unique_ptr<PreparedStatement> m_markProcessed;
};

// The bridge as the background jobs make it: one service per run on the
// run's connection, BatchSize 1000.
TBridgeFactory MyDataBridgeFactory();

} // namespace qv::purchases
