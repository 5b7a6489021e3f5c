#pragma once

#include "purchases/DownloadDatabase.h"
#include "purchases/InvoiceTypes.h"

#include <QSqlQuery>
#include <memory>

namespace qv::purchases {

// One download source's paging state.
struct TSyncStateInfo {
    qint64 LastMark = 0;
    QString NextPartitionKey;
    QString NextRowKey;
    QString LastSyncDate; // "yyyy-MM-dd hh:mm:ss", empty when never set
    QString Status;       // "idle", "seeded", "in_progress", "complete", "error"

    bool HasContinuation() const { return !NextPartitionKey.isEmpty() || !NextRowKey.isEmpty(); }
    void Clear() { *this = TSyncStateInfo{}; }
};

// Writes downloaded documents into the mdx_* tables and keeps the paging
// state of each download source. A page is one transaction, and each of its
// statements is prepared once for the page and re-bound per row.
class TInvoiceDAO {
public:
    explicit TInvoiceDAO(TDatabaseManager& db);
    ~TInvoiceDAO();

    bool InvoiceExists(qint64 mark);
    // One document with all its child rows, under a download source.
    void InsertInvoice(const TInvoice& invoice, int source);
    // Replaces the document of the same mark (its child rows too; it becomes
    // pending for the bridge again), else inserts it. Cancellations stay.
    void UpsertInvoice(const TInvoice& invoice, int source);
    // Once per cancellation mark; myDATA's day replaces the one a
    // cancellation known from its document alone was kept with.
    void InsertCancelledInvoice(const TCancelledInvoice& cancelled);
    // The page whole or not at all; raises what failed after rolling back.
    void InsertRequestedDoc(const TRequestedDoc& page, int source);

    // Highest mark of a source (a negative source: of all), 0 when none.
    qint64 GetMaxMark(int source);
    int GetInvoiceCount();
    int GetInvoiceCountBySource(int source);
    int GetCancelledCount();
    // The newest first; a negative source, invalid dates and empty texts
    // leave their filter out, a limit of 0 none.
    QSqlQuery QueryInvoices(int source, const QDate& dateFrom, const QDate& dateTo, const QString& counterVat,
                            const QString& invType, int limit, const QString& issuerVat);

    TSyncStateInfo GetSyncState(int source);
    // A source without a state row is left without one.
    void UpdateSyncState(qint64 lastMark, const TContinuationToken& token, const QString& status, int source);
    void ClearContinuationToken(int source);
    // A negative source resets sources 0 and 1.
    void ResetSyncState(int source);

    class Writer; // the prepared statements of the unit of work under way

private:
    Writer& writer();

    TDatabaseManager& m_db;
    std::unique_ptr<Writer> m_writer;
};

} // namespace qv::purchases
