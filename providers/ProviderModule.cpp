/*
 * Keeps one provider's listing in memory and runs a piece of work over chosen documents in it. A
 * selection is set first, Open() reads its rows, and runOver() opens the listing itself when
 * needed, claims each staged document before working on it and reads the listing again afterwards.
 * Failures during a run are shown to the user rather than passed to the caller. Listeners hear of
 * each reading or clearing through listingChanged().
 */
#include "providers/ProviderModule.h"

#include "mydata/DocumentClaims.h"
#include "mydata/MyDataSubmitFilter.h"
#include "shell/core/DailyLog.h"
#include "shell/core/ErrorKind.h"
#include "shell/core/LogCategories.h"
#include "shell/core/UserPrompt.h"
#include "shell/db/Transaction.h"

#include <algorithm>

namespace qv {

TProviderModule::TProviderModule(Database& db, QObject* parent) : QObject(parent), m_db(db) {}

TProviderModule::~TProviderModule() = default;

// Closes first so that rows read under the old selection are never shown with the new one. The
// listing stays closed until the next Open().
void TProviderModule::setSelection(const TProviderSelection& selection)
{
    Close();
    m_selection = selection;
}

void TProviderModule::Open()
{
    // If the read throws, the earlier rows and the open state are left as they were.
    m_rows = ReadProviderListing(m_db, m_selection);
    m_open = true;
    // The position is kept, not the document: position 7 in a listing now of 5 rows becomes 4, and
    // -1 becomes 0.
    m_current = m_rows.empty() ? -1 : std::clamp(m_current, 0, int(m_rows.size()) - 1);
    Q_EMIT listingChanged();
}

void TProviderModule::Close()
{
    if (!m_open)
        return;
    m_open = false;
    m_rows.clear();
    m_current = -1;
    Q_EMIT listingChanged();
}

// An index outside the listing is ignored and the current row stays.
void TProviderModule::setCurrentRow(int index)
{
    if (index >= 0 && index < int(m_rows.size()))
        m_current = index;
}

QList<std::pair<int, QString>> TProviderModule::InvoiceTypes() const { return MyDataInvoiceTypes(m_db); }

void TProviderModule::fire()
{
    if (FOnNoRecordToSumbit)
        FOnNoRecordToSumbit(*this);
}

// Reads under the same selection as the listing, so a document that no longer meets its conditions
// comes back as nothing.
std::optional<TProviderDocumentRow> TProviderModule::current(const TProviderDocumentRow& listed) const
{
    return ReadProviderDocument(m_db, m_selection, listed.InvID);
}

void TProviderModule::showFailure(const std::exception& e, const QString& after)
{
    UserPrompt::current().error(errorBoxText(e, after));
}

void TProviderModule::logListingStatement()
{
    // The statement's text alone: its values (dates, a document's id) are not in it.
    WriteDailyLog(ProviderListingText(m_db, m_selection), LogCategory::SqlError);
}

// A blank MARK raises too, instead of passing as 0.
qint64 TProviderModule::MarkNumber(const QString& mark)
{
    bool numeric = false;
    const qint64 number = mark.trimmed().toLongLong(&numeric);
    if (!numeric)
        throw Error(BadMark.arg(mark));
    return number;
}

void TProviderModule::runOver(const std::function<bool(const TProviderDocumentRow&)>& wanted,
                              const std::function<bool(const TProviderDocumentRow&)>& work,
                              const QString& logLabel, const std::function<void()>& listed)
{
    // A failure to open ends the run here, before any claim and without the second reading at the
    // end.
    try {
        if (!m_open)
            Open();
    } catch (const std::exception& e) {
        showFailure(e);
        return;
    }
    if (m_rows.empty())
        return;

    // Outside the try: after a failure the run still says how many it left
    // to another run.
    std::optional<TDocumentClaims> claims;
    try {
        if (listed)
            listed();
        // Copies of the rows, so the loop does not depend on m_rows while the work runs.
        std::vector<TProviderDocumentRow> pending;
        for (const TProviderDocumentRow& row : m_rows)
            if (wanted(row))
                pending.push_back(row);
        if (pending.empty()) {
            fire();
        } else {
            // Each post is recorded before it leaves; that record must not be
            // undone with a caller's transaction.
            if (Transaction::active(m_db))
                throw Error(InsideTransaction);
            claims.emplace(m_db, longestDocumentWorkMs());
            for (const TProviderDocumentRow& row : pending) {
                // A document without staging has nothing to claim (nor to send).
                std::optional<TDocumentClaim> claim;
                // The claim lives for one pass of the loop and so covers the work on its document.
                // A document that could not be claimed is skipped and the run goes on.
                if (row.MyData_DHID > 0 && !claim.emplace(*claims, row.MyData_DHID).taken())
                    continue;
                // false from the work ends the whole run, not just this document.
                if (!work(row))
                    break;
            }
            if (claims->takenElsewhere() > 0)
                UserPrompt::current().inform(SentElsewhere.arg(claims->takenElsewhere()));
        }
    } catch (const std::exception& e) {
        if (!logLabel.isEmpty())
            WriteDailyLog(logLabel + QStringLiteral(": ") + ErrorWithKind(e), LogCategory::General);
        // claims is still empty when the failure came before it was created, for instance from the
        // transaction check.
        const int leftToOthers = claims ? claims->takenElsewhere() : 0;
        showFailure(e, leftToOthers > 0 ? SentElsewhere.arg(leftToOthers) : QString());
    }
    // What was stored shows at once, also after a failure.
    try {
        // Has its own try so that a failed reading is shown separately and does not leave this
        // method.
        Open();
    } catch (const std::exception& e) {
        showFailure(e);
    }
}

} // namespace qv
