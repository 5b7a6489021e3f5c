/*
 * Builds the SQL behind the receipts list and carries out the commands a user gives on one of its
 * receipts. The myDATA state is computed in SQL by nested CASE expressions, which the list column
 * and the yearly counters share, so a changed rule reaches both. The commands start by reading the
 * receipt joined to its series, then let the series' settings decide which checks apply. Checks
 * and questions come before any write, and the deletes run inside a transaction. Some refusals are
 * shown and return false, others are raised as errors, so a caller has to handle both.
 */
#include "documents/editor/ReceiptsList.h"

#include "documents/TInvoiceRepository.h"
#include "mydata/MyDataInsert.h"
#include "shell/app/TDmMain.h"
#include "shell/core/Clock.h"
#include "shell/core/DataChangedBus.h"
#include "shell/core/Errors.h"
#include "shell/core/StandardQuestions.h"
#include "shell/core/UserPrompt.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"
#include "shell/db/Transaction.h"
#include "transmission/DocumentTransmission.h"

#include <QDateTime>
#include <functional>

namespace qv::receipts {

namespace {

// The row's state as its text.
QString StateTextSql()
{
    QString sql = QStringLiteral("CASE ") + RowStateSql();
    // A state missing from this list gets no WHEN branch and shows as NULL, so a state added to
    // StateText has to be added here too. The texts are placed between SQL quotes without
    // escaping, so they must not contain an apostrophe.
    for (int state : {0, 1, 2, 3, 4, 98, 99})
        sql += QStringLiteral(" WHEN %1 THEN '%2'").arg(state).arg(StateText(state));
    return sql + QStringLiteral(" END");
}

} // namespace

// The branches are tried in order, and a missing and an empty MARK count alike. With the cancel
// flag set, a header with a MARK but no cancellation MARK gives 3; once the cancellation MARK is
// stored it gives 4, as does a header that never had a MARK. Without the flag, the result is 1
// until a MARK exists and 0 afterwards.
QString HeaderStateSql()
{
    return QStringLiteral(
        "(CASE WHEN h.MyData_DHID IS NULL THEN NULL "
        "WHEN COALESCE(h.MyData_DHIsCancel, 0) = 1 AND (COALESCE(h.MyData_DHMark, '') = '' "
        "OR COALESCE(h.MyData_DHCanceledMark, '') <> '') THEN 4 "
        "WHEN COALESCE(h.MyData_DHIsCancel, 0) = 1 THEN 3 "
        "WHEN COALESCE(h.MyData_DHMark, '') = '' THEN 1 ELSE 0 END)");
}

// The two document-level states are tested before the header's, so a cancellation shows 98 even
// when it has a header of its own. A cancelled receipt shows 99 only without a header; with one,
// the header's state is shown. The aliases h, i and s must exist in the query that embeds this.
QString RowStateSql()
{
    return QStringLiteral("(CASE WHEN h.MyData_DHID IS NULL AND i.IsCancel = 1 THEN 99 "
                          "WHEN i.IsCancel = 0 AND i.InvIDS IS NOT NULL AND s.SrSaleMv = 160 THEN 98 ELSE %1 END)")
        .arg(HeaderStateSql());
}

QString StateText(int state)
{
    switch (state) {
    case 0: return QStringLiteral("0.Καμία (Πλήρης διαβίβαση)");
    case 1: return QStringLiteral("1.Διαβίβαση σύνοψης");
    case 2: return QStringLiteral("2.Ασυμφωνία");
    case 3: return QStringLiteral("3.Διαβίβαση Ακύρωσης");
    case 4: return QStringLiteral("4.Καμία (Ακυρωμένη)");
    case 98: return QStringLiteral("98.Ακυρωτικό");
    case 99: return QStringLiteral("99.Καμία (Ακυρωμένο)");
    default: return {};
    }
}

ListSpec ListSpecOf()
{
    using K = ListColumn::Kind;
    ListSpec spec;
    // The header is joined with LEFT JOIN so that receipts never staged for myDATA stay in the
    // list; the state expressions rely on its columns being NULL then.
    spec.from = QStringLiteral("INVOICES i INNER JOIN SERIES s ON s.SeriesID = i.SeriesID "
                               "INNER JOIN CUSTOMERS c ON c.CustID = i.CustID "
                               "LEFT JOIN MyData_DocHeader h ON h.MyData_DHInvID = i.InvID");
    // The amounts are multiplied by SrValMv: 50.00 shows as -50.00 with -1 and as 0 with 0. A
    // receipt without a number shows 0 after its series code.
    spec.columns = {
        ListColumn(QStringLiteral("InvID"), QStringLiteral("ID"), K::Integer).from(QStringLiteral("i.InvID")).hidden(),
        ListColumn(QStringLiteral("InvDate"), QStringLiteral("Ημερ/νία"), K::Date).from(QStringLiteral("i.InvDate")),
        ListColumn(QStringLiteral("InvCode"), QStringLiteral("Απόδειξη"))
            .from(QStringLiteral("s.SeriesCode || '-' || CAST(COALESCE(i.InvNum, 0) AS VARCHAR(12))")),
        ListColumn(QStringLiteral("sInfo1"), QStringLiteral("Κατάσταση myDATA")).from(StateTextSql()),
        ListColumn(QStringLiteral("InvNum"), QStringLiteral("Αριθμός"), K::Integer).from(QStringLiteral("i.InvNum")),
        ListColumn(QStringLiteral("CustName"), QStringLiteral("Επωνυμία")).from(QStringLiteral("c.CustName")),
        ListColumn(QStringLiteral("ExportNetAmount"), QStringLiteral("Καθαρή Αξία"), K::Number)
            .from(QStringLiteral("i.DocNetAmount * s.SrValMv")).withDecimals(2),
        ListColumn(QStringLiteral("ExportVatAmount"), QStringLiteral("Αξία Φ.Π.Α."), K::Number)
            .from(QStringLiteral("i.DocVatAmount * s.SrValMv")).withDecimals(2),
        ListColumn(QStringLiteral("ExportTotAmount"), QStringLiteral("Συνολ. Αξία"), K::Number)
            .from(QStringLiteral("i.DocTotAmount * s.SrValMv")).withDecimals(2),
        ListColumn(QStringLiteral("MyData_invoiceMark"), QStringLiteral("Μ.Αρ.Κ."))
            .from(QStringLiteral("i.MyData_invoiceMark")),
    };
    spec.keyFields = {QStringLiteral("InvID")};
    spec.defaultOrder = QStringLiteral("InvDate");
    spec.defaultDescending = true;
    return spec;
}

QDate WindowStart(const QDate& today) { return today.addDays(-20); }

// The bound is exclusive: for 21 March the window starts on 1 March and ends before 1 April, so 31
// March is included whatever its time of day.
QDate WindowEnd(const QDate& today) { return today.addDays(11); }

SqlFilter DateWindow(const QDate& today)
{
    SqlFilter filter;
    filter.add(QStringLiteral("i.InvDate >= ? AND i.InvDate < ?"),
               {QDateTime(WindowStart(today), QTime(0, 0)), QDateTime(WindowEnd(today), QTime(0, 0))});
    return filter;
}

} // namespace qv::receipts

