/*
 * Opens, checks, saves and balances one row of TAKINGS. open() fills a working row and a loaded
 * copy; changed() compares them, post() hands both to the update and then makes the saved row the
 * new copy. The typed amount is held apart in Amount, and movement() puts it on the credit or
 * debit side both for the balance shown and for the row written, so the two agree. The writer of a
 * stored row is read in open() and again under a lock in post(), because it decides whether the
 * row may be saved.
 */
#include "purchases/Postings.h"

#include "masterdata/MasterEdit.h"
#include "shell/app/AccountBalance.h"
#include "shell/app/TDmMain.h"
#include "shell/core/Clock.h"
#include "shell/core/DataChangedBus.h"
#include "shell/core/Rounding.h"
#include "shell/db/Database.h"
#include "shell/db/Dialect.h"
#include "shell/db/Numbering.h"
#include "shell/db/Transaction.h"

#include <limits>

namespace qv::purchases {

// The braces fill the struct by position. All three fields are QString, so a changed order there
// or here would still compile and would swap the values.
TReceiptSettings TReceiptSettings::from(TDmMain& dm)
{
    const DbRow params = dm.Params();
    return {params.text("CreditPrintForm"), params.text("LogoPath"), params.text("PrinterNoSig")};
}

namespace {

// The lock text is appended to the query: empty for a plain read, the dialect's clause for
// LockPosting. POSPmntID is tested first, and IsInvoice counts by being set, not by its value: a
// payment id with IsInvoice 0 gives CardPayment, no payment id with IsInvoice 1 gives Document,
// both null give HandEntry.
std::optional<TLockedPosting> ReadPosting(Database& db, int takingsId, const QString& lock)
{
    const DbRow row = FirstRow(
        db.exec(QStringLiteral("SELECT TakingsNum, IsInvoice, POSPmntID FROM TAKINGS WHERE TakingsId = ?") + lock, {takingsId}));
    if (!row.found())
        return std::nullopt;
    // A card payment's row carries IsInvoice 0: its receipt, not the flag, says whose it is.
    const LedgerRowSource source = !row.isNull("POSPmntID") ? LedgerRowSource::CardPayment
                                   : !row.isNull("IsInvoice") ? LedgerRowSource::Document
                                                              : LedgerRowSource::HandEntry;
    return TLockedPosting{row.integer("TakingsNum"), source};
}

} // namespace

std::optional<TLockedPosting> LockPosting(Database& db, int takingsId)
{
    return ReadPosting(db, takingsId, db.dialect().forUpdate());
}

TNewCreditDM::TNewCreditDM(Database& db, AccountKind kind) : m_db(db), m_kind(kind) {}

void TNewCreditDM::open(int takingsId)
{
    // Cleared before either branch, so an object opened a second time keeps no amount or writer of
    // the entry before.
    Amount.reset();
    m_source = LedgerRowSource::HandEntry;
    if (takingsId < 0) {
        m_row = TTaking{};
        m_row.TakingsDate = QDateTime(Clock::current().now().date(), QTime(0, 0));
        m_row.TypeKind = int(m_kind);
        m_row.Remarks = QStringLiteral("");
        // The active type with the lowest id is preselected; with no active type the field stays
        // as the fresh row has it.
        if (const QList<TTakingType>& types = Types(); !types.isEmpty())
            m_row.TKTypeID = types.first().TKTypeID;
        // The prefilled values go into the loaded copy too, so an entry nobody has touched yet
        // does not count as changed.
        m_loaded = m_row;
        m_loadedAmount.reset();
        prevBalance = newBalance = 0;
        return;
    }
    const std::optional<TTaking> stored = TakingColumns().readFirst(m_db.exec(
        QStringLiteral("SELECT %1 FROM TAKINGS WHERE TakingsId = ?").arg(TakingColumns().columnList()), {takingsId}));
    // Read without a lock, since opening only looks at the row; post() reads the writer again
    // before it saves.
    const std::optional<TLockedPosting> posting = ReadPosting(m_db, takingsId, QString());
    if (!stored || !posting)
        throw Error(NothingToPrint);
    m_row = m_loaded = *stored;
    m_source = posting->source;
    Amount = m_loadedAmount = m_kind == AccountKind::Customer ? m_row.TkngsCredit : m_row.TkngsDebit;
    computeBalances();
}

// Amount is compared on its own because a typed amount reaches a row only through movement(). No
// amount and 0,00 are different here.
bool TNewCreditDM::changed() const { return !TakingColumns().sameStored(m_loaded, m_row) || Amount != m_loadedAmount; }

QList<LookupItem> TNewCreditDM::Customers()
{
    // Without COALESCE a null address would make the whole concatenated name null.
    return ReadLookup(m_db, QStringLiteral("SELECT CustID, CustName || ' (' || COALESCE(Address, '') || ')' AS SelCustm "
                                           "FROM CUSTOMERS ORDER BY CustName, CustID"));
}

const QList<TTakingType>& TNewCreditDM::Types()
{
    // The list is an optional, so that a kind without active types is also asked for only once.
    if (!m_types) {
        QList<TTakingType> types;
        for (const DbRow& r : AllRows(m_db.exec(QStringLiteral("SELECT TKTypeID, TKTypeName, TKTypeSrValMv FROM TAKINGSTYPES "
                                                               "WHERE IsActive = 1 AND Kind = ? ORDER BY TKTypeID"),
                                                {int(m_kind)})))
            types << TTakingType{r.integer("TKTypeID"), r.text("TKTypeName"), r.integer("TKTypeSrValMv")};
        m_types = types;
    }
    return *m_types;
}

// Looks in the kept list first and then in the database, so an entry whose type is no longer
// active still gets its name.
QString TNewCreditDM::TypeName() const
{
    if (m_types)
        for (const TTakingType& t : *m_types)
            if (m_row.TKTypeID && t.TKTypeID == *m_row.TKTypeID)
                return t.TKTypeName;
    if (!m_row.TKTypeID)
        return {};
    return m_db.scalar(QStringLiteral("SELECT TKTypeName FROM TAKINGSTYPES WHERE TKTypeID = ?"), {*m_row.TKTypeID}).toString();
}

void TNewCreditDM::setCustomer(int custId)
{
    m_row.CustID = custId;
    computeBalances();
}

// Works on a copy, so m_row keeps its stored amounts while the user types. It is not const because
// Types() may have to load the list.
TTaking TNewCreditDM::movement()
{
    TTaking r = m_row;
    const double amount = Amount.value_or(0);
    if (m_kind == AccountKind::Customer) {
        r.TkngsCredit = amount;
        r.TkngsDebit = 0;
        // Only a positive amount is turned. With a type sign of -1, a typed 50 becomes a credit of
        // -50; opened again, Amount is -50 and stays so, where a second multiplication would make
        // it +50.
        if (r.TKTypeID && r.TkngsCredit > 0)
            for (const TTakingType& t : Types())
                if (t.TKTypeID == *r.TKTypeID && t.TKTypeSrValMv < 0)
                    r.TkngsCredit = t.TKTypeSrValMv * r.TkngsCredit;
    } else {
        r.TkngsDebit = amount;
        r.TkngsCredit = 0;
    }
    return r;
}

void TNewCreditDM::computeBalances()
{
    if (m_row.CustID <= 0) {
        prevBalance = newBalance = 0;
        return;
    }
    // The balances of the entry's place in the ledger: a saved entry's own,
    // the same however much later it is opened or printed again; a new
    // entry's the place its save gives it, after every movement of its day.
    const LedgerPlace place{m_row.TakingsDate,
                            m_row.TakingsId >= 0 ? m_row.TakingsId : std::numeric_limits<int>::max()};
    prevBalance = AccountBalanceBefore(m_db, m_row.CustID, m_row.TypeKind, place);
    const TTaking shown = movement();
    // A debit raises the balance and a credit lowers it: 100 before a collection of 30 gives 70,
    // and -100 before a supplier payment of 30 gives -70.
    newBalance = RoundValue(prevBalance + shown.TkngsDebit - shown.TkngsCredit, -2);
}

void TNewCreditDM::post()
{
    if (m_row.CustID <= 0)
        throw FieldError(QStringLiteral("CustID"), NoCustomer);
    // A new entry of 0,00 moves nothing and the lists leave such a row out:
    // it is no receipt, and draws no number.
    if (!Amount || (isNew() && RoundAmount(*Amount) == 0))
        throw FieldError(QStringLiteral("Amount"), NoAmount);
    // Built apart from m_row: when the save is refused or fails, the entry and its loaded copy
    // stay as they were.
    TTaking r = movement();
    if (r.Remarks.isNull())
        r.Remarks = QStringLiteral("");
    {
        Transaction tx(m_db);
        if (r.TakingsId < 0) {
            r.TakingsNum = NextVal(m_db, NumberCounter);
            const SqlStatement insert = TakingColumns().insertDrawingKey(r);
            r.TakingsId = m_db.scalar(insert.sql, insert.values).toInt();
        } else {
            // A saved entry keeps the number its receipt was printed with;
            // only a row of this window is saved from it, as it stands now.
            const std::optional<TLockedPosting> stored = LockPosting(m_db, r.TakingsId);
            if (!stored)
                throw Error(NothingToPrint);
            if (stored->source == LedgerRowSource::CardPayment)
                throw Error(CardPaymentNotSaved);
            if (stored->source == LedgerRowSource::Document)
                throw Error(DocumentNotSaved);
            r.TakingsNum = stored->TakingsNum;
            const SqlStatement update = TakingColumns().update(r, m_loaded);
            if (m_db.exec(update.sql, update.values).numRowsAffected() == 0)
                throw Error(NothingToPrint);
        }
        tx.commit();
    }
    // Taken over only after the commit, so the object never shows as saved what the database did
    // not keep. Amount now carries the stored sign.
    m_row = m_loaded = r;
    Amount = m_loadedAmount = m_kind == AccountKind::Customer ? r.TkngsCredit : r.TkngsDebit;
    // Sent after the commit, so that lists which read again find the row as saved.
    BroadcastFormMessage(Msg::WM_REFRESH_TAKINGS);
    computeBalances();
}

// Goes by the writer found in open(), without asking the database again.
void TNewCreditDM::checkPrintable() const
{
    if (m_row.TakingsId < 0)
        throw Error(NotSaved);
    if (m_row.CustID <= 0)
        throw Error(NothingToPrint);
    if (m_source == LedgerRowSource::CardPayment)
        throw Error(FromCardPayment);
    if (m_source == LedgerRowSource::Document)
        throw Error(FromDocument);
}

QString TNewCreditDM::ProposedPdfName() const
{
    return QStringLiteral("apodeixi_%1_%2").arg(m_row.TakingsNum).arg(m_row.TakingsDate.date().toString(QStringLiteral("dd-MM-yyyy")));
}

} // namespace qv::purchases
