/*
 * Supplies the window the document editors share: header fields, lines grid, VAT table, toolbar
 * commands and closing, all working on the document that document() returns. User changes go
 * through run(), which does the work, reports an exception and reloads the window. In the other
 * direction, each builder adds a loader to m_loaders and loadControls() plays them back, while
 * handlers that could react to such a refill check m_loading. Saving, printing, mailing,
 * permissions and leave to close come from m_flow, so startFlow, the toolbar and the lines grid
 * must be in place before applyPermissions() or a command runs.
 */
#include "documents/ui/TInvEditorWindow.h"

#include "documents/ui/TInvLinesModel.h"
#include "mail/ui/TfrSendEmail.h"
#include "masterdata/ui/ModalDialogs.h"
#include "shell/app/TDmMain.h"
#include "shell/core/AppHome.h"
#include "shell/core/Async.h"
#include "shell/core/DataChangedBus.h"
#include "shell/core/GreekFigures.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"
#include "shell/ui/ComboTyping.h"
#include "shell/ui/DateEdit.h"
#include "shell/ui/FilledBox.h"
#include "shell/ui/HeaderLayout.h"
#include "shell/ui/FormKeys.h"
#include "shell/ui/GridModel.h"

#include <QAction>
#include <QCloseEvent>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFormLayout>
#include <QTableWidget>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace qv {

using namespace editorui;

// Lookups come from the context when it has them, otherwise the window makes its own. m_lookups is
// only a reference; m_heldLookups is the owner that keeps its target alive.
TInvEditorWindow::TInvEditorWindow(TNewInvContext context, QWidget* parent)
    : QDialog(parent),
      m_context(std::move(context)),
      m_heldLookups(m_context.lookups ? m_context.lookups
                                      : std::make_shared<TDbDocumentLookups>(m_context.db, m_context.dm)),
      m_lookups(*m_heldLookups),
      m_printModule(m_context.db, TPrintWorkstation{m_context.dm.vClntSrv, m_context.dm.vClntVlSer},
                    ReportOutput::current())
{
    m_lookups.StartEditor();
    m_printModule.setRootPath(AppHome::path());
    setFont(QFont(QStringLiteral("Tahoma"), 9));
    // The window is the connection's context object, so Qt drops the connection when the window is
    // destroyed.
    connect(&DataChangedBus::current(), &DataChangedBus::dataChanged, this, [this](int message) {
        if (message == Msg::WM_INVOICE_TOTALS)
            loadTotals();
    });
}

TInvEditorWindow::~TInvEditorWindow()
{
    // The window's own document is gone by now: a field that loses the focus
    // as a window still shown is destroyed must not hand it a change.
    for (QWidget* child : findChildren<QWidget*>())
        child->blockSignals(true);
    // The lines model was built over the document's calculator, so the grid is released from it
    // before Qt deletes the child widgets.
    ReleaseGridModel(m_lines);
}

// Must run before any command, applyPermissions() or closeEvent(), since they all use m_flow
// without testing it. The data's variables are initialised before the flow is built on it.
void TInvEditorWindow::startFlow(TDmNewInv& data, TEditorRules rules)
{
    data.initializeVars();
    TNewInvFlowServices services = m_context.services;
    // A sendEmail service given by the caller wins; only when there is none does the window put
    // its own mail dialog in place. The lambda captures the window, which owns the flow.
    if (!services.sendEmail)
        services.sendEmail = [this](int invId, const QString& pdf) {
            std::unique_ptr<TfrSendEmail> mail = TfrSendEmail::forDocument(m_context.db, invId, pdf, this);
            RunModal(*mail);
        };
    // The window paints under the wait panel while myDATA answers.
    m_flow = std::make_unique<TNewInvFlow>(
        data, m_printModule, TTransmissionRoute{m_context.db, m_context.dm, m_context.provider, WhileWindowsPaint()},
        *this, std::move(services), rules);
}

