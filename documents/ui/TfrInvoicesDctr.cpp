#include "documents/ui/TfrInvoicesDctr.h"

#include "documents/editor/ReceiptsList.h"
#include "documents/ui/DocumentsModule.h"
#include "shell/core/Clock.h"
#include "shell/core/DataChangedBus.h"

#include "shell/core/Async.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>

namespace qv {

namespace {

TfrInvoicesDctr::EditorRunner& editorRunner()
{
    static TfrInvoicesDctr::EditorRunner runner;
    return runner;
}

// The list's texts on a workstation of the doctors' edition: receipts.
ListWindowConfig ReceiptsConfig()
{
    ListWindowConfig c;
    c.className = TfrInvoicesDctr::ClassName;
    c.caption = QStringLiteral("Αποδείξεις");
    c.gridName = QStringLiteral("dbgInvoices");
    c.newRecord = ListCommand(QStringLiteral("Νέα εγγραφή"), QStringLiteral("Καταχώρηση νέας απόδειξης"));
    c.newRecord.shortcut = QKeySequence(Qt::Key_Insert);
    c.edit = ListCommand(QStringLiteral("Επεξεργασία"), QStringLiteral("Επεξεργασία επιλεγμένης απόδειξης"));
    c.copy = ListCommand(QStringLiteral("Αντιγραφή παραστατικού"));
    c.refresh = ListCommand(QStringLiteral("Λίστα αποδείξεων"), QStringLiteral("Ανανέωση λίστας αποδείξεων"));
    c.refresh.shortcut = QKeySequence(Qt::Key_F5);
    c.toExcel = ListCommand(QStringLiteral("Εξαγωγή σε Excel"), QStringLiteral("Εξαγωγή λίστας αποδείξεων σε Excel"));
    c.toCsv.offered = false;
    c.remove = ListCommand(QStringLiteral("Διαγραφή"), QStringLiteral("Διαγραφή απόδειξης"));
    c.messageId = Msg::WM_REFRESH_INVOICES;
    c.emptyKey = {-1};
    c.nothingToExport = QString();
    return c;
}

} // namespace

void TfrInvoicesDctr::setEditorRunner(EditorRunner runner) { editorRunner() = std::move(runner); }

TfrInvoicesDctr::TfrInvoicesDctr(TNewInvContext context, QWidget* parent)
    : TMasterListWindow(context.db, receipts::ListSpecOf(), ReceiptsConfig(), parent),
      m_context(std::move(context)),
      m_module(m_context.db, m_context.dm)
{
    m_cancel = addListCommand("aTransInv", ListCommand(QStringLiteral("Ακύρωση παραστατικού")), -1,
                              [this] { cancelCurrent(); });
    m_recalculate = addListCommand("aInsToMyData", ListCommand(QStringLiteral("Επανυπολογισμός myDATA")), -1,
                                   [this] { recalculateCurrent(); });
    auto* counters = new QWidget(this);
    auto* row = new QHBoxLayout(counters);
    row->setContentsMargins(0, 0, 0, 0);
    m_notSent = new QLabel(NotSentText, counters);
    m_notPrinted = new QLabel(NotPrintedText, counters);
    row->addWidget(m_notSent, 1);
    row->addWidget(m_notPrinted, 1);
    addAboveGrid(counters);
    refresh();
}

void TfrInvoicesDctr::showEvent(QShowEvent* event)
{
    TMasterListWindow::showEvent(event);
    RunReportingErrors([this] { showCounters(); });
}

void TfrInvoicesDctr::showCounters()
{
    const int year = Clock::current().now().date().year();
    const TInvoicesDctrDM::Counts counts = m_module.GetNotPrintedCount(year);
    const auto show = [year](QLabel* label, const QString& text, int count) {
        label->setText(TInvoicesDctrDM::CounterText(count, text, year));
        // A count above 0 stands out in red.
        label->setStyleSheet(count > 0 ? QStringLiteral("color: red") : QString());
    };
    show(m_notSent, NotSentText, counts.notSent);
    show(m_notPrinted, NotPrintedText, counts.notPrinted);
}

void TfrInvoicesDctr::deleteCurrent()
{
    const int invId = currentKey().value(0).toInt();
    if (invId <= 0)
        return;
    bool deleted = false;
    RunReportingErrors([&] { deleted = m_module.DeleteReceipt(invId); });
    if (deleted)
        refresh();
}

void TfrInvoicesDctr::recalculateCurrent()
{
    const int invId = currentKey().value(0).toInt();
    RunReportingErrors([&] { m_module.RecalculateMyData(invId, m_context.provider); });
    refresh();
}

void TfrInvoicesDctr::refresh()
{
    // A search's rows give way to the date window of today.
    list().setFilter(receipts::DateWindow(Clock::current().now().date()));
    TMasterListWindow::refresh();
}

QDialog* TfrInvoicesDctr::createEditor(OpenMode mode, const ListKey& key)
{
    const int invId = key.value(0).toInt();
    const tInvCmd cmd = mode == OpenMode::Copy ? tInvCmd::cmcopyInvo
                        : invId > 0            ? tInvCmd::cmeditInvo
                                               : tInvCmd::cmnewInvo;
    openEditor(TNewInvRequest{cmd, cmd == tInvCmd::cmnewInvo ? -1 : invId});
    return nullptr;
}

void TfrInvoicesDctr::cancelCurrent()
{
    const int invId = currentKey().value(0).toInt();
    bool mayCancel = false;
    RunReportingErrors([&] { mayCancel = m_module.MayCancel(invId); });
    if (mayCancel)
        openEditor(TNewInvRequest{tInvCmd::cmcancelInvo, invId});
}

void TfrInvoicesDctr::openEditor(const TNewInvRequest& request)
{
    if (editorRunner())
        editorRunner()(m_context, request, this);
    else
        OpenReceiptEditor(this, m_context, request);
}

} // namespace qv
