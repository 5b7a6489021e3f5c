/*
 * Downloads documents from myDATA page by page and stores them, resuming where the last run of the
 * same source stopped. Sync opens the database, reads the saved mark and continuation token, then
 * for each page fetches, parses, fills in item descriptions, stores, and saves the new position.
 * The fetch has its own retry loop and leaves the last HTTP status in a member for the result. One
 * stop signal, set by Cancel, is shared by the loop, the pauses and the HTTP clients, and a
 * private exception type carries a cancelled wait out of the fetch.
 */
#include "purchases/SyncEngine.h"

#include "shell/core/Clock.h"
#include "shell/core/IniFiles.h"
#include "shell/net/HttpClient.h"

#include <algorithm>

#include <cmath>

namespace qv::purchases {

namespace {

// A wait that a cancellation ended.
struct CancelledWait {};

} // namespace

// The number under which a mode's documents and sync position are kept, so each mode resumes from
// its own mark. Plain received documents use 0, which is also the fallback.
int SyncSource(TSyncMode mode)
{
    switch (mode) {
    case smTransmittedDocs:
        return 1;
    case smExpenseDocs:
        return 2;
    case smRequestDocs:
        break;
    }
    return 0;
}

QString SyncModeName(TSyncMode mode)
{
    switch (mode) {
    case smTransmittedDocs:
        return QStringLiteral("TransmittedDocs");
    case smExpenseDocs:
        return QStringLiteral("ExpenseDocs");
    case smRequestDocs:
        break;
    }
    return QStringLiteral("RequestDocs");
}

// Reads the status as fetchPage leaves it: positive is an HTTP answer, 0 means no connection, and
// negative means the failure was not an HTTP one. The text for 401 and 403 leaves out the promise
// of another try, since the user has to correct the credentials first.
QString SyncFailureText(const TSyncResult& result)
{
    const QString details = QStringLiteral(" Οι λεπτομέρειες είναι στο αρχείο καταγραφής.");
    const int status = result.FailedHttpStatus;
    if (status == 401 || status == 403)
        return QStringLiteral("Σφάλμα συγχρονισμού: το myDATA δεν δέχτηκε τον χρήστη και το κλειδί της εταιρείας "
                              "(Κωδικοί Web Services).")
               + details;
    const QString again = QStringLiteral(" Θα ξαναδοκιμαστεί στον επόμενο κύκλο.");
    if (status == 0)
        return QStringLiteral("Σφάλμα συγχρονισμού: δεν υπήρξε σύνδεση με το myDATA.") + again + details;
    if (status > 0)
        return QStringLiteral("Σφάλμα συγχρονισμού: το myDATA απάντησε με σφάλμα (HTTP %1).").arg(status) + again + details;
    return QStringLiteral("Σφάλμα συγχρονισμού: η λήψη από το myDATA δεν ολοκληρώθηκε.") + again + details;
}

// The dot in the prefixes matters: "13.1" and "13.31" match, "130" does not. Types 15 to 17 are
// matched whole, so "17.3" is left out.
bool IsExpenseDocumentType(const QString& t)
{
    return t.startsWith(QLatin1String("13.")) || t.startsWith(QLatin1String("14.")) || t == QLatin1String("15.1")
           || t == QLatin1String("16.1") || t == QLatin1String("17.1") || t == QLatin1String("17.2");
}

TSyncEngine::TSyncEngine(const TConfig& config, TMyDataAPI& api) : m_config(config), m_api(api)
{
    // The engine's loop is the only one that asks a page again.
    m_api.HttpClient().RetryCount = 1;
}

// The client holds a pointer to m_stop, which dies with the engine. Sync takes it back at its
// normal end, but its early return after a failed page leaves it set, so it is taken back here
// too.
TSyncEngine::~TSyncEngine()
{
    release();
    m_api.HttpClient().SetStopSignal(nullptr);
}

// Only raises the signal and does not wait: the run ends when its loop, a pause or a request
// notices it.
void TSyncEngine::Cancel()
{
    m_stop.requestStop();
    log(llInfo, QStringLiteral("Sync cancellation requested"));
}

void TSyncEngine::log(TLogLevel level, const QString& message) { LogAndForward(level, message, OnLog); }

// Does nothing once the database is open. The connection must come first, then the schema, then
// the DAO that works on them. If a step throws, m_db is already set without a DAO, and Sync's
// release clears that half-built state.
void TSyncEngine::initialise()
{
    if (m_db)
        return;
    m_db = std::make_unique<TDatabaseManager>(m_config);
    m_db->Connect();
    if (!SkipSchemaSetup)
        TSchemaManager::CreateSchema(*m_db);
    m_dao = std::make_unique<TInvoiceDAO>(*m_db);
    m_parser = std::make_unique<TMyDataXMLParser>();
}

// The DAO was built on the database manager, so it goes first.
void TSyncEngine::release()
{
    m_parser.reset();
    m_dao.reset();
    m_db.reset();
}

// Answers the page's XML or throws: CancelledWait when a stop was requested,
// UnreadableSettingsError at once, and qv::Error when the tries are used up. After that last one
// m_lastHttpStatus tells what the final try met.
QString TSyncEngine::fetchPage(TSyncMode mode, const TRequestDocsParams& params)
{
    // A configured count of zero or less still gives one try.
    int attempts = qMax(1, m_config.RetryCount);
    bool rateLimited = false;
    QString lastError;
    m_lastHttpStatus = -1;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        // The shift stops at 8, so the wait doubles from 1000 ms to at most 256000 ms before the
        // cap below is applied.
        qint64 pause = qint64(1000) << std::min(attempt - 1, 8); // 1 s, 2 s, 4 s ...
        try {
            // Expense documents come through the transmitted documents' call too; Sync picks them
            // out of the page afterwards.
            return mode == smRequestDocs ? m_api.RequestDocs(params) : m_api.RequestTransmittedDocs(params);
        } catch (const UnreadableSettingsError&) {
            throw; // asking again cannot help
        } catch (const EHttpClientException& e) {
            // A stop can surface as a failed request, so it is checked before the failure is
            // counted or logged.
            if (m_stop.stopRequested())
                throw CancelledWait{};
            lastError = e.message();
            m_lastHttpStatus = e.StatusCode();
            if (e.StatusCode() == 429) {
                if (!rateLimited) {
                    rateLimited = true;
                    // The first 429 starts the count again with the larger allowance: one met on
                    // try 3 of 3 becomes try 1 of RateLimitAttempts, and the loop goes on with try
                    // 2. The flag lets this happen once per page, otherwise repeated 429s would
                    // never run out.
                    attempt = 1;
                    attempts = RateLimitAttempts;
                    log(llWarning, QStringLiteral("Rate limited (429). Will retry up to %1 times, waiting as the service "
                                                  "asks (at most %2s)...")
                                       .arg(RateLimitAttempts)
                                       .arg(MaxRetryPauseMs / 1000));
                }
                // The wait the service asks for replaces the doubling one, but is still held to
                // MaxRetryPauseMs below.
                if (const auto asked = RetryAfterMs(e.RetryAfter(), Clock::current().now()))
                    pause = *asked;
            }
        } catch (const std::exception& e) {
            if (m_stop.stopRequested())
                throw CancelledWait{};
            lastError = errorText(e);
            m_lastHttpStatus = -1;
        }
        pause = std::min<qint64>(pause, MaxRetryPauseMs);
        if (attempt < attempts) {
            log(llWarning, QStringLiteral("Page fetch attempt %1/%2 failed: %3. Retrying in %4 ms...")
                               .arg(attempt)
                               .arg(attempts)
                               .arg(lastError)
                               .arg(pause));
            // A false answer means the stop signal cut the pause short.
            if (!Clock::current().pauseMs(pause, &m_stop))
                throw CancelledWait{};
        } else {
            log(llError, QStringLiteral("Page fetch attempt %1/%2 failed: %3. No more retries.")
                             .arg(attempt)
                             .arg(attempts)
                             .arg(lastError));
        }
    }
    throw qv::Error(QStringLiteral("Page fetch failed after %1 attempts: %2").arg(attempts).arg(lastError));
}