namespace qv {

// What the list's commands read of a receipt and its series.
struct TInvoicesDctrDM::Receipt {
    int InvID = 0;
    int InvNum = 0;
    QDateTime InvDate;
    int CustID = 0;
    int SeriesID = 0;
    // On a cancellation, the InvID of the receipt it cancels.
    std::optional<int> InvIDS;
    bool IsCancel = false;
    int SrSaleMv = 0;
    // When above zero, the series whose counter numbers this one.
    int SSeries = 0;
    bool InvSigned = false;
    int SrQtyMv = 0;
    int SrValMv = 0;
    int MyData_sendDoc = 0;
    bool IsManual = false;
    // Kept optional because NULL and 0 mean different things to sentThroughProvider.
    std::optional<int> MyData_IsErp;
    QString MyData_invoiceUid;
    QString MyData_invoiceMark;
    QString MyData_authenticationCode;

    bool cancellation() const { return SrSaleMv == kCancellationMove; }
    static constexpr int kCancellationMove = 160;
};

// Empty when the receipt does not exist, and also when its series does not, because of the inner
// join.
std::optional<TInvoicesDctrDM::Receipt> TInvoicesDctrDM::read(int invId)
{
    const DbRow r = FirstRow(m_db.exec(
        QStringLiteral("SELECT i.InvID, i.InvNum, i.InvDate, i.CustID, i.SeriesID, i.InvIDS, i.IsCancel, i.MyData_IsErp, "
                       "i.MyData_invoiceUid, i.MyData_invoiceMark, i.MyData_authenticationCode, s.SrSaleMv, s.SSeries, "
                       "s.InvSigned, s.SrQtyMv, s.SrValMv, s.MyData_sendDoc, s.IsManual "
                       "FROM INVOICES i INNER JOIN SERIES s ON s.SeriesID = i.SeriesID WHERE i.InvID = ?"),
        {invId}));
    if (!r.found())
        return std::nullopt;
    Receipt d;
    d.InvID = r.integer("InvID");
    d.InvNum = r.integer("InvNum");
    d.InvDate = r.dateTime("InvDate");
    d.CustID = r.integer("CustID");
    d.SeriesID = r.integer("SeriesID");
    d.InvIDS = r.optInteger("InvIDS");
    d.IsCancel = r.flag("IsCancel");
    d.SrSaleMv = r.integer("SrSaleMv");
    d.SSeries = r.integer("SSeries");
    d.InvSigned = r.flag("InvSigned");
    d.SrQtyMv = r.integer("SrQtyMv");
    d.SrValMv = r.integer("SrValMv");
    d.MyData_sendDoc = r.integer("MyData_sendDoc");
    d.IsManual = r.flag("IsManual");
    d.MyData_IsErp = r.optInteger("MyData_IsErp");
    d.MyData_invoiceUid = r.text("MyData_invoiceUid");
    d.MyData_invoiceMark = r.text("MyData_invoiceMark");
    d.MyData_authenticationCode = r.text("MyData_authenticationCode");
    return d;
}

// A NULL MyData_IsErp becomes -1 and so does not count as 0. The UID, the MARK and the
// authentication code must all be present as well.
bool TInvoicesDctrDM::sentThroughProvider(const Receipt& r) const
{
    return r.MyData_IsErp.value_or(-1) == 0 && !r.MyData_invoiceUid.isEmpty() && !r.MyData_invoiceMark.isEmpty()
           && !r.MyData_authenticationCode.isEmpty();
}

// Opens no transaction of its own, so callers wrap it in one. The ledger row is found by number,
// customer and date rather than by InvID, which is why the values must be those read before the
// delete.
void TInvoicesDctrDM::removeReceipt(const Receipt& r)
{
    if (r.SrValMv != 0)
        m_db.exec(QStringLiteral("DELETE FROM TAKINGS WHERE TakingsNum = ? AND CustID = ? AND TakingsDate = ? "
                                 "AND IsInvoice = 1"),
                  {r.InvNum, r.CustID, r.InvDate});
    DeleteUnsentMyDataDoc(m_db, r.InvID);
    TInvoiceRepository(m_db).Delete(r.InvID);
}

// Returns false when the receipt is missing, the user declines or myDATA already has it; the other
// refusals are raised. What follows depends on the number and the series: unissued receipts go at
// once, manual ones and those of series that move and send nothing skip the numbering check, and
// the rest must be the last number issued.
bool TInvoicesDctrDM::DeleteReceipt(int invId)
{
    const std::optional<Receipt> found = read(invId);
    if (!found || !ConfirmDelete())
        return false;
    const Receipt& r = *found;

    if (r.InvNum <= 0) {
        // Not issued: no number to give back, no ledger rows, no question of myDATA.
        Transaction tx(m_db);
        // Deleting the cancellation makes the receipt it cancelled valid again, in the same
        // transaction so that neither change can stand alone.
        if (r.cancellation() && r.InvIDS)
            m_db.exec(QStringLiteral("UPDATE INVOICES SET IsCancel = 0 WHERE InvID = ?"), {*r.InvIDS});
        TInvoiceRepository(m_db).Delete(r.InvID);
        tx.commit();
        return true;
    }

    // A transmitted receipt stays; so does a cancellation whose cancelled receipt's cancellation went through.
    const DbRow marks = FirstRow(m_db.exec(
        QStringLiteral("SELECT MyData_DHMark, MyData_DHCanceledMark FROM MyData_DocHeader WHERE MyData_DHInvID = ?"),
        {r.cancellation() && r.InvIDS ? *r.InvIDS : r.InvID}));
    const bool marked = !marks.text("MyData_DHMark").isEmpty();
    // For a cancellation the marks read are those of the receipt it cancels, so a MARK alone does
    // not block it; the cancellation MARK must exist too. Any other receipt is blocked by its MARK
    // alone.
    if (r.cancellation() ? marked && !marks.text("MyData_DHCanceledMark").isEmpty() : marked) {
        UserPrompt::current().inform(MyDataDone);
        return false;
    }
    // The cancellation has to be deleted first; that delete clears IsCancel and lets this one
    // through.
    if (r.IsCancel)
        throw Error(HasCancellation.arg(r.InvNum));

    // The commit is reached only when the work returns normally. A failure is raised again as one
    // Error carrying the original class name and text.
    const auto inTransaction = [&](const std::function<void()>& work) {
        try {
            Transaction tx(m_db);
            work();
            tx.commit();
        } catch (const std::exception& e) {
            throw Error(Failed.arg(errorClassName(e), errorText(e)));
        }
    };
    // Manual series skip the fiscal device and last-number checks, and their counter is left as it
    // is.
    if (r.IsManual) {
        inTransaction([&] { removeReceipt(r); });
    } else {
        if (r.InvSigned)
            throw Error(FiscalDevice.arg(r.InvNum));
        // A series that moves neither quantity nor value and does not send may lose a number from
        // the middle, so the counter is not touched.
        if (r.SrQtyMv == 0 && r.SrValMv == 0 && r.MyData_sendDoc == 0) {
            inTransaction([&] { removeReceipt(r); });
        } else {
            // Only the last number of the series, in the year of today, is given back.
            const int year = Clock::current().now().date().year();
            const int lastOfYear =
                m_db.scalar(QStringLiteral("SELECT MAX(InvNum) FROM INVOICES WHERE SeriesID = ? AND InvDate >= ? "
                                           "AND InvDate < ?"),
                            {r.SeriesID, QDateTime(QDate(year, 1, 1), QTime(0, 0)),
                             QDateTime(QDate(year + 1, 1, 1), QTime(0, 0))})
                    .toInt();
            // Series can share a counter: with SSeries 3, a receipt of series 7 is checked
            // against, and gives its number back to, the counter of series 3.
            const int numbering = r.SSeries > 0 ? r.SSeries : r.SeriesID;
            const int counter =
                m_db.scalar(QStringLiteral("SELECT SeriesNum FROM SERIES WHERE SeriesID = ?"), {numbering}).toInt();
            // Both tests are needed. Number 57 may be the highest of its own series while a series
            // sharing the counter has already taken 58; taking the counter back then would issue
            // 58 twice.
            if (r.InvNum != lastOfYear || r.InvNum != counter)
                throw Error(LaterNumbers.arg(r.InvNum));
            inTransaction([&] {
                if (r.cancellation() && r.InvIDS) {
                    m_db.exec(QStringLiteral("UPDATE INVOICES SET IsCancel = 0 WHERE InvID = ?"), {*r.InvIDS});
                    // Withdraws the cancellation from the header: state 3 returns to 0 and state 4
                    // without a MARK returns to 1. A header holding both marks is left alone,
                    // because that cancellation is complete.
                    m_db.exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHIsCancel = 0, "
                                             "MyData_DHresponseErrors = NULL WHERE MyData_DHInvID = ? "
                                             "AND (MyData_DHMark IS NULL OR MyData_DHCanceledMark IS NULL) "
                                             "AND MyData_DHIsCancel = 1"),
                              {*r.InvIDS});
                }
                // The counter goes back only while it still holds this number.
                m_db.exec(QStringLiteral("UPDATE SERIES SET SeriesNum = SeriesNum - 1 WHERE SeriesID = ? AND SeriesNum = ?"),
                          {numbering, counter});
                removeReceipt(r);
            });
        }
    }
    // Sent after the commit, so that windows reloading the takings read the final rows.
    if (r.SrValMv != 0)
        BroadcastFormMessage(Msg::WM_REFRESH_TAKINGS);
    return true;
}