void TInvEditorWindow::buildToolBar(QLayout* layout)
{
    m_actions = AddEditorToolBar(this, layout);
    // Wraps each command in a lambda without parameters, so the checked flag of triggered is
    // dropped.
    const auto bind = [this](QAction* action, void (TInvEditorWindow::*command)()) {
        connect(action, &QAction::triggered, this, [this, command] { (this->*command)(); });
    };
    bind(m_actions.post, &TInvEditorWindow::aPostNewInv);
    bind(m_actions.cancel, &TInvEditorWindow::aCancel);
    bind(m_actions.print, &TInvEditorWindow::aPrintInvoice);
    bind(m_actions.preview, &TInvEditorWindow::aPrintPreview);
    bind(m_actions.pdf, &TInvEditorWindow::aPrintToPdf);
    bind(m_actions.email, &TInvEditorWindow::aSendEmail);
    bind(m_actions.emailQueue, &TInvEditorWindow::aQueueEmail);
    // Under the bar, the whole width: a stored document saved without being issued says so.
    m_notIssued = new QLabel(SavedNotIssued, this);
    m_notIssued->setObjectName(QStringLiteral("lblNotIssued"));
    m_notIssued->setToolTip(SavedNotIssuedHint);
    m_notIssued->setWordWrap(true);
    m_notIssued->setStyleSheet(
        QStringLiteral("QLabel { color: #b00000; background: #fdecea; font-weight: bold; padding: 3px 6px; }"));
    // Hidden until showIssueState() has a document to judge.
    m_notIssued->setVisible(false);
    layout->addWidget(m_notIssued);
}

namespace {

QString YesNo(bool yes) { return yes ? QStringLiteral("Ναί") : QStringLiteral("Όχι"); }

} // namespace

// Returns the label so that a caller can later hide it together with its control, as
// showDocumentCode() does with the series.
QLabel* TInvEditorWindow::THeaderStrip::add(const QString& caption, QWidget* control) const
{
    auto* label = new QLabel(caption, widget);
    label->setBuddy(control);
    row->addWidget(label);
    row->addWidget(control);
    return label;
}

// The stretch keeps the fields of the finished row to the left. After this, add() fills the new
// row; a copy of the strip made earlier would still point to the old one. The cast relies on
// startHeaderStrip() having given the widget a QVBoxLayout.
void TInvEditorWindow::THeaderStrip::newRow()
{
    row->addStretch(1);
    row = new QHBoxLayout;
    static_cast<QVBoxLayout*>(widget->layout())->addLayout(row);
}

TInvEditorWindow::THeaderStrip TInvEditorWindow::startHeaderStrip(std::function<void()> afterSeries)
{
    THeaderStrip strip;
    strip.widget = new QWidget(this);
    auto* rows = new QVBoxLayout(strip.widget);
    rows->setContentsMargins(0, 0, 0, 0);
    strip.row = new QHBoxLayout;
    rows->addLayout(strip.row);
    m_series = new QComboBox(strip.widget);
    AllowTypingToFind(m_series);
    m_seriesLabel = strip.add(QStringLiteral("Σειρά:"), m_series);
    // activated comes only from the user's choice, not from setting the box in code. afterSeries
    // runs after run() has reloaded the window, and also when setSeriesID failed, because run()
    // keeps the exception.
    connect(m_series, &QComboBox::activated, this, [this, afterSeries = std::move(afterSeries)] {
        if (m_loading)
            return;
        run([this] { document().doc().setSeriesID(ChosenKey(m_series)); });
        if (afterSeries)
            afterSeries();
    });
    m_code = new QLineEdit(strip.widget);
    m_code->setReadOnly(true);
    m_codeLabel = strip.add(QStringLiteral("Παραστατικό:"), m_code);
    return strip;
}

// Adds to the items already in the box without clearing them, so a second call with the same
// condition would list the series twice.
void TInvEditorWindow::fillSeries(const QString& condition)
{
    // With their settings as they stand: the document this window opens
    // takes them (another workstation may have changed them), at no read of
    // its own.
    for (const TSeriesInfo& series : m_lookups.ReadSeries(condition))
        m_series->addItem(series.SeriesCode + QStringLiteral(" - ") + series.SeriesName, series.SeriesID);
}

