/*
 * Turns delivery notes of one customer into an invoice, and holds the dialog that updates the
 * goods-movement series. A search dialog yields a TDaSearch, which becomes the list's filter; the
 * ids of the selected rows go into the TTranformDocsService singleton, the preparation dialog adds
 * series, date and price choice, and its callback opens the invoice editor. The service is shared
 * state, filled just before the editor opens and cleared afterwards. Click handlers refuse by
 * throwing, so their signal connections run them through RunReportingErrors.
 */
#include "documents/ui/DaToInvoiceWindows.h"

#include "documents/TTranformDocsService.h"
#include "documents/ui/EditorDialogs.h"
#include "masterdata/ui/GridFooter.h"
#include "documents/ui/TransformDialogs.h"
#include "masterdata/ListExport.h"
#include "masterdata/ui/MasterListModel.h"
#include "masterdata/ui/ModalDialogs.h"
#include "shell/app/DocumentKinds.h"
#include "shell/app/TDmMain.h"
#include "shell/core/Async.h"
#include "shell/core/Clock.h"
#include "shell/core/DataChangedBus.h"
#include "shell/core/UserPrompt.h"
#include "shell/ui/DateEdit.h"
#include "shell/ui/FilledBox.h"
#include "shell/ui/HeaderLayout.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace qv {

