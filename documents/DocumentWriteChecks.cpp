#include "documents/DocumentWriteChecks.h"

#include "documents/DocumentRecords.h"
#include "documents/TInvoiceRepository.h"
#include "shell/db/Database.h"
#include "shell/db/Dialect.h"
#include "shell/db/StoredValues.h"

#include <array>

namespace qv {

TChangedElsewhere::TChangedElsewhere() : Error(TInvoiceRepository::RowGone) {}

TDeletedElsewhere::TDeletedElsewhere() : Error(Text) {}

int VersionOf(const TInvHeader& header) { return header.InvVersion.value_or(1); }

bool ClosedToSaves(int invNum, bool manual, bool marked) { return invNum > 0 && (!manual || marked); }

std::optional<TSeriesSettings> ChangedSettings(const std::optional<TSeriesSettings>& now,
                                               const std::optional<TSeriesSettings>& took)
{
    // A series gone keeps what the document took: its write refuses it as before.
    if (!now || !took || *now == *took)
        return std::nullopt;
    return now;
}

std::optional<TSeriesSettings> TDocumentWriteChecks::BeforeSave(const std::optional<TInvHeader>& opened,
                                                                const TInvHeader& written,
                                                                const std::optional<TSeriesSettings>& took)
{
    if (!opened)
        return std::nullopt;
    const TLockedDocument stored = lockStored(*opened, written);
    if (stored.Version != VersionOf(*opened) || ClosedToSaves(stored.InvNum, stored.manual, stored.marked))
        throw TChangedElsewhere();
    return ChangedSettings(stored.seriesNow, took);
}

TDocumentWriteChecks::TIssueCheck TDocumentWriteChecks::BeforeIssue(const std::optional<TInvHeader>& opened,
                                                                    const TInvHeader& written,
                                                                    const std::optional<TSeriesSettings>& took)
{
    TIssueCheck check;
    if (!opened)
        return check;
    check.stored = lockStored(*opened, written);
    // Issued elsewhere: the caller says so, whatever else changed.
    if (check.stored->issued())
        return check;
    if (check.stored->Version != VersionOf(*opened))
        throw TChangedElsewhere();
    check.seriesNow = ChangedSettings(check.stored->seriesNow, took);
    return check;
}

TLockedDocument TDocumentWriteChecks::lockStored(const TInvHeader& opened, const TInvHeader& written)
{
    // A customer's delete locks its row and counts its documents, the unissued
    // ones too: it waits for this transaction and finds the document, or this
    // one waits for it and finds the customer gone.
    std::optional<TLockedDocument> stored = LockDocument(m_db, opened.InvID, TWriteHolds{written.CustID, written.SeriesID});
    if (!stored)
        throw TDeletedElsewhere();
    if (!stored->customerHeld)
        throw Error(CustomerGone.arg(written.CustName));
    return *stored;
}

namespace {

// The new header's condition for a document with a customer, with its
// series' settings or both (bits 1 and 2), on each engine: made once, so
// each save passes the same text and the insert made of it is found as made.
const QString& newHeaderConditionSql(Engine engine, int shape)
{
    static const auto texts = [] {
        std::array<std::array<QString, 4>, 2> made;
        for (Engine e : {Engine::SQLite, Engine::PostgreSQL}) {
            const QString customer = QStringLiteral("EXISTS (SELECT 1 FROM CUSTOMERS c WHERE c.CustID = ?%1)")
                                         .arg(Dialect::create(e)->forKeyShare());
            const QString series = QStringLiteral("EXISTS (SELECT 1 FROM SERIES w WHERE w.SeriesID = ? "
                                                  "AND w.MyData_invoiceTypeID IS NOT DISTINCT FROM ? "
                                                  "AND w.MyData_vatExemptionCategory IS NOT DISTINCT FROM ? "
                                                  "AND COALESCE(w.isDeliveryNote, 0) = ?)");
            auto& forEngine = made[size_t(e)];
            forEngine[1] = customer;
            forEngine[2] = series;
            forEngine[3] = customer + QStringLiteral(" AND ") + series;
        }
        return made;
    }();
    return texts[size_t(engine)][size_t(shape)];
}

} // namespace

TWriteCondition TDocumentWriteChecks::NewHeaderCondition(const TInvHeader& written,
                                                         const std::optional<TSeriesSettings>& took) const
{
    TWriteCondition c;
    int shape = 0;
    if (written.CustID) {
        shape |= 1;
        c.values << *written.CustID;
    }
    if (took && written.SeriesID) {
        shape |= 2;
        c.values << *written.SeriesID << dbv::num(took->MyData_invoiceTypeID)
                 << dbv::num(took->MyData_vatExemptionCategory) << (took->isDeliveryNote ? 1 : 0);
    }
    if (shape)
        c.sql = newHeaderConditionSql(m_db.engine(), shape);
    return c;
}

std::optional<TSeriesSettings> TDocumentWriteChecks::WhyNewHeaderRefused(const TInvHeader& written)
{
    // Only when the insert wrote nothing: two reads on that road alone.
    if (written.CustID
        && !FirstRow(m_db.exec(QStringLiteral("SELECT CustID FROM CUSTOMERS WHERE CustID = ?"), {*written.CustID})).found())
        throw Error(CustomerGone.arg(written.CustName));
    const DbRow r = FirstRow(m_db.exec(QStringLiteral("SELECT %1 FROM SERIES w WHERE w.SeriesID = ?")
                                           .arg(SeriesSettingsColumns(QStringLiteral("w"))),
                                       {dbv::num(written.SeriesID)}));
    if (!r.found())
        return std::nullopt;
    return SeriesSettingsOf(r);
}

} // namespace qv