void TInvEditorWindow::addDateBox(const THeaderStrip& strip, const QString& caption,
                                  std::function<void(const QDate&)> onDay)
{
    m_date = new TDateEdit(strip.widget);
    m_date->setEmptyAllowed(false);
    strip.add(caption, m_date);
    connect(m_date, &TDateEdit::dateChanged, this, [this, onDay = std::move(onDay)](const QDate& day) {
        // Ignored while the controls are loaded, while the window asks whether it may close, and
        // when the day equals the document's, so a refill is not taken for a change.
        if (m_loading || m_closing || day == document().doc().header().InvDate.date())
            return;
        run([&] {
            TDocumentCalculator& doc = document().doc();
            const QDateTime before = doc.header().InvDate;
            // The box holds only a day, so the time is carried over: 3 May 10:45 changed to 7 May
            // becomes 7 May 10:45. Without a valid earlier date the time is 00:00. If setInvDate
            // throws, onDay is skipped.
            doc.setInvDate(QDateTime(day, before.isValid() ? before.time() : QTime(0, 0)));
            if (onDay)
                onDay(day);
        });
    });
    m_loaders << [this] { m_date->setDate(document().doc().header().InvDate.date()); };
    m_headerControls << m_date;
}

// With chosen set, the user's pick is written to the header; otherwise the box only displays the
// type the document holds.
void TInvEditorWindow::addTypeBox(const THeaderStrip& strip, const QString& caption, bool chosen)
{
    const QList<LookupItem> types =
        ReadLookup(m_context.db, QStringLiteral("SELECT MyData_invoiceTypeID, MyData_invoiceTypeType || ' ' || "
                                                "MyData_invoiceTypeName FROM AADE_InvoiceTypes ORDER BY MyData_invoiceTypeID"));
    if (chosen) {
        m_type = headerLookup(strip.widget, types, &TInvHeader::MyData_invoiceTypeID);
    } else {
        m_type = new QComboBox(strip.widget);
        m_type->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        m_type->setMinimumContentsLength(20);
        FillCombo(m_type, types);
        // This box is left out of m_headerControls on purpose of its role: applyPermissions()
        // enables what is listed there and would open it to the user.
        m_type->setEnabled(false);
        m_loaders << [this] { SelectKey(m_type, document().doc().header().MyData_invoiceTypeID); };
    }
    strip.add(caption, m_type);
}

void TInvEditorWindow::addExemptionBox(const THeaderStrip& strip, const QString& caption)
{
    m_exemption = headerLookup(
        strip.widget,
        ReadLookup(m_context.db, QStringLiteral("SELECT MyData_vatExemptionCategory, MyData_vatExemptionCategoryName "
                                                "FROM AADE_VatExemptionCategory ORDER BY MyData_vatExemptionCategory")),
        &TInvHeader::MyData_vatExemptionCategory);
    strip.add(caption, m_exemption);
}

void TInvEditorWindow::addDocumentMarks(const THeaderStrip& strip)
{
    m_printed = new QLabel(YesNo(false), strip.widget);
    strip.add(QStringLiteral("Εκτυπωμένο:"), m_printed);
    m_cancelled = new QLabel(YesNo(false), strip.widget);
    strip.add(QStringLiteral("Ακυρωμένο:"), m_cancelled);
    m_loaders << [this] {
        const TInvHeader& h = document().doc().header();
        SelectKey(m_series, h.SeriesID);
        // A document without a number reads "Όχι" even if pPaperPrinted() is true: an empty InvNum
        // counts as 0 and fails the first test.
        m_printed->setText(YesNo(h.InvNum.value_or(0) > 0 && document().pPaperPrinted()));
        m_cancelled->setText(YesNo(h.IsCancel));
        showIssueState();
    };
}