bool TInvoicesDctrDM::MayCancel(int invId)
{
    const std::optional<Receipt> r = read(invId);
    if (!r)
        return true; // the editor says what is missing
    // Checked before the manual rule, so a receipt sent through a provider raises this error
    // whatever its series.
    if (sentThroughProvider(*r))
        throw Error(ProviderNoCancel);
    // A manual receipt without a MARK needs no cancellation, so the user is told and the editor
    // stays closed.
    if (r->IsManual && !m_dm.checkIfMarkExists(invId)) {
        UserPrompt::current().inform(ManualNoCancel);
        return false;
    }
    return true;
}

// The provider refusal comes first and is raised even for a series that does not send. A missing
// receipt, or one with nothing to send, returns silently without a question. The number and start
// date are checked only after the user agrees.
void TInvoicesDctrDM::RecalculateMyData(int invId, ProviderHandOff* provider)
{
    const std::optional<Receipt> r = read(invId);
    if (r && sentThroughProvider(*r))
        throw Error(ProviderNoChange);
    // A cancellation qualifies whatever its series' MyData_sendDoc says. The test of r here is
    // also what makes the later uses of r valid.
    const bool sends = r && (r->MyData_sendDoc == 1 || r->cancellation());
    if (!sends)
        return;
    if (UserPrompt::current().ask(RecalculateQuestion, PromptKind::Warning, {PromptButton::Ok, PromptButton::Cancel})
        != PromptButton::Ok)
        return;
    if (r->InvID <= 0)
        throw Error(NoDocument);
    if (r->InvNum <= 0)
        throw Error(NotPrinted);
    if (!m_dm.CheckMyDataInvDate(r->InvDate))
        throw Error(BeforeStart);
    TDocumentTransmission(m_db, m_dm, provider).ResubmitInvoice(invId);
}

