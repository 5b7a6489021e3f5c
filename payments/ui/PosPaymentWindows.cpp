/*
 * Shows the card-payment receipts in a list with a totals footer, and the dialog that searches
 * them. load() puts a filter on the list, reads it and renews the totals, and m_current remembers
 * that filter so a delete can show the same selection again. The list starts on the current week,
 * a search narrows it by the dialog's choices, and a refresh drops the filter altogether. New and
 * edit do not use an editor of the list's own but call the opener passed to the constructor.
 */
#include "payments/ui/PosPaymentWindows.h"

#include "masterdata/ui/GridFooter.h"
#include "masterdata/ui/MasterListModel.h"
#include "shell/core/Clock.h"
#include "shell/core/DataChangedBus.h"
#include "shell/core/StandardQuestions.h"
#include "shell/core/UserPrompt.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"

#include <QComboBox>
#include <QFormLayout>
#include <QVBoxLayout>

namespace qv {

namespace {

// One runner shared by all the list windows, created on first use. While it is empty,
// searchRecords() shows the dialog itself.
TfrPOSPayments::SearchRunner& searchRunner()
{
    static TfrPOSPayments::SearchRunner runner;
    return runner;
}

// withWindow tells whether an opener was given and reaches only the new and edit commands; search,
// delete, refresh and export do not depend on it.
ListWindowConfig paymentsConfig(bool withWindow)
{
    ListWindowConfig c;
    c.className = QStringLiteral("TfrPOSPayments");
    c.caption = QStringLiteral("Εισπράξεις μέσω POS");
    c.gridName = QStringLiteral("dbgPOSPayments");
    c.newRecord = ListCommand(QStringLiteral("Νέα εγγραφή"), QStringLiteral("Νέα είσπραξη μέσω POS"), withWindow);
    c.newRecord.shortcut = QKeySequence(Qt::Key_Insert);
    c.edit = ListCommand(QStringLiteral("Επεξεργασία"), QStringLiteral("Επεξεργασία επιλεγμένης είσπραξης"), withWindow);
    c.copy.offered = false;
    c.search = ListCommand(QStringLiteral("Αναζήτηση"), QStringLiteral("Αναζήτηση είσπραξης μέσω POS"));
    c.search.shortcut = QKeySequence(Qt::CTRL | Qt::Key_F);
    c.remove = ListCommand(QStringLiteral("Διαγραφή"), QStringLiteral("Διαγραφή είσπραξης μέσω POS"));
    c.refresh = ListCommand(QStringLiteral("Λίστα εισπράξεων"), QStringLiteral("Ανανέωση λίστας εισπράξεων"));
    c.refresh.shortcut = QKeySequence(Qt::Key_F5);
    c.toExcel = ListCommand(QStringLiteral("Εξαγωγή σε Excel"), QStringLiteral("Εξαγωγή λίστας εισπράξεων σε Excel"));
    c.xlsxNumberFormat = QStringLiteral("#,###,##0.00");
    c.toCsv.offered = false;
    c.messageId = Msg::WM_REFRESH_POSPAYMENTS;
    c.emptyKey = ListKey{-1};
    // The week is worked out once, from the clock's date when the window is built, and does not
    // move on while the window stays open.
    c.initialFilter = PosPaymentsOfWeek(Clock::current().now().date());
    return c;
}

} // namespace

// ---- the search ----

TfrPOSPaymentSearch::TfrPOSPaymentSearch(Database& db, QWidget* parent)
    : purchases::TfrCreditSearch(db, parent), m_series(new QComboBox(this))
{
    m_series->setObjectName(QStringLiteral("cbPOSSeries"));
    for (const LookupItem& item : ActivePosSeries(db))
        m_series->addItem(item.text, item.key);
    // Filling an empty combo box makes its first entry current, which would silently limit the
    // search to that series.
    m_series->setCurrentIndex(-1); // none chosen
    auto* row = new QFormLayout;
    row->addRow(QStringLiteral("Τύπος:"), m_series);
    // The cast needs the base dialog to have a vertical box layout. Inserting at count() - 1 puts
    // the row before the last item: with three items the row becomes the third and the old last
    // one the fourth.
    auto* box = static_cast<QVBoxLayout*>(layout());
    box->insertLayout(box->count() - 1, row);
}

TPosPaymentSearch TfrPOSPaymentSearch::search() const
{
    TPosPaymentSearch s;
    s.period = period();
    s.custId = xSCreditCustID;
    // With nothing chosen seriesId keeps its default, so the series is set only for a real choice.
    if (m_series->currentIndex() >= 0)
        s.seriesId = m_series->currentData().toInt();
    return s;
}

// ---- the list ----

void TfrPOSPayments::setSearchRunner(SearchRunner runner) { searchRunner() = std::move(runner); }

TfrPOSPayments::TfrPOSPayments(Database& db, PosPaymentWindowOpener opener, QWidget* parent)
    : TMasterListWindow(db, PosPaymentsListSpec(), paymentsConfig(bool(opener)), parent), m_db(db),
      m_opener(std::move(opener)), m_current(config().initialFilter)
{
    // The base constructor ran before the footer existed, so the totals are shown here by hand for
    // the first time. bool(opener) above is likewise read before the opener is moved, because the
    // base is initialised before the members.
    m_footer = new TGridFooter(grid(), this);
    m_footer->setObjectName(QStringLiteral("dbgPOSPaymentsFooter"));
    addBelowGrid(m_footer);
    move(40, 40);
    m_footer->showTotals(model(), list());
}

void TfrPOSPayments::load(const SqlFilter& filter)
{
    m_current = filter;
    list().setFilter(filter);
    // The call names the base class on purpose: the override below calls load(), so a plain
    // refresh() here would recurse without end.
    TMasterListWindow::refresh(); // the default order again
    m_footer->showTotals(model(), list());
}

void TfrPOSPayments::refresh()
{
    // Back on the first receipt of the customer that was current.
    const int row = list().currentRow();
    // The customer is read before load() replaces the rows. It stays empty when no valid row is
    // current, and then no row is looked for.
    const QString customer =
        row >= 0 && row < list().rowCount() ? list().value(row, PosPaymentsField::CustName).toString() : QString();
    load({});
    if (customer.isEmpty())
        return;
    const QString name = list().spec().column(PosPaymentsField::CustName)->sqlExpression();
    // Picks the customer's latest receipt and, among receipts of the same date, the one with the
    // lowest id. With ids 7 and 9 on the latest day it finds 7. The name is a bound parameter;
    // only the column expression is put into the text.
    const QVariant id = m_db.scalar(QStringLiteral("SELECT POSPmntID FROM V_CUST_POSPAYMENTS WHERE %1 = ? "
                                                   "ORDER BY POSPmntDate DESC, POSPmntID")
                                            .arg(name)
                                        + m_db.dialect().limit(1),
                                    {customer});
    // A receipt that is found by the query but not in the list gives row 0, the first one.
    if (!id.isNull())
        selectRow(list().indexOf({id.toInt()}).value_or(0));
}

void TfrPOSPayments::searchRecords()
{
    TfrPOSPaymentSearch dialog(m_db, this);
    // An installed runner takes the place of exec() and its answer counts as the acceptance. The
    // dialog's choices are read only after a yes.
    const bool accepted = searchRunner() ? searchRunner()(dialog) : dialog.exec() == QDialog::Accepted;
    if (accepted)
        load(PosPaymentSearchFilter(dialog.search()));
}

void TfrPOSPayments::deleteCurrent()
{
    const int row = list().currentRow();
    if (row < 0 || row >= list().rowCount() || !ConfirmDelete())
        return;
    try {
        DeletePOSPaymentWithValidation(m_db, list().value(row, PosPaymentsField::Id).toInt());
        // Uses the remembered filter, so the week or search on screen stays as it was; refresh()
        // would widen the list to every receipt. The totals are a separate step and must follow.
        applyFilter(m_current);
        m_footer->showTotals(model(), list());
    } catch (const std::exception& e) {
        // A refusal or a failure of the delete leaves the list as it was.
        UserPrompt::current().inform(errorText(e));
    }
}

// The opener shows its own modal window, so there is no dialog to hand back and the result is
// null. An empty key becomes -1, a new receipt, while key 15 opens receipt 15.
QDialog* TfrPOSPayments::createEditor(OpenMode, const ListKey& key)
{
    if (m_opener)
        m_opener(this, key.isEmpty() ? -1 : key.first().toInt());
    return nullptr;
}

} // namespace qv