void TInvEditorWindow::showIssueState()
{
    const TInvHeader& h = document().doc().header();
    // Shown only for a stored document without a number: InvID 12 with InvNum empty or 0 shows it,
    // InvID 0 hides it, and so does InvNum 5.
    m_notIssued->setVisible(h.InvID > 0 && h.InvNum.value_or(0) == 0);
}

// Changes the label alone; the next loadControls() sets it again from the document.
void TInvEditorWindow::showPrinted(bool printed) { m_printed->setText(YesNo(printed)); }

QTableView* TInvEditorWindow::buildLinesGrid(QWidget* parent)
{
    m_lines = new LinesGrid(parent);
    // The handler given to the model only reports the exception; unlike run(), it does not reload
    // the window.
    m_linesModel = new TInvLinesModel(document().doc(), [](std::exception_ptr e) { ReportUnhandledException(e); }, this);
    m_lines->setModel(m_linesModel);
    m_lines->setItemDelegate(new LinesDelegate(m_lines, TInvLinesModel::MtrlDesc, [this] { aGetMtrl(); }, m_lines));
    m_lines->setAlternatingRowColors(true);
    m_lines->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_lines->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lines->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed);
    m_lines->verticalHeader()->setDefaultSectionSize(m_lines->fontMetrics().height() + 6);
    // The columns fit their titles and lines, the description takes the room
    // left and gives way to the figures down to a readable width (at 1000 ×
    // 600 it shrank to a few letters beside columns of a fixed width).
    GiveRoomLeftTo(m_lines, TInvLinesModel::MtrlDesc);
    FitColumnsToContent(m_lines);
    m_lines->horizontalHeader()->model()->setHeaderData(TInvLinesModel::MtrlDesc, Qt::Horizontal,
                                                        QStringLiteral("Πιέστε ( * ) για να κάνετε αναζήτηση"),
                                                        Qt::ToolTipRole);
    KeepWholeTextInTip(m_lines); // a long description whole, above the search hint
    // The window sees the grid's keys before the grid does. Otherwise AnyKeyPressed would let "*"
    // open a cell editor instead of the search.
    m_lines->installEventFilter(this);
    m_lines->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_delLine = new QAction(QStringLiteral("Διαγραφή επιλεγμένης γραμμής"), m_lines);
    m_delLine->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    // The shortcut also works while a cell editor, a child of the grid, has the focus. Ctrl+Delete
    // removes the line; plain Delete is handled by HandleLinesKey and empties a cell.
    m_delLine->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_editDesc = new QAction(QStringLiteral("Επεξεργασία περιγραφής"), m_lines);
    m_lines->addAction(m_delLine);
    m_lines->addAction(m_editDesc);
    connect(m_delLine, &QAction::triggered, this, &TInvEditorWindow::aDelInvLine);
    connect(m_editDesc, &QAction::triggered, this, &TInvEditorWindow::aShowEditMtrlDesc);
    // Leaving a row posts the line being edited. Moves made while loading are ignored, and so is
    // the first selection, where no row is left behind.
    connect(m_lines->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now, const QModelIndex& before) {
                if (!m_loading && before.isValid() && now.row() != before.row())
                    postCurrentLine();
            });
    return m_lines;
}

void TInvEditorWindow::headerText(QLineEdit* edit, QString TInvHeader::*member)
{
    m_loaders << [this, edit, member] { FillBox(edit, document().doc().header().*member); };
    // editingFinished also comes on Enter or loss of focus with nothing typed; the comparison
    // keeps that from putting the header in edit and reloading the window.
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, member] {
        if (m_loading || edit->isReadOnly() || edit->text() == document().doc().header().*member)
            return;
        run([&] { document().doc().headerForEdit().*member = edit->text(); });
    });
    m_headerControls << edit;
}

QLineEdit* TInvEditorWindow::textField(QFormLayout* form, const QString& label, QString TInvHeader::*member,
                                       int maxLength)
{
    auto* edit = new QLineEdit(form->parentWidget());
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    form->addRow(label, edit);
    headerText(edit, member);
    return edit;
}