// Both states are tested because the header's alone is not enough: a cancelled receipt without a
// header has a NULL header state, which would count as waiting, but its row state 99 leaves it
// out. Cancellations are left out the same way by 98.
TInvoicesDctrDM::Counts TInvoicesDctrDM::GetNotPrintedCount(int year)
{
    // Documents of series that send whose staging (and the row's state) is
    // still to send, a cancellation to send, or none yet.
    const QString waiting = QStringLiteral("(%1 IS NULL OR %1 IN (1, 3)) AND (%2 IS NULL OR %2 IN (1, 3))")
                                .arg(receipts::HeaderStateSql(), receipts::RowStateSql());
    // A NULL number counts as not issued. SUM over no rows is NULL, so COALESCE turns an empty
    // year into zeros.
    const DbRow r = FirstRow(m_db.exec(
        QStringLiteral("SELECT COALESCE(SUM(CASE WHEN i.InvNum > 0 THEN 1 ELSE 0 END), 0) AS invcount, "
                       "COALESCE(SUM(CASE WHEN COALESCE(i.InvNum, 0) = 0 THEN 1 ELSE 0 END), 0) AS notprintedcnt "
                       "FROM INVOICES i INNER JOIN SERIES s ON s.SeriesID = i.SeriesID "
                       "LEFT JOIN MyData_DocHeader h ON h.MyData_DHInvID = i.InvID "
                       "WHERE i.InvDate >= ? AND i.InvDate < ? AND s.MyData_sendDoc = 1 AND ")
            + waiting,
        {QDateTime(QDate(year, 1, 1), QTime(0, 0)), QDateTime(QDate(year + 1, 1, 1), QTime(0, 0))}));
    return Counts{r.integer("invcount"), r.integer("notprintedcnt")};
}

// Everything up to the label's first blank is replaced by the count: 5 with "0 receipts" and 2024
// gives "5 receipts το 2024". Pass the original label each time, since a label made here already
// ends in a year and would gain a second one.
QString TInvoicesDctrDM::CounterText(int count, const QString& label, int year)
{
    return QString::number(count) + QLatin1Char(' ') + label.section(QLatin1Char(' '), 1) + QStringLiteral(" το ")
           + QString::number(year);
}

} // namespace qv
