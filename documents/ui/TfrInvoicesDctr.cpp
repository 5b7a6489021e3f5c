#include "documents/ui/TfrInvoicesDctr.h"

#include "documents/editor/ReceiptsList.h"
#include "documents/ui/DocumentsModule.h"
#include "shell/core/Clock.h"
#include "shell/core/DataChangedBus.h"

#include <QAction>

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
    c.messageId = Msg::WM_REFRESH_INVOICES;
    c.emptyKey = {-1};
    c.nothingToExport = QString();
    return c;
}

} // namespace

void TfrInvoicesDctr::setEditorRunner(EditorRunner runner) { editorRunner() = std::move(runner); }

TfrInvoicesDctr::TfrInvoicesDctr(TNewInvContext context, QWidget* parent)
    : TMasterListWindow(context.db, receipts::ListSpecOf(), ReceiptsConfig(), parent), m_context(std::move(context))
{
    m_cancel = addListCommand("aTransInv", ListCommand(QStringLiteral("Ακύρωση παραστατικού")), -1,
                              [this] { cancelCurrent(); });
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