void TInvEditorWindow::addPaymentAndVatStatus(QFormLayout* form, QWidget* parent, const QString& paymentCaption,
                                              const QString& vatStatusCaption, std::function<void()> afterVatStatus)
{
    Database& db = m_context.db;
    m_payment = new QComboBox(parent);
    FillCombo(m_payment, ReadLookup(db, QStringLiteral("SELECT PaymentID, Name FROM PAYMENT ORDER BY PaymentID")));
    form->addRow(paymentCaption, m_payment);
    // No m_loading test is needed: activated is not emitted when a loader selects the key.
    connect(m_payment, &QComboBox::activated, this, [this] {
        run([this] { document().doc().headerForEdit().PaymentID = ChosenKey(m_payment); });
    });
    m_lowVat = new QComboBox(parent);
    FillCombo(m_lowVat, ReadLookup(db, QStringLiteral("SELECT LowVat, LowVatDescription FROM VATSTATUS ORDER BY LowVat")));
    form->addRow(vatStatusCaption, m_lowVat);
    connect(m_lowVat, &QComboBox::activated, this, [this, afterVatStatus] {
        // afterVatStatus runs inside the same run(), so its changes show in the one reload that
        // follows, and it is skipped when setLowVat throws.
        run([&] {
            document().doc().setLowVat(ChosenKey(m_lowVat));
            if (afterVatStatus)
                afterVatStatus();
        });
    });
    m_loaders << [this] {
        SelectKey(m_payment, document().doc().header().PaymentID);
        SelectKey(m_lowVat, document().doc().header().LowVat);
    };
    m_headerControls << m_payment << m_lowVat;
}

// False means the command does not open a stored document and nothing was done. Exceptions pass to
// the caller, as run() is not used here.
bool TInvEditorWindow::openStored(tInvCmd cmd, int invId)
{
    switch (cmd) {
    case tInvCmd::cmeditInvo:
        document().pEditInvo(invId, cmd);
        return true;
    case tInvCmd::cmcopyInvo:
        document().pCopyInvo(invId, cmd);
        return true;
    case tInvCmd::cmcancelInvo:
        document().pCancelInvo(invId, cmd);
        return true;
    default:
        return false;
    }
}

// One builder serves any optional integer of the header: the member pointer tells both the handler
// what to write and the loader what to show.
QComboBox* TInvEditorWindow::headerLookup(QWidget* parent, const QList<LookupItem>& items,
                                          std::optional<int> TInvHeader::*member)
{
    auto* box = new QComboBox(parent);
    FillCombo(box, items);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(20);
    connect(box, &QComboBox::activated, this, [this, box, member] {
        run([&] { document().doc().headerForEdit().*member = ChosenKey(box); });
    });
    m_loaders << [this, box, member] { SelectKey(box, document().doc().header().*member); };
    m_headerControls << box;
    return box;
}

QWidget* TInvEditorWindow::buildRemarksTab(const QString& relatedCaption)
{
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    textField(form, relatedCaption, &TInvHeader::RelDoc, 150);
    auto* remarks = new QPlainTextEdit(page);
    form->addRow(QStringLiteral("Παρατηρήσεις:"), remarks);
    // textChanged comes with each keystroke and run() then reloads. setPlainText would send the
    // cursor back to the start and clear the undo history, so equal text is left alone.
    m_loaders << [this, remarks] {
        if (remarks->toPlainText() != document().doc().header().Remarks)
            remarks->setPlainText(document().doc().header().Remarks);
    };
    connect(remarks, &QPlainTextEdit::textChanged, this, [this, remarks] {
        if (m_loading || remarks->isReadOnly() || remarks->toPlainText() == document().doc().header().Remarks)
            return;
        run([&] { document().doc().headerForEdit().Remarks = remarks->toPlainText(); });
    });
    m_headerControls << remarks;
    return page;
}