// Fills empty item codes and descriptions from the document's own download address. This is an
// extra: a failed fetch is logged and the lines stay as they came, so the page can still be
// stored.
void TSyncEngine::fillMissingItemDescriptions(TRequestedDoc& page)
{
    for (TInvoice& inv : page.Invoices) {
        const bool needs = std::any_of(inv.Details.begin(), inv.Details.end(), [](const TInvoiceDetail& l) {
            return l.ItemCode.isEmpty() || l.ItemDescr.isEmpty();
        });
        // After a stop the remaining invoices are passed over without a fetch.
        if (!needs || inv.DownloadingInvoiceUrl.isEmpty() || m_stop.stopRequested())
            continue;
        const QString address = inv.DownloadingInvoiceUrl + QStringLiteral("/mydata");
        log(llInfo, QStringLiteral("Mark %1: fetching item descriptions from %2").arg(inv.Mark).arg(address));
        QString text;
        try {
            // A client of its own, so the API client's settings are not touched. It makes one try
            // per document and listens to the same stop signal.
            TMyHttpClient fetcher;
            fetcher.RetryCount = 1;
            fetcher.Timeout = m_config.Timeout;
            fetcher.SetStopSignal(&m_stop);
            text = fetcher.Get(address);
        } catch (const std::exception& e) {
            log(llWarning, QStringLiteral("Fallback fetch failed (%1): %2").arg(address, errorText(e)));
        }
        if (text.isEmpty())
            continue;
        // Items are matched by line number, and a line without a match keeps its gaps.
        const std::map<int, TLineItemDescs> items = m_parser->ParseInvoicesDocLineItems(text);
        for (TInvoiceDetail& line : inv.Details) {
            const auto it = items.find(line.LineNumber);
            if (it == items.end())
                continue;
            // Code and description are filled separately, so a value already in the page is never
            // replaced.
            if (line.ItemCode.isEmpty())
                line.ItemCode = it->second.ItemCode;
            if (line.ItemDescr.isEmpty())
                line.ItemDescr = it->second.ItemDescr;
        }
    }
}

