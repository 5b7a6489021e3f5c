/*
 * Runs the window that lists documents, with two counters above the grid, totals below it and a
 * menu of commands on the current row. An edition supplies the texts, columns and offered
 * commands; Doctors() is General() with parts replaced. refresh() and an accepted search both go
 * through reload(), which sets the filter, reads the list and then redoes the footer and the
 * counters. The menu commands work from the current row's document, read again from the database
 * by its key; checks and changes are left to m_data and TListTransmission, and documents open
 * through m_context.editor.
 */
#include "documents/ui/TfrInvoices.h"

#include "documents/TTranformDocsService.h"
#include "masterdata/ui/GridFooter.h"
#include "documents/ui/TransformDialogs.h"
#include "masterdata/ListExport.h"
#include "masterdata/ui/MasterListModel.h"
#include "masterdata/ui/ModalDialogs.h"
#include "shell/app/TDmMain.h"
#include "shell/core/Async.h"
#include "shell/core/Clock.h"
#include "shell/core/DataChangedBus.h"
#include "shell/core/UserPrompt.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QTableView>

namespace qv {

namespace {

// One runner for the whole process, made on first use. While it is empty, searchRecords() shows
// the dialog modally.
TfrInvoices::SearchRunner& searchRunner()
{
    static TfrInvoices::SearchRunner runner;
    return runner;
}


} // namespace

TInvoicesListEdition TInvoicesListEdition::General()
{
    TInvoicesListEdition e;
    // The rows come first, as the export fields and the columns shown at first are copied from
    // them below.
    e.rows = TDocumentsListEdition::General();
    ListWindowConfig& c = e.window;
    c.className = QStringLiteral("TfrInvoices");
    c.caption = QStringLiteral("Παραστατικά");
    c.gridName = QStringLiteral("dbgInvoices");
    c.layoutName = QStringLiteral("cdsInvoices_dbgInvoices");
    c.newRecord = {QStringLiteral("Νέα εγγραφή"), QStringLiteral("Καταχώρηση νέου παραστατικού")};
    c.newRecord.shortcut = QKeySequence(Qt::Key_Insert);
    c.edit = {QStringLiteral("Επεξεργασία"), QStringLiteral("Επεξεργασία επιλεγμένου παραστατικού")};
    c.copy.offered = false; // a command of the grid's menu
    c.search = {QStringLiteral("Αναζήτηση"), QStringLiteral("Αναζήτηση παραστατικού στη βάση δεδομένων")};
    c.search.shortcut = QKeySequence(Qt::CTRL | Qt::Key_F);
    c.remove = {QStringLiteral("Διαγραφή"), QStringLiteral("Διαγραφή παραστατικού")};
    c.refresh = {QStringLiteral("Λίστα τιμολογίων"), QStringLiteral("Ανανέωση λίστας παραστατικών")};
    c.refresh.shortcut = QKeySequence(Qt::Key_F5);
    c.toExcel = {QStringLiteral("Εξαγωγή σε Excel"), QStringLiteral("Εξαγωγή λίστας παραστατικών σε Excel")};
    c.toCsv.offered = false;
    c.messageId = Msg::WM_REFRESH_INVOICES;
    c.excelLayout.fields = e.rows.exportFields;
    c.xlsxNumberFormat = QStringLiteral("#,###,##0.00");
    // Fixed to the day the edition is built; refresh() works the date window out again from the
    // current day.
    c.initialFilter = DocumentsDateWindow(Today());
    // The date to the total; the MARK and the rest one click away in the titles' menu.
    c.shownAtFirst = e.rows.defaultColumns;
    return e;
}

TInvoicesListEdition TInvoicesListEdition::Doctors()
{
    // What is not replaced below stays as in General(), such as the Insert, Ctrl+F and F5
    // shortcuts.
    TInvoicesListEdition e = General();
    e.rows = TDocumentsListEdition::Doctors();
    ListWindowConfig& c = e.window;
    c.className = QStringLiteral("TfrInvoicesDctr");
    c.caption = QStringLiteral("Αποδείξεις");
    c.layoutName.clear(); // its own, by its class
    c.newRecord.hint = QStringLiteral("Καταχώρηση νέας απόδειξης");
    c.edit.hint = QStringLiteral("Επεξεργασία επιλεγμένης απόδειξης");
    c.search.hint = QStringLiteral("Αναζήτηση απόδειξης στη βάση δεδομένων");
    c.remove.hint = QStringLiteral("Διαγραφή απόδειξης");
    c.refresh.caption = QStringLiteral("Λίστα αποδείξεων");
    c.refresh.hint = QStringLiteral("Ανανέωση λίστας αποδείξεων");
    c.toExcel.hint = QStringLiteral("Εξαγωγή λίστας αποδείξεων σε Excel");
    // Copied again, since General() filled these from its own rows.
    c.excelLayout.fields = e.rows.exportFields;
    c.shownAtFirst = e.rows.defaultColumns;
    // offer() holds the grid's menu to the names in this list; General() leaves it empty, which
    // sets no such limit.
    e.gridCommands = {QStringLiteral("aCopyInv"), QStringLiteral("aTransInv"), QStringLiteral("aInsToMyData")};
    return e;
}

void TfrInvoices::setSearchRunner(SearchRunner runner) { searchRunner() = std::move(runner); }

// The base takes its parts of context and edition before they are moved into the members. m_data
// is built from m_context, because the parameter has been moved from by then, so m_context must be
// declared ahead of m_data.
TfrInvoices::TfrInvoices(TInvoicesContext context, TInvoicesListEdition edition, QWidget* parent)
    : TMasterListWindow(context.db, edition.rows.spec, edition.window, parent), m_context(std::move(context)),
      m_edition(std::move(edition)), m_data(m_context.db, m_context.dm)
{
    auto* counters = new QWidget(this);
    auto* row = new QHBoxLayout(counters);
    row->setContentsMargins(4, 2, 4, 2);
    m_notSent = new QLabel(NotSentCaption, counters);
    m_notSent->setObjectName(QStringLiteral("lbNoMyDataCnt"));
    m_notPrinted = new QLabel(NotPrintedCaption, counters);
    m_notPrinted->setObjectName(QStringLiteral("lbNotPrintedCnt"));
    // Each on a second line where the window is narrow (tiled beside another).
    for (QLabel* counter : {m_notSent, m_notPrinted}) {
        counter->setWordWrap(true);
        row->addWidget(counter, 1);
    }
    addAboveGrid(counters);
    m_footer = new TGridFooter(grid(), this);
    m_footer->setObjectName(QStringLiteral("dbgInvoicesFooter"));
    addBelowGrid(m_footer);

    grid()->setContextMenuPolicy(Qt::ActionsContextMenu);
    gridCommand("aCopyInv", QStringLiteral("Αντιγραφή παραστατικού"), &TfrInvoices::aCopyInv);
    gridCommand("aTransInv", QStringLiteral("Ακύρωση παραστατικού"), &TfrInvoices::aTransInv);
    gridCommand("aTrasnfTo", QStringLiteral("Μετασχηματίστηκε σε"), &TfrInvoices::aTrasnfTo);
    gridCommand("aCanceledFrom", QStringLiteral("Προήλθε από"), &TfrInvoices::aCanceledFrom);
    gridCommand("aInsToMyData", QStringLiteral("Επανυπολογισμός myDATA"), &TfrInvoices::aInsToMyData);
    gridCommand("aInsAcmdnTaxInv", QStringLiteral("Εισαγωγή Φόρου Διαμονής"), &TfrInvoices::aInsAcmdnTaxInv);
    gridCommand("aTransformTo", QStringLiteral("Μετασχηματισμός παραστατικού"), &TfrInvoices::aTransformTo);
    gridCommand("aResendToEpsilonParoxos", QStringLiteral("Επανυποβολή παραστατικού στον πάροχο"),
                &TfrInvoices::aResendToEpsilonParoxos);
    gridCommand("aGetParoxosResponseAfterError", QStringLiteral("Λήψη MARK,UID,QR από τον πάροχο"),
                &TfrInvoices::aGetParoxosResponseAfterError);
    // The caption keeps the established name of the mark; the hint says it in Greek.
    gridCommand("aAddTransFailure", QStringLiteral("Εισαγωγή Transmission Failure"), &TfrInvoices::aAddTransFailure)
        ->setToolTip(QStringLiteral("Σήμανση αδυναμίας διαβίβασης στο myDATA λόγω σφάλματος σύνδεσης"));
    gridCommand("aAddMissingInvPayment", QStringLiteral("Εισαγωγή Είσπραξης Παραστατικού"),
                &TfrInvoices::aAddMissingInvPayment);
    gridCommand("aAddMarkToVehicle", QStringLiteral("Συσχέτιση ψηφ.πελατ. με παραστατικό"), &TfrInvoices::aAddMarkToVehicle);
    // The setting is read once here, so a change to it shows in a window opened afterwards.
    offer("aInsAcmdnTaxInv", dbv::toBool(m_context.dm.Param(QStringLiteral("IsHotel"))));
    offer("aAddMarkToVehicle", false); // shown when the company uses the register

    showFooter();
}

QAction* TfrInvoices::gridCommand(const char* name, const QString& caption, void (TfrInvoices::*handler)())
{
    auto* action = new QAction(caption, this);
    // offer() looks the action up by this name among the window's children, so name and parent
    // must be set before it is called.
    action->setObjectName(QLatin1String(name));
    grid()->addAction(action);
    connect(action, &QAction::triggered, this, [this, handler] { RunReportingErrors([this, handler] { (this->*handler)(); }); });
    offer(name);
    return action;
}

// The name must belong to an action already made by gridCommand().
void TfrInvoices::offer(const char* name, bool shown)
{
    QAction* action = command(QLatin1String(name));
    // The edition outranks shown: the list in Doctors() lacks aInsAcmdnTaxInv, so there the
    // command stays hidden and disabled even when IsHotel is set.
    const bool offered = m_edition.gridCommands.isEmpty() || m_edition.gridCommands.contains(action->objectName());
    action->setEnabled(offered);
    action->setVisible(offered && shown);
}

QDateTime TfrInvoices::goodsMovementStart()
{
    // As the company stands at this read of the list (its counters, a
    // search): another workstation may have set the start since. Not read
    // at all for an edition that does not mind it.
    if (!m_edition.rows.mindsGoodsMovementStart)
        return {};
    return m_edition.rows.goodsMovementStart(m_context.dm.FreshMyDataRec().MyDataStartDateDiak);
}

QAction* TfrInvoices::command(const QString& name) const { return findChild<QAction*>(name); }

void TfrInvoices::reload(const SqlFilter& filter)
{
    list().setFilter(filter);
    // The base's version is needed: a plain refresh() would call this class's own, which calls
    // reload() again without end.
    TMasterListWindow::refresh();
    showFooter();
    // The counters are the year's, whatever the list shows: they follow every
    // read of it, so an issue or a failed transmission elsewhere (the
    // documents-changed message) shows in them at once.
    showCounters();
}

// Sets the date window for the current day, so the conditions of an earlier search are dropped.
void TfrInvoices::refresh() { reload(DocumentsDateWindow(Today())); }

void TfrInvoices::showEvent(QShowEvent* event)
{
    TMasterListWindow::showEvent(event);
    RunReportingErrors([this] {
        const TRegisterCorrelation& reg = m_context.registerCorrelation;
        // Asked again at each showing. Both callbacks must be present before enabled is called,
        // and its answer for this database then decides.
        offer("aAddMarkToVehicle", reg.enabled && reg.correlate && reg.enabled(m_context.db));
        showCounters();
    });
}

void TfrInvoices::showCounters()
{
    // Taken at each call, so a window left open moves to the new year at its next read.
    const int year = Today().year();
    const TDocumentCounters counts = ReadDocumentCounters(m_context.db, year, goodsMovementStart());
    auto show = [year](QLabel* label, int count, const QString& caption) {
        label->setText(DocumentCounterText(count, caption, year));
        label->setStyleSheet(count > 0 ? QStringLiteral("color: red;") : QString());
    };
    show(m_notSent, counts.notSent, NotSentCaption);
    show(m_notPrinted, counts.notPrinted, NotPrintedCaption);
}

void TfrInvoices::showFooter() { m_footer->showTotals(model(), list()); }

void TfrInvoices::searchRecords()
{
    TfrSearchInvoices dialog(m_context.db, this);
    // A runner, when set, stands in for the modal dialog: it is handed the dialog and its result
    // counts as acceptance.
    const bool accepted = searchRunner() ? searchRunner()(dialog) : RunModal(dialog) == QDialog::Accepted;
    if (!accepted)
        return;
    reload(DocumentSearchFilter(m_context.db, dialog.search(), goodsMovementStart()));
}

std::optional<TListedDocument> TfrInvoices::currentDocument()
{
    const std::optional<ListKey> key = list().currentKey();
    if (!key)
        return std::nullopt;
    // Read from the database and not from the grid, so a command sees what another workstation has
    // changed since the list was read.
    return ReadListedDocument(m_context.db, key->value(0).toInt());
}

// Does nothing when there is no current document. The document passed lives only during the call,
// so work must not keep a reference to it.
void TfrInvoices::onCurrent(const std::function<void(const TListedDocument&)>& work)
{
    if (const std::optional<TListedDocument> doc = currentDocument())
        work(*doc);
}

void TfrInvoices::openEditor(const TNewInvRequest& request) { showEditor(m_context.editor(request, this)); }

QDialog* TfrInvoices::createEditor(OpenMode mode, const ListKey& key)
{
    const int invId = key.value(0).toInt();
    // This test stands before the next one, which would turn -1 away with the other ids that are
    // not positive. A key that converts to 0 opens nothing.
    if (invId == -1)
        return m_context.editor(TNewInvRequest{tInvCmd::cmnewInvo, -1}, this);
    if (invId <= 0)
        return nullptr; // an empty list
    return m_context.editor(TNewInvRequest{mode == OpenMode::Copy ? tInvCmd::cmcopyInvo : tInvCmd::cmeditInvo, invId},
                            this);
}

void TfrInvoices::aCopyInv()
{
    onCurrent([this](const TListedDocument& doc) { openEditor({tInvCmd::cmcopyInvo, doc.InvID}); });
}

void TfrInvoices::aTransInv()
{
    onCurrent([this](const TListedDocument& doc) {
        // Nothing is cancelled here: once the check passes, the editor opens with the cancel
        // command for this document.
        if (m_data.CheckCancel(doc, Today()))
            openEditor({tInvCmd::cmcancelInvo, doc.InvID});
    });
}

// TransformedTo() gives 0 when nothing was made from the document; another value is taken as the
// id to open for editing.
void TfrInvoices::aTrasnfTo()
{
    onCurrent([this](const TListedDocument& doc) {
        // Nothing made from it: an editor opened on no document would show
        // an empty one after the box.
        if (const int made = m_data.TransformedTo(doc))
            openEditor({tInvCmd::cmeditInvo, made});
        else
            UserPrompt::current().inform(NothingMadeFrom.arg(doc.InvCode));
    });
}

void TfrInvoices::aCanceledFrom()
{
    onCurrent([this](const TListedDocument& doc) {
        // A document made from one (it names it) opens it; one made from
        // several notes lists them; one whose source is gone, or that came
        // from none, says so.
        const QList<int> sources = m_data.CameFrom(doc);
        // TransferMode 1 with InvIDS set and one source opens that source at once; TransferMode 1
        // with three sources, or with one but no InvIDS, shows the list. With another TransferMode
        // the first source is opened, however many there are.
        if (sources.isEmpty()) {
            UserPrompt::current().inform(NoSource.arg(doc.InvCode));
        } else if (doc.TransferMode == 1 && !(doc.InvIDS && sources.size() == 1)) {
            TfrTransferredFrom list(m_context.db, doc.InvID,
                                    [this](QWidget*, int invId) { openEditor({tInvCmd::cmeditInvo, invId}); }, this);
            RunModal(list);
        } else {
            openEditor({tInvCmd::cmeditInvo, sources.front()});
        }
    });
}

void TfrInvoices::aInsAcmdnTaxInv()
{
    onCurrent([this](const TListedDocument& doc) {
        // No result of the check is tested here, so a refusal has to come as an exception to keep
        // the editor from opening.
        m_data.CheckAcmdnTax(doc);
        // The values fill cmd, invId, trfSeries and fromInv in order: a new document, no target
        // series, and the current one as the source.
        openEditor({tInvCmd::cmnewAcmdnTaxInvo, -1, -1, doc.InvID});
    });
}

void TfrInvoices::aTransformTo()
{
    onCurrent([this](const TListedDocument& doc) {
        if (!m_data.CheckTransform(doc))
            return;
        TfrPrepareTrfInvo prepare(m_context.db, doc.SeriesID, doc.InvCode, doc.SeriesCode, this);
        // A dialog that is not accepted gives -1; the test below for a positive value also covers
        // an accepted one that yields no series.
        const int target = RunModal(prepare) == QDialog::Accepted ? prepare.TrfSeries() : -1;
        if (target > 0)
            openEditor({tInvCmd::cmtransToInvo, doc.InvID, target});
    });
}

void TfrInvoices::deleteCurrent()
{
    onCurrent([this](const TListedDocument& doc) { m_data.DeleteInvoice(doc, Today()); });
}

void TfrInvoices::aAddMissingInvPayment()
{
    onCurrent([this](const TListedDocument& doc) { UserPrompt::current().inform(m_data.AddMissingInvPayment(doc)); });
}

void TfrInvoices::aInsToMyData()
{
    TListTransmission transmission(m_context.db, m_context.dm, m_context.provider);
    // Unlike the commands that go through onCurrent(), this one also runs with no current row:
    // RecalcMyData() then gets an empty optional.
    if (transmission.RecalcMyData(currentDocument()))
        refresh();
}

void TfrInvoices::aGetParoxosResponseAfterError()
{
    onCurrent([this](const TListedDocument& doc) {
        if (TListTransmission(m_context.db, m_context.dm, m_context.provider).FetchFromProvider(doc))
            refresh();
    });
}

void TfrInvoices::aResendToEpsilonParoxos()
{
    onCurrent([this](const TListedDocument& doc) {
        TListTransmission(m_context.db, m_context.dm, m_context.provider).ResendRejected(doc);
    });
}

void TfrInvoices::aAddMarkToVehicle()
{
    if (!m_context.registerCorrelation.correlate)
        return;
    onCurrent([this](const TListedDocument& doc) {
        m_context.registerCorrelation.correlate(this, m_context.db, doc.InvID);
    });
}

void TfrInvoices::aAddTransFailure()
{
    onCurrent([this](const TListedDocument& doc) {
        TfrAddTransFailureToDB mark(m_context.db, doc.InvID, doc.InvCode, doc.CustName, m_context.adminCode, this);
        RunModal(mark);
        // The dialog's inserted() decides, not the way it was closed, so the list is read again
        // just when a mark is reported as stored.
        if (mark.inserted())
            refresh();
    });
}

} // namespace qv