QTableWidget* TInvEditorWindow::buildVatAnalysis()
{
    m_vatAnal = ReadOnlyTable(this, {QStringLiteral("Φ.Π.Α. %"), QStringLiteral("Καθαρή αξία"), QStringLiteral("Αξία Φ.Π.Α.")});
    return m_vatAnal;
}

// ---------------------------------------------------------------------------
// Showing the document

void TInvEditorWindow::loadControls()
{
    for (const auto& loader : m_loaders)
        loader();
    // refresh() may lose the current cell, so its position is restored, limited to the last row:
    // if row 4 was current and four rows remain, row 3 is taken.
    const QModelIndex current = m_lines->currentIndex();
    m_linesModel->refresh();
    if (current.isValid() && !m_lines->currentIndex().isValid())
        m_lines->setCurrentIndex(m_linesModel->index(qMin(current.row(), m_linesModel->rowCount() - 1), current.column()));
}

void TInvEditorWindow::loadVatAnalysis()
{
    const QList<TVatAnalRow> rows = document().doc().vatAnal();
    m_vatAnal->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i)
        SetRow(m_vatAnal, i,
               {GreekFigure(rows[i].VatPerc), GreekFigure(rows[i].Amount), GreekFigure(rows[i].VatAmount)});
}

// Reloads after a failure too, so the controls return to what the document really holds. The work
// finishes before run() returns, which is why callers may capture locals by reference.
void TInvEditorWindow::run(const std::function<void()>& work)
{
    try {
        work();
    } catch (...) {
        ReportUnhandledException(std::current_exception());
    }
    load();
}

void TInvEditorWindow::applyPermissions()
{
    const TEditorPermissions p = m_flow->permissions();
    m_actions.post->setEnabled(p.canSave);
    m_actions.cancel->setEnabled(p.canSave);
    m_actions.remove->setEnabled(p.canDelete);
    // Equal values mean the model disagrees with the permission: read-only true and editable true
    // must switch to false. When they already agree the model is left untouched.
    if (m_linesModel->isReadOnly() == p.linesEditable)
        m_linesModel->setReadOnly(!p.linesEditable);
    m_delLine->setEnabled(p.linesEditable);
    m_editDesc->setEnabled(p.linesEditable);
    // Text fields become read-only instead of disabled, so their text can still be selected and
    // copied; headerText() and the remarks handler test that same flag. Other controls are
    // switched off whole.
    for (QWidget* control : std::as_const(m_headerControls)) {
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->setReadOnly(!p.headerEditable);
        else if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
            memo->setReadOnly(!p.headerEditable);
        else
            control->setEnabled(p.headerEditable);
    }
}

// Once the document has a code, the series can no longer be picked here: the box gives way to the
// code, its popup closed first.
void TInvEditorWindow::showDocumentCode(const QString& code)
{
    m_series->hidePopup();
    m_series->setVisible(false);
    m_seriesLabel->setVisible(false);
    m_codeLabel->setVisible(true);
    m_code->setVisible(true);
    m_code->setText(code);
    showIssueState();
}

// ---------------------------------------------------------------------------
// Commands

void TInvEditorWindow::postCurrentLine()
{
    // In Browse there is no line under edit, so neither a post nor a reload takes place.
    if (document().doc().lineState() != TRecordState::Browse)
        run([this] { document().doc().postLine(); });
}

// The cast holds because buildLinesGrid() creates m_lines as a LinesGrid.
void TInvEditorWindow::commitLineEditor() { static_cast<LinesGrid*>(m_lines)->commitEditor(); }

void TInvEditorWindow::aPostNewInv()
{
    // A toolbar click or shortcut need not take the focus from the cell, so text still in its
    // editor is handed to the model before saving.
    commitLineEditor();
    run([this] { m_flow->aPostNewInv(); });
}

void TInvEditorWindow::aPrintInvoice() { run([this] { m_flow->aPrintInvoice(); }); }

void TInvEditorWindow::aPrintPreview() { run([this] { m_flow->aPrintPreview(); }); }

void TInvEditorWindow::aPrintToPdf() { run([this] { m_flow->aPrintToPdf(); }); }