// Runs one download to its end and reports standard exceptions through the result instead of
// throwing them. Each stored page advances the saved position, so a run that is cancelled or fails
// keeps the pages before it.
TSyncResult TSyncEngine::Sync(TSyncMode mode)
{
    TSyncResult result;
    // A cancellation that came before the run begins holds: an engine serves one run.
    m_api.HttpClient().SetStopSignal(&m_stop);
    const int source = SyncSource(mode);
    log(llInfo, QStringLiteral("Sync started (mode: %1)").arg(SyncModeName(mode)));
    try {
        initialise();
        TSyncStateInfo state = m_dao->GetSyncState(source);
        log(llInfo, QStringLiteral("Last synced mark: %1 (source=%2)").arg(state.LastMark).arg(source));
        // Seeding applies only while the source has no mark of its own. It is saved before the
        // first request, so a run that breaks off early still starts from it next time.
        if (state.LastMark == 0 && InitialMark > 0) {
            state.LastMark = InitialMark;
            m_dao->UpdateSyncState(state.LastMark, TContinuationToken{}, QStringLiteral("seeded"), source);
            log(llInfo, QStringLiteral("Seeded initial mark from existing data: %1").arg(InitialMark));
        }
        if (state.HasContinuation())
            log(llInfo, QStringLiteral("Resuming from continuation token..."));

        bool more = true;
        while (more) {
            if (m_stop.stopRequested()) {
                log(llInfo, QStringLiteral("Sync cancelled by user"));
                result.ErrorMessage = QStringLiteral("Cancelled");
                break;
            }
            ++result.TotalPages;
            TRequestDocsParams params;
            params.Mark = state.LastMark;
            params.NextPartitionKey = state.NextPartitionKey;
            params.NextRowKey = state.NextRowKey;
            // The date range goes only with the first page of a source that has no mark; a seeded
            // or saved mark already limits the request.
            if (result.TotalPages == 1 && InitialDateFrom.isValid() && params.Mark == 0) {
                params.DateFrom = InitialDateFrom;
                params.DateTo = Clock::current().now().date();
                log(llInfo, QStringLiteral("Fresh install: filtering from %1 to %2")
                                .arg(params.DateFrom.toString(QStringLiteral("dd/MM/yyyy")),
                                     params.DateTo.toString(QStringLiteral("dd/MM/yyyy"))));
            }
            log(llInfo, QStringLiteral("Page %1: Fetching from mark %2...").arg(result.TotalPages).arg(params.Mark));
            QString xml;
            try {
                xml = fetchPage(mode, params);
            } catch (const CancelledWait&) {
                // Passed on to the outer handler, which reports a cancellation and leaves the
                // saved position as the previous page set it.
                throw;
            } catch (const std::exception& e) {
                log(llError, QStringLiteral("Page %1 fetch failed: %2").arg(result.TotalPages).arg(errorText(e)));
                // Saves the position this page was asked with, so the next run asks for it again:
                // when page 3 fails, the token that page 2 returned is kept.
                TContinuationToken token;
                token.NextPartitionKey = state.NextPartitionKey;
                token.NextRowKey = state.NextRowKey;
                m_dao->UpdateSyncState(state.LastMark, token, QStringLiteral("error"), source);
                result.ErrorMessage = errorText(e);
                result.FailedHttpStatus = m_lastHttpStatus;
                result.MaxMark = m_dao->GetMaxMark(source);
                release();
                return result;
            }

            TRequestedDoc page = m_parser->ParseRequestedDoc(xml);
            xml.clear();
            qint64 pageHighest = 0;
            if (mode == smExpenseDocs) {
                // Taken before the filter drops documents, so the mark also moves past those not
                // kept. If a page holds marks 500 and 510 and neither is an expense type, nothing
                // is stored as an invoice, yet the page counts up to 510.
                for (const TInvoice& inv : page.Invoices)
                    pageHighest = qMax(pageHighest, inv.Mark);
                for (const TCancelledInvoice& c : page.CancelledInvoices)
                    pageHighest = qMax(pageHighest, c.CancellationMark);
                std::erase_if(page.Invoices, [](const TInvoice& inv) { return !IsExpenseDocumentType(inv.Header.InvoiceType); });
                log(llInfo, QStringLiteral("Page %1: %2 expense invoices after filter (+ %3 cancelled)")
                                .arg(result.TotalPages)
                                .arg(page.Invoices.size())
                                .arg(page.CancelledInvoices.size()));
            } else {
                log(llInfo, QStringLiteral("Page %1: %2 invoices, %3 cancelled")
                                .arg(result.TotalPages)
                                .arg(page.Invoices.size())
                                .arg(page.CancelledInvoices.size()));
            }
            // Must come before the insert, which stores the lines as they are at that moment.
            fillMissingItemDescriptions(page);
            if (!page.Invoices.empty() || !page.CancelledInvoices.empty())
                m_dao->InsertRequestedDoc(page, source);
            result.TotalInvoices += int(page.Invoices.size());
            result.TotalCancelled += int(page.CancelledInvoices.size());

            qint64 newMark = m_dao->GetMaxMark(source);
            // The stored maximum knows nothing of the documents filtered out, so the page's own
            // highest mark is weighed in.
            if (mode == smExpenseDocs)
                newMark = qMax(newMark, pageHighest);
            more = page.ContinuationToken.HasMore();
            state.LastMark = newMark;
            state.NextPartitionKey = page.ContinuationToken.NextPartitionKey;
            state.NextRowKey = page.ContinuationToken.NextRowKey;
            // Saved after the page's documents are stored: a run that breaks off in between asks
            // for the page again instead of skipping it.
            m_dao->UpdateSyncState(newMark, page.ContinuationToken,
                                   more ? QStringLiteral("in_progress") : QStringLiteral("complete"), source);
            if (OnProgress)
                OnProgress(result.TotalPages, result.TotalInvoices, result.TotalCancelled);
            // The pause's answer can be ignored, because the top of the loop checks the signal
            // before the next request.
            if (more && !m_stop.stopRequested())
                Clock::current().pauseMs(PagePauseMs, &m_stop);
        }
        // A stop during the last page also makes the run unsuccessful, although that page has been
        // stored.
        result.Success = !m_stop.stopRequested();
        result.MaxMark = m_dao->GetMaxMark(source);
        if (result.Success)
            log(llInfo, QStringLiteral("Fetched: %1 pages, %2 invoices, %3 cancelled, max mark %4")
                            .arg(result.TotalPages)
                            .arg(result.TotalInvoices)
                            .arg(result.TotalCancelled)
                            .arg(result.MaxMark));
    } catch (const CancelledWait&) {
        log(llInfo, QStringLiteral("Sync cancelled by user"));
        result.Success = false;
        result.ErrorMessage = QStringLiteral("Cancelled");
    } catch (const std::exception& e) {
        result.Success = false;
        result.ErrorMessage = errorText(e);
        log(llError, QStringLiteral("Sync failed: %1").arg(result.ErrorMessage));
    }
    // Reached after success, cancellation and caught failures alike, so the database connection
    // does not stay open past the run.
    release();
    m_api.HttpClient().SetStopSignal(nullptr);
    return result;
}

} // namespace qv::purchases