namespace {

TDateEdit* dateEdit(QWidget* parent, const char* name)
{
    auto* edit = new TDateEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

// One runner shared by all windows of the process. It is empty until setSearchRunner is called;
// once set, searchRecords calls it with the dialog instead of showing the dialog modally. The
// function-local static is created on first use, so it does not depend on start-up order.
TfrDaToInvoice::SearchRunner& deliveryNoteSearchRunner()
{
    static TfrDaToInvoice::SearchRunner runner;
    return runner;
}

ListWindowConfig daToInvoiceConfig()
{
    ListWindowConfig c;
    c.className = QStringLiteral("TfrDaToInvoice");
    c.caption = QStringLiteral("Μετασχηματισμός Δελτίων Αποστολής  σε Τιμολόγια");
    c.gridName = QStringLiteral("dbgDaToInvoice");
    c.newRecord.offered = false;
    c.edit = {QStringLiteral("Προβολή")};
    c.copy.offered = false;
    c.search = {QStringLiteral("Αναζήτηση")};
    c.search.shortcut = QKeySequence(Qt::CTRL | Qt::Key_F);
    c.refresh = {QStringLiteral("Λίστα τιμολογίων")};
    c.refresh.shortcut = QKeySequence(Qt::Key_F5);
    c.toExcel.offered = false;
    c.toCsv.offered = false;
    c.messageId = Msg::WM_REFRESH_INVOICES;
    c.multiSelect = true;
    // The same filter that m_filter starts with, so the first load and a refresh before any search
    // agree.
    c.initialFilter = NoDeliveryNotes();
    return c;
}

} // namespace

// ---- the search -------------------------------------------------------------------------

TfrSearchDaToInv::TfrSearchDaToInv(Database& db, QWidget* parent) : TfrBaseSearchForm(parent), m_db(db)
{
    setObjectName(QStringLiteral("frSearchDaToInv"));
    setWindowTitle(QStringLiteral("Αναζήτηση παραστατικού"));
    m_customer = new QLineEdit(this);
    m_customer->setObjectName(QStringLiteral("eCustomer"));
    auto* find = new QPushButton(QStringLiteral("..."), this);
    find->setObjectName(QStringLiteral("btnSearchCust"));
    // btnSearchCustClick refuses by throwing, and Qt does not support exceptions that leave a
    // slot, so the error is caught and reported here.
    connect(find, &QPushButton::clicked, this, [this] { RunReportingErrors([this] { btnSearchCustClick(); }); });
    m_from = dateEdit(this, "dpDateFrom");
    m_to = dateEdit(this, "dpDateTo");
    // Only the end date is preset. The start is left to the user, and accept() refuses while it is
    // empty.
    m_to->setDay(Today());
    // The two radio buttons exclude each other without a button group because they share this
    // dialog as parent. Moving one into another container would let both be checked.
    m_wholesale = new QRadioButton(QStringLiteral("Δελτίο Αποστολής"), this);
    m_wholesale->setChecked(true);
    m_retail = new QRadioButton(QStringLiteral("Δελτίο Αποστολής (Για Λιανική)"), this);
    m_branches = new QComboBox(this);
    m_branches->setObjectName(QStringLiteral("cbCustBranch"));

    auto* customerRow = new QHBoxLayout();
    customerRow->addWidget(m_customer, 1);
    customerRow->addWidget(find);
    auto* kinds = new QHBoxLayout();
    kinds->addWidget(m_wholesale);
    kinds->addWidget(m_retail);
    auto* form = new QFormLayout();
    form->addRow(QStringLiteral("Επωνυμία ή Α.Φ.Μ.:"), customerRow);
    form->addRow(QStringLiteral("Από:"), m_from);
    form->addRow(QStringLiteral("Έως:"), m_to);
    form->addRow(QString(), kinds);
    form->addRow(QStringLiteral("Υποκατάστημα:"), m_branches);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Αναζήτηση"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("btnOK"));
    buttons->addButton(QStringLiteral("Άκυρο"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrSearchDaToInv::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    m_customer->setFocus();
}

void TfrSearchDaToInv::btnSearchCustClick()
{
    const QString text = m_customer->text();
    if (text.trimmed().isEmpty()) {
        m_customer->setFocus();
        throw Error(DeliveryNotesTexts::EnterCustomer);
    }
    // A chosen customer is shown as "name (address)", so a bracket after the first character marks
    // one. "ΑΒΓ (Αθήνα)" has it at index 4, and the click clears the customer and the branches.
    // "(ΑΒΓ" has it only at index 0, which the search from 1 skips, so it is looked up as typed
    // text. Typed text with a later bracket is cleared as well.
    if (text.indexOf(QLatin1Char('('), 1) > 0) { // a chosen customer: start again
        m_customer->clear();
        m_custId = 0;
        m_branches->clear();
        return;
    }
    TfrSearchInvCust search(m_db, this);
    search.setSrchCustVat(QLatin1Char('*') + text + QLatin1Char('*'));
    if (search.run() != TfrSearchInvCust::Chosen) {
        UserPrompt::current().inform(DeliveryNotesTexts::CustomerNotFound);
        m_customer->clear();
        return;
    }
    m_custId = search.xSrchCustId();
    FillBox(m_customer, search.xSrchCreditCustName()); // from its start, whole in its tip
    m_branches->clear();
    for (const auto& [id, title] : ActiveCustomerBranches(m_db, m_custId))
        m_branches->addItem(title, id);
    // Adding the first item to an empty combo box makes it current. Undoing that keeps the branch
    // optional: accept() passes -1 unless the user picks one.
    m_branches->setCurrentIndex(-1);
}

void TfrSearchDaToInv::accept()
{
    // A refusal leaves this lambda before the base accept(), so the dialog stays open and m_result
    // keeps its former value. The result is filled only after the customer and both dates have
    // passed.
    RunReportingErrors([this] {
        if (m_custId <= 0)
            throw Error(DeliveryNotesTexts::ChooseCustomer);
        if (m_from->isEmpty())
            throw Error(DeliveryNotesTexts::ChooseFrom);
        if (m_to->isEmpty())
            throw Error(DeliveryNotesTexts::ChooseTo);
        m_result.custId = m_custId;
        m_result.custBranchId = m_branches->currentIndex() >= 0 ? m_branches->currentData().toInt() : -1;
        m_result.dateFrom = m_from->day();
        // The result carries the day after the one entered: 31 March becomes 1 April. Code that
        // shows or compares dateTo must allow for this.
        m_result.dateTo = m_to->day().addDays(1);
        m_result.saleMv = m_retail->isChecked() ? SaleKind::RetailDeliveryNote : SaleKind::DeliveryNote;
        TfrBaseSearchForm::accept();
    });
}

// ---- the preparation ----------------------------------------------------------------------

TfrPrepareTrfDaToInvo::TfrPrepareTrfDaToInvo(Database& db, int seriesId, const QString& seriesCode, Run run,
                                             QWidget* parent)
    : TfrBaseSearchForm(parent), m_run(std::move(run))
{
    // Read before any widget is made: when the series has no target the error leaves the
    // constructor, and the caller gets no dialog instead of one with an empty box.
    const QList<TTransformTarget> targets = TransformTargets(db, seriesId, seriesCode);
    setObjectName(QStringLiteral("frPrepareTrfDaToInvo"));
    setWindowTitle(QStringLiteral("Μετασχηματισμός παραστατικών"));
    m_targets = new QComboBox(this);
    m_targets->setObjectName(QStringLiteral("cbSeries"));
    for (const TTransformTarget& target : targets)
        m_targets->addItem(target.DropDownList, target.SeriesTrfTo);
    // No target is preselected, so the user has to choose the series; btnExecuteClick only informs
    // and stops while the index is -1.
    m_targets->setCurrentIndex(-1);
    m_date = dateEdit(this, "dpNewDocDate");
    m_date->setDay(Today());
    m_keepPrices = new QCheckBox(QStringLiteral("Διατήρηση τιμών:"), this);
    m_keepPrices->setObjectName(QStringLiteral("cbKeepPrices"));
    m_execute = new QPushButton(QStringLiteral("Εκτέλεση"), this);
    m_execute->setObjectName(QStringLiteral("btnExecute"));
    connect(m_execute, &QPushButton::clicked, this, [this] { RunReportingErrors([this] { btnExecuteClick(); }); });
    auto* close = new QPushButton(QStringLiteral("Κλείσιμο"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* form = new QFormLayout();
    form->addRow(QStringLiteral("Σειρά:"), m_targets);
    form->addRow(QStringLiteral("Ημερομηνία:"), m_date);
    form->addRow(QString(), m_keepPrices);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(m_execute);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

void TfrPrepareTrfDaToInvo::btnExecuteClick()
{
    if (m_targets->currentIndex() < 0) {
        UserPrompt::current().inform(TfrPrepareTrfInvo::NoChoice);
        return;
    }
    // The choices are put into the shared service before m_run opens the editor and are cleared as
    // soon as it returns or throws. Whatever m_run starts must therefore have finished with them
    // by the time it returns.
    TTranformDocsService& service = TTranformDocsService::GetInstance();
    const int series = m_targets->currentData().toInt();
    service.SetNewDocSeries(series);
    service.SetNewDocDate(m_date->day());
    service.SetNewDocKeepPrices(m_keepPrices->isChecked());
    // One dialog executes once. The button is not enabled again, even after a failure, because
    // ClearFields has then emptied the service; a new attempt starts from the list window.
    m_execute->setEnabled(false);
    try {
        m_run(series);
    } catch (...) {
        // Cleared before the error travels on to RunReportingErrors, so no choices of a failed run
        // remain while the message is shown.
        service.ClearFields();
        throw;
    }
    service.ClearFields();
}

// ---- the window -------------------------------------------------------------------------------

void TfrDaToInvoice::setSearchRunner(SearchRunner runner) { deliveryNoteSearchRunner() = std::move(runner); }

// The base class is initialised first and reads context.db; only then is context moved into
// m_context. Code after that point must use m_context, as the parameter has been moved from.
TfrDaToInvoice::TfrDaToInvoice(TInvoicesContext context, QWidget* parent)
    : TMasterListWindow(context.db, DeliveryNotesListSpec(), daToInvoiceConfig(), parent),
      m_context(std::move(context)), m_filter(NoDeliveryNotes())
{
    // Fetches the service when the window opens; the destructor frees the instance. The service's
    // life is thus tied to this window, and references to it must not be kept beyond it.
    TTranformDocsService::GetInstance();
    grid()->setSelectionMode(QAbstractItemView::MultiSelection); // a click on a row selects it
    m_footer = new TGridFooter(grid(), this);
    m_footer->setObjectName(QStringLiteral("dbgDaToInvoiceFooter"));
    addBelowGrid(m_footer);
    grid()->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Makes a context-menu action for a member function. The handler is captured by value because
    // the connection outlives this constructor, and it runs under RunReportingErrors since
    // aTransformDaTo throws when nothing is selected.
    auto add = [this](const char* name, const QString& caption, void (TfrDaToInvoice::*handler)()) {
        auto* action = new QAction(caption, this);
        action->setObjectName(QLatin1String(name));
        grid()->addAction(action);
        connect(action, &QAction::triggered, this, [this, handler] { RunReportingErrors([this, handler] { (this->*handler)(); }); });
    };
    add("aSelectAll", QStringLiteral("Επιλογή Όλων"), &TfrDaToInvoice::selectAll);
    add("aUnselectAll", QStringLiteral("Αποεπιλογή Όλων"), &TfrDaToInvoice::unselectAll);
    add("aTransformDaTo", QStringLiteral("Μετασχηματισμός παραστατικών"), &TfrDaToInvoice::aTransformDaTo);
}

TfrDaToInvoice::~TfrDaToInvoice() { TTranformDocsService::FreeInstance(); }

void TfrDaToInvoice::refresh()
{
    // The last search's filter is set again on each refresh, so a reload shows the same search and
    // not the initial list.
    list().setFilter(m_filter);
    TMasterListWindow::refresh();
    grid()->clearSelection(); // the notes are chosen by the user alone
    showFooter();
}

void TfrDaToInvoice::showFooter()
{
    m_footer->clear();
    if (list().rowCount() == 0)
        return;
    // The label goes in first, so if column 0 is itself a totalled field its sum replaces the
    // label. Columns whose field is not among the list's totals stay blank.
    m_footer->setText(0, QStringLiteral("Συν."));
    for (int column = 0; column < model().columnCount(); ++column) {
        const QString field = model().fieldOf(column);
        if (list().spec().totals.contains(field))
            m_footer->setText(column, list().totalText(field) + QStringLiteral(" €"));
    }
}

void TfrDaToInvoice::searchRecords()
{
    // The selection is dropped before the dialog opens, so it is gone even when the search is
    // cancelled, while the listed rows stay.
    grid()->clearSelection();
    TfrSearchDaToInv dialog(m_context.db, this);
    const bool accepted =
        deliveryNoteSearchRunner() ? deliveryNoteSearchRunner()(dialog) : RunModal(dialog) == QDialog::Accepted;
    if (accepted)
        SetSearchInvoice(dialog.chosen());
}

void TfrDaToInvoice::SetSearchInvoice(const TDaSearch& search)
{
    // The goods-movement start as it stands: another workstation may have set it.
    const QDateTime diakStart = m_context.dm.FreshMyDataRec().MyDataStartDateDiak;
    // The filter must be stored before refresh(), which reads it, and the notice comes after,
    // because it depends on the row count of the new list. The same diakStart serves both the
    // filter and the left-out check, so the two cannot disagree about the start date.
    m_filter = DeliveryNotesFilter(search, diakStart);
    refresh();
    // Nothing found, or a note of the search left out: the user is told which and why.
    const QString notice =
        DeliveryNotesSearchNotice(list().rowCount() > 0, DeliveryNotesLeftOut(m_context.db, search, diakStart));
    if (!notice.isEmpty())
        UserPrompt::current().inform(notice);
}

void TfrDaToInvoice::selectAll() { grid()->selectAll(); }

void TfrDaToInvoice::unselectAll() { grid()->clearSelection(); }

QDialog* TfrDaToInvoice::createEditor(OpenMode, const ListKey& key)
{
    // The key's first value is the document id. The open mode is ignored: a positive id always
    // asks the editor for cmeditInvo, and any other id yields no dialog.
    const int invId = key.value(0).toInt();
    return invId > 0 ? m_context.editor(TNewInvRequest{tInvCmd::cmeditInvo, invId}, this) : nullptr;
}

void TfrDaToInvoice::aTransformDaTo()
{
    const QModelIndexList rows = grid()->selectionModel()->selectedRows();
    if (rows.isEmpty())
        throw Error(DeliveryNotesTexts::NoneSelected);
    TTranformDocsService& service = TTranformDocsService::GetInstance();
    // Starts from an empty service, so ids left from earlier do not join this invoice.
    service.ClearFields();
    // The chosen ids leave with the transformation, whatever becomes of it.
    struct Clear {
        TfrDaToInvoice* window;
        ~Clear()
        {
            TTranformDocsService::GetInstance().ClearFields();
            window->grid()->clearSelection();
            // A destructor must not let an exception out, least of all while another is already
            // unwinding, so an error from the reload is reported here.
            RunReportingErrors([this] { window->refresh(); });
        }
    } clear{this};
    // The ids are copied into the service before the dialog opens, so the transformation does not
    // depend on the grid's selection afterwards.
    for (const QModelIndex& row : rows)
        service.AddIdToList(list().value(row.row(), QStringLiteral("InvID")).toInt());
    // The targets offered depend on the series of a single row: the list's current one, or the
    // first selected one when none is current.
    const int current = list().currentRow() >= 0 ? list().currentRow() : rows.first().row();
    // Declared after the clean-up object, so the dialog is destroyed before the list is reloaded.
    // If its constructor throws for want of a target, the clean-up still runs.
    TfrPrepareTrfDaToInvo prepare(
        m_context.db, list().value(current, QStringLiteral("SeriesID")).toInt(),
        list().value(current, QStringLiteral("SeriesCode")).toString(),
        [this](int series) { showEditor(m_context.editor(TNewInvRequest{tInvCmd::cmtransDaToInvo, -1, series}, this)); },
        this);
    RunModal(prepare);
}

// ---- the goods-movement series ---------------------------------------------------------------

TfrSetSeriesDeliveryNote::TfrSetSeriesDeliveryNote(Database& db, TDmMain& dm, QWidget* parent)
    : TfrBaseSearchForm(parent), m_series(db, dm)
{
    setObjectName(QStringLiteral("frSetSeriesDeliveryNote"));
    setWindowTitle(QStringLiteral("Ενημέρωση Στοιχείων Διακίνησης"));
    auto* note = new QLabel(QStringLiteral("Πιέστε το κουμπί για να γίνει ενημέρωση των σειρών\n"
                                           "για τη ψηφιακή διακίνηση αγαθών του MyData.\n"
                                           "ΠΡΟΣΟΧΗ!!! Η ΕΡΓΑΣΙΑ ΠΡΕΠΕΙ ΝΑ ΕΚΤΕΛΕΣΤΕΙ ΜΟΝΟ\nΜΙΑ ΦΟΡΑ."),
                            this);
    m_update = new QPushButton(QStringLiteral("Ενημέρωση Σειρών"), this);
    m_update->setObjectName(QStringLiteral("btnUpdate"));
    connect(m_update, &QPushButton::clicked, this, [this] { RunReportingErrors([this] { btnUpdateClick(); }); });
    auto* close = new QPushButton(QStringLiteral("Κλείσιμο"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(m_update);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(buttons);
    showButton();
}

void TfrSetSeriesDeliveryNote::showButton()
{
    // Asks the series themselves and not a flag of this dialog, so the button follows an update
    // made elsewhere.
    const bool made = m_series.SeriesUpdated();
    m_update->setEnabled(!made);
    m_update->setVisible(!made);
}

void TfrSetSeriesDeliveryNote::changeEvent(QEvent* event)
{
    TfrBaseSearchForm::changeEvent(event);
    // The event comes both when the window gains and when it loses activation; the check runs only
    // on gaining it. Returning to the window thus re-reads the state. Errors are reported here
    // because exceptions must not leave a Qt event handler.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        RunReportingErrors([this] { showButton(); });
}

void TfrSetSeriesDeliveryNote::btnUpdateClick()
{
    // The button may be out of date if the update was made since the window was last activated.
    // Asking again just before the work keeps it from running a second time; the click then ends
    // without a message.
    if (m_series.SeriesUpdated())
        return;
    const TDeliverySeriesUpdate done = m_series.UpdateSeries(Today());
    // Reached only when UpdateSeries did not throw, so after a failure the button stays and the
    // user can try again.
    m_update->setEnabled(false);
    m_update->setVisible(false);
    UserPrompt::current().inform(done.text());
}

} // namespace qv