void TInvEditorWindow::aSendEmail() { run([this] { m_flow->aSendEmail(); }); }

void TInvEditorWindow::aQueueEmail() { run([this] { m_flow->aQueueEmail(); }); }

void TInvEditorWindow::aCancel() { close(); }

void TInvEditorWindow::documentGone()
{
    // Set first, so that a close event arriving from here on is accepted without asking the flow.
    m_closed = true;
    QDialog::reject();
}

// Esc reaches a QDialog as reject(), which would hide it without a close event; going through
// close() makes it ask as the window's close button does.
void TInvEditorWindow::reject() { close(); }

void TInvEditorWindow::closeEvent(QCloseEvent* event)
{
    if (m_closed) {
        event->accept();
        return;
    }
    commitLineEditor();
    m_closing = true;
    // Stays false when the flow throws, because run() reports the exception and returns; the
    // window then remains open.
    bool mayClose = false;
    run([&] { mayClose = m_flow->mayClose(); });
    m_closing = false;
    if (!mayClose) {
        event->ignore();
        return;
    }
    m_closed = true;
    event->accept();
    // The base version is called because this class's reject() would call close() again. m_closed
    // is already set, so a repeated close event is simply accepted.
    QDialog::reject();
}

void TInvEditorWindow::aGetMtrl()
{
    if (m_linesModel->isReadOnly())
        return;
    const QModelIndex current = m_lines->currentIndex();
    if (!current.isValid())
        return;
    // The row is kept as a number because the reload in run() may invalidate the index. The search
    // itself is skipped for a blank description.
    const int row = current.row();
    const QString text = m_linesModel->index(row, TInvLinesModel::MtrlDesc).data(Qt::EditRole).toString().trimmed();
    if (text.isEmpty())
        return;
    run([&] {
        ChooseMaterialForLine(this, m_context.db, m_context.openMaterial, *m_linesModel, document().doc(), row, text);
    });
    // Moves on to the quantity whatever the outcome, also after a cancelled or failed search,
    // since run() returns normally in each case.
    m_lines->setCurrentIndex(m_linesModel->index(row, TInvLinesModel::Qty));
    m_lines->setFocus();
}

void TInvEditorWindow::aDelInvLine()
{
    const QModelIndex current = m_lines->currentIndex();
    if (current.isValid() && !m_linesModel->isReadOnly())
        run([&] { DeleteLineAt(document().doc(), current.row()); });
}

void TInvEditorWindow::aShowEditMtrlDesc()
{
    const QModelIndex current = m_lines->currentIndex();
    if (current.isValid() && !m_linesModel->isReadOnly())
        run([&] { EditLineDescription(this, *m_linesModel, document().doc(), current.row()); });
}

void TInvEditorWindow::aInvExpences()
{
    run([&] { EditDocumentCharge(this, m_context.db, document().doc(), m_flow->permissions().chargesEditable); });
}

// ---------------------------------------------------------------------------
// Keys

void TInvEditorWindow::keyPressEvent(QKeyEvent* event)
{
    // Enter moves to the next field (a field's own Enter has run by now).
    if (IsPlainEnter(event)) {
        // QDialog would answer Enter by pressing its default button, so the event is accepted here
        // instead. Enter in a cell editor inside the grid is not turned into a field change.
        if (QWidget* focus = focusWidget(); focus && !m_lines->isAncestorOf(focus)) {
            FocusNextInForm(this, focus);
            event->accept();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

bool TInvEditorWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true stops the key before the grid acts on it. Only keys sent to the grid itself
    // pass here; those typed in an open cell editor go to that editor, whose delegate has its own
    // way to aGetMtrl().
    if (watched == m_lines && event->type() == QEvent::KeyPress
        && HandleLinesKey(static_cast<QKeyEvent*>(event), *m_lines, *m_linesModel, [this] { aGetMtrl(); }))
        return true;
    return QDialog::eventFilter(watched, event);
}

} // namespace qv
