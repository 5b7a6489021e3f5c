#pragma once

#include "purchases/DownloadConfig.h"
#include "purchases/DownloadLogger.h"
#include "purchases/InvoiceStore.h"
#include "purchases/MyDataClient.h"
#include "purchases/MyDataXmlParser.h"
#include "shell/core/StopSignal.h"

#include <QDate>
#include <functional>
#include <memory>

namespace qv::purchases {

enum TSyncMode { smRequestDocs, smTransmittedDocs, smExpenseDocs };

int SyncSource(TSyncMode mode);     // 0, 1, 2: mdx_Invoice.Source and the state row
QString SyncModeName(TSyncMode mode); // "RequestDocs", "TransmittedDocs", "ExpenseDocs"
// Expense documents: types 13.x, 14.x, 15.1, 16.1, 17.1, 17.2.
bool IsExpenseDocumentType(const QString& invoiceType);

struct TSyncResult {
    bool Success = false;
    int TotalPages = 0;
    int TotalInvoices = 0;
    int TotalCancelled = 0;
    qint64 MaxMark = 0;
    QString ErrorMessage;
    // The HTTP status of the page that could not be fetched: 0 when the
    // service gave no reply, -1 when the run failed otherwise (or not at all).
    int FailedHttpStatus = -1;
    void Clear() { *this = TSyncResult{}; }
};

// What the user is told of a download run that failed (in Greek; the log
// keeps the details): the service refused the company's user and key, could
// not be reached, answered with an error, or the run failed otherwise.
QString SyncFailureText(const TSyncResult& result);

// One download run: pages of documents after the last stored mark, the
// continuation token followed from page to page, each page stored in one
// transaction and the source's paging state written after it, so that an
// interrupted download resumes where it stopped. Cancel() ends the run at the
// next page and ends any wait (between pages, backing off) at once.
//
// A page is asked again in one loop of attempts (the API's client makes one
// request per call): after 429 as long as the reply's Retry-After says (at
// most MaxRetryPauseMs; RateLimitAttempts attempts from the first 429), after
// any other failure 1 s, 2 s, 4 s ... (at most MaxRetryPauseMs).
class TSyncEngine {
public:
    static constexpr int PagePauseMs = 2000;
    static constexpr int RateLimitAttempts = 10;
    // The longest wait before a page is asked again: a longer Retry-After is
    // cut to it, and the back-off after other failures grows no further.
    static constexpr int MaxRetryPauseMs = 120000;

    TSyncEngine(const TConfig& config, TMyDataAPI& api);
    ~TSyncEngine();

    std::function<void(int pages, int invoices, int cancelled)> OnProgress;
    TLogEvent OnLog;
    qint64 InitialMark = 0;  // seeds an empty paging state
    QDate InitialDateFrom;   // first day of a fresh download
    bool SkipSchemaSetup = false;

    // Never raises for a failure of the run: Success false, ErrorMessage set.
    TSyncResult Sync(TSyncMode mode);
    // From any thread, also before Sync() begins; an engine serves one run.
    void Cancel();
    bool Cancelled() const { return m_stop.stopRequested(); }

private:
    void log(TLogLevel level, const QString& message);
    void initialise();
    void release();
    QString fetchPage(TSyncMode mode, const TRequestDocsParams& params);
    void fillMissingItemDescriptions(TRequestedDoc& page);

    const TConfig& m_config;
    TMyDataAPI& m_api;
    StopSignal m_stop;
    std::unique_ptr<TDatabaseManager> m_db;
    std::unique_ptr<TInvoiceDAO> m_dao;
    std::unique_ptr<TMyDataXMLParser> m_parser;
    int m_lastHttpStatus = -1; // of the last failed attempt at a page
};

} // namespace qv::purchases
