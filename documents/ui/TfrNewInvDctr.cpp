/*
 * Builds the doctors' receipt window and drives it from opening to patient search and withholding.
 * The constructor lays out the widgets, registers loaders that copy the header into them, and
 * calls open() last, since that fills what was built. Edits go to m_data inside run(); code after
 * run() still executes when the body has thrown, so results are carried out in locals with
 * harmless starting values. load() refreshes the controls and ends in updateState(), which applies
 * the flow's permissions. The patient's contact boxes stand apart from this and are filled only by
 * showPatient().
 */
#include "documents/ui/TfrNewInvDctr.h"

#include "documents/ui/EditorDialogs.h"
#include "documents/ui/TInvLinesModel.h"
#include "masterdata/Lookups.h"
#include "masterdata/ui/ModalDialogs.h"
#include "shell/app/DocumentKinds.h"
#include "shell/app/TDmMain.h"
#include "shell/core/Async.h"
#include "shell/core/DataChangedBus.h"
#include "shell/core/Errors.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"
#include "shell/ui/FilledBox.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qv {

using namespace editorui;

namespace {

// The columns of the receipt's lines: description, quantity, price, discount, value.
constexpr int kHiddenColumns[] = {TInvLinesModel::MtrlCode, TInvLinesModel::Shortcut, TInvLinesModel::Amount,
                                  TInvLinesModel::LnVatPercent, TInvLinesModel::LnVatAmount};

} // namespace

// The base class is constructed first, because m_data takes m_lookups and the database from it.
// The body must use m_context, not the context argument, which has been moved from by then.
// Services are emptied before startFlow(), and open() stays last because it touches the tabs, the
// grid and the boxes created above it.
TfrNewInvDctr::TfrNewInvDctr(TNewInvContext context, TNewInvRequest request, QWidget* parent)
    : TInvEditorWindow(std::move(context), parent), m_data(m_lookups, m_context.db)
{
    // The doctors' edition has no card terminal or cash register.
    m_context.services.cardPayment = {};
    m_context.services.cashRegister = {};
    startFlow(m_data, TEditorRules::Doctors());
    setWindowTitle(NewCaption);
    auto* layout = new QVBoxLayout(this);
    buildToolBar(layout);
    // The doctors' editor deletes no document: its button stays hidden.
    m_actions.remove->setVisible(false);
    m_actions.cancel->setToolTip(QStringLiteral("Ακύρωση αλλαγών"));

    layout->addWidget(buildHeader());
    m_tabs = new QTabWidget(this);
    m_tabs->addTab(buildGeneralTab(), QStringLiteral("Γενικά στοιχεία"));
    m_tabs->addTab(buildRemarksTab(QStringLiteral("Σχετικά παρ/κά:")), QStringLiteral("Λοιπά στοιχεία"));
    m_tabs->addTab(buildVatAnalysis(), QStringLiteral("Ανάλυση ΦΠΑ"));
    m_myData = new TMyDataTab(this);
    m_tabs->addTab(m_myData, QStringLiteral("MyData"));
    // Runs at a change to whichever tab, not just this one, so the tab shows the header and window
    // title as they stand at that moment.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { m_myData->load(m_data.doc().header(), windowTitle()); });
    layout->addWidget(m_tabs);
    layout->addWidget(buildLinesGrid(this), 1);
    // The columns can be hidden only now: m_lines exists once buildLinesGrid() has run.
    for (int column : kHiddenColumns)
        m_lines->setColumnHidden(column, true);
    layout->addWidget(buildTotals());
    // The total follows the line being typed at each change of it.
    connect(m_linesModel, &QAbstractItemModel::dataChanged, this, [this] {
        loadTotals();
        updateState();
    });
    resize(900, 640);
    open(request);
}

// ---------------------------------------------------------------------------
// Layout

QWidget* TfrNewInvDctr::buildHeader()
{
    const THeaderStrip strip = startHeaderStrip();
    m_code->setMaximumWidth(140);
    addDateBox(strip, QStringLiteral("Ημερ/νία:"));
    addTypeBox(strip, QStringLiteral("Κωδικός myDATA:"), true);
    addExemptionBox(strip, QStringLiteral("Δ. Απαλλαγής:"));
    m_exemption->installEventFilter(this); // Delete empties it
    addDocumentMarks(strip);
    strip.row->addStretch(1);
    return strip.widget;
}

QWidget* TfrNewInvDctr::buildGeneralTab()
{
    auto* page = new QWidget(this);
    auto* columns = new QHBoxLayout(page);
    auto* patient = new QFormLayout;
    columns->addLayout(patient, 2);
    m_name = new QLineEdit(page);
    m_name->setToolTip(QStringLiteral("Πιέστε * και Enter για αναζήτηση με Επωνυμία"));
    patient->addRow(QStringLiteral("Ονοματεπώνυμο:"), m_name);
    // editingFinished also fires when the box merely loses the focus, so the text is compared with
    // the stored name. Without that, tabbing through an unchanged name would open the search each
    // time. An empty box is left alone here, though aGetCustName() called directly reports it as
    // an error.
    connect(m_name, &QLineEdit::editingFinished, this, [this] {
        if (m_loading || m_closing || m_name->isReadOnly() || m_data.doc().pCustNameCalc())
            return;
        const QString typed = m_name->text().trimmed();
        if (!typed.isEmpty() && m_name->text() != m_data.doc().header().CustName)
            aGetCustName();
    });
    m_loaders << [this] { FillBox(m_name, m_data.doc().header().CustName); };
    // The patient's contact details, shown only.
    const auto shown = [&](QFormLayout* form, const QString& caption) {
        QLineEdit* box = new QLineEdit(page);
        box->setReadOnly(true);
        // Click focus keeps these boxes out of the Tab order while their text can still be
        // selected and copied.
        box->setFocusPolicy(Qt::ClickFocus);
        form->addRow(caption, box);
        return box;
    };
    m_address = shown(patient, QStringLiteral("Διεύθυνση:"));
    m_city = shown(patient, QStringLiteral("Πόλη:"));
    auto* contact = new QFormLayout;
    columns->addLayout(contact, 1);
    m_phone = shown(contact, QStringLiteral("Τηλ.1:"));
    m_mobile = shown(contact, QStringLiteral("Κινητό:"));

    addPaymentAndVatStatus(contact, page, QStringLiteral("Πληρωμή:"), QStringLiteral("Καθ.Φ.Π.Α.:"));
    return page;
}

QWidget* TfrNewInvDctr::buildTotals()
{
    // The withholding and expenses beside the total; the net, quantity and
    // document discount stay the general editor's.
    auto* panel = new QWidget(this);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    auto* charges = new QGroupBox(panel);
    auto* cform = new QFormLayout(charges);
    m_taxButton = new QPushButton(QStringLiteral("Κρατήσεις %"), charges);
    m_tax = ReadOnlyBox(charges);
    cform->addRow(m_taxButton, m_tax);
    m_expButton = new QPushButton(QStringLiteral("Έξοδα"), charges);
    m_expences = ReadOnlyBox(charges);
    cform->addRow(m_expButton, m_expences);
    // Enter moves between the fields; it presses no button.
    m_taxButton->setAutoDefault(false);
    m_expButton->setAutoDefault(false);
    connect(m_taxButton, &QPushButton::clicked, this, &TfrNewInvDctr::aInvTax);
    connect(m_expButton, &QPushButton::clicked, this, &TfrNewInvDctr::aInvExpences);
    row->addWidget(charges, 1);
    row->addStretch(1);
    auto* total = new QGroupBox(panel);
    auto* tform = new QFormLayout(total);
    m_total = ReadOnlyBox(total);
    QFont bold = m_total->font();
    bold.setBold(true);
    m_total->setFont(bold);
    tform->addRow(QStringLiteral("Συνολική αξία:"), m_total);
    row->addWidget(total, 1);
    m_loaders << [this] {
        const TInvHeader& h = m_data.doc().header();
        // Tax holds a percentage, not an amount of money, so it is written with up to 15
        // significant digits and no padding: 20 shows as 20, not 20.00. No withholding shows as an
        // empty box, which keeps it distinct from a stored zero.
        m_tax->setText(h.Tax ? QLocale().toString(*h.Tax, 'g', 15) : QString());
        m_tax->setToolTip(h.TaxDesc);
        m_expences->setText(AmountText(h.Expences));
    };
    return panel;
}

// ---------------------------------------------------------------------------
// Opening

void TfrNewInvDctr::open(const TNewInvRequest& request)
{
    const tInvCmd cmd = request.cmd;
    // Cancelling offers only the series whose SrSaleMv equals the cancellation kind; new, edit and
    // copy offer all the other active ones. The two lists never overlap, so a cancellation cannot
    // be given an ordinary series here.
    fillSeries(QStringLiteral("IsActive = 1 AND SrSaleMv %1 %2")
                   .arg(cmd == tInvCmd::cmcancelInvo ? QStringLiteral("=") : QStringLiteral("<>"))
                   .arg(SaleKind::Cancellation));

    bool opened = true;
    run([&] {
        try {
            // When openStored() returns false for the command, a new document is started instead.
            if (!openStored(cmd, request.invId))
                m_data.NewInvoice(request.invId, tInvCmd::cmnewInvo);
            if (cmd == tInvCmd::cmeditInvo) {
                // Editing needs the patient's record, which is fetched by VAT number with the
                // customer id beside it, 0 standing in for a missing id. A stored receipt with no
                // VAT number is refused before that fetch.
                const QString vat = m_data.pCustVatNum();
                if (vat.isEmpty())
                    throw Error(TDocumentCalculator::UnknownPatient);
                m_data.getDctrCustDetails(vat, m_data.doc().header().CustID.value_or(0));
            }
        } catch (...) {
            // The catch only records the failure for the code after run(); rethrowing leaves the
            // reporting to run() as usual.
            opened = false;
            throw;
        }
    });
    // The base prices apply to every line typed from now on.
    m_data.doc().setPriceCatg(-1);
    const TInvHeader& h = m_data.doc().header();
    const auto& series = m_data.doc().series();
    // The series can be chosen only for a new or copied receipt. Editing locks it because the
    // receipt already has its code, and a cancellation is locked in the other branch. The code box
    // appears only when editing.
    if (cmd == tInvCmd::cmeditInvo) {
        showPatient(m_data.CustRec2());
        setWindowTitle((series ? series->SeriesName : QString()) + QStringLiteral(" - ") + m_flow->documentCode());
        showDocumentCode(m_flow->documentCode());
        m_series->setEnabled(false);
    } else {
        m_codeLabel->setVisible(false);
        m_code->setVisible(false);
        setWindowTitle(cmd == tInvCmd::cmcancelInvo ? m_data.opening().pTransInvoCaption() : NewCaption);
        m_series->setEnabled(cmd != tInvCmd::cmcancelInvo);
    }
    vatAnalysisVisible(cmd == tInvCmd::cmeditInvo);
    m_tabs->setCurrentIndex(0);
    Q_UNUSED(h);
    load();
    // A new document nobody has typed into closes without a question.
    if (cmd == tInvCmd::cmnewInvo)
        m_data.doc().markOffered();
    m_name->setFocus();
    // The other commands leave m_closed alone after a failure, so opened() stays true for them.
    if (!opened && cmd == tInvCmd::cmeditInvo)
        m_closed = true; // nothing to show: the window does not open
}

// ---------------------------------------------------------------------------
// Showing the receipt

void TfrNewInvDctr::load()
{
    // The previous flag is put back rather than false, so a load() nested in another does not end
    // the outer one's protection early. While the flag is set, the name box's handler ignores its
    // signals. updateState() comes after the restore and works on the refreshed controls.
    const bool wasLoading = m_loading;
    m_loading = true;
    loadControls();
    loadTotals();
    loadVatAnalysis();
    m_myData->load(m_data.doc().header(), windowTitle());
    m_loading = wasLoading;
    updateState();
}

void TfrNewInvDctr::loadTotals() { m_total->setText(m_data.doc().totalTextsAsTyped().total); }

void TfrNewInvDctr::updateState()
{
    // The shared permissions go first; the lines below then settle the controls this window
    // handles itself. The name is made read-only rather than disabled, and its handler checks for
    // exactly that.
    applyPermissions();
    const TEditorPermissions p = m_flow->permissions();
    m_name->setReadOnly(!p.customerEditable);
    m_taxButton->setEnabled(p.chargesEditable);
    m_expButton->setEnabled(p.chargesEditable);
}

// No loader fills these four boxes, so load() alone does not refresh them. Whoever changes the
// patient must call this with the matching record: open() passes CustRec2() after an edit,
// aGetCustName() passes CustRec1() after a search.
void TfrNewInvDctr::showPatient(const TCustomerFields& patient)
{
    FillBox(m_address, patient.CustAddress);
    FillBox(m_city, patient.CustCity);
    FillBox(m_phone, patient.CustPhone);
    FillBox(m_mobile, patient.CustMobile);
}

// The tab is found by its widget, so adding or moving tabs does not upset it.
void TfrNewInvDctr::vatAnalysisVisible(bool on) { m_tabs->setTabVisible(m_tabs->indexOf(m_vatAnal), on); }

// ---------------------------------------------------------------------------
// What the flow shows

void TfrNewInvDctr::setCaption(const QString& caption)
{
    setWindowTitle(caption);
    // An issued receipt shows no VAT analysis.
    vatAnalysisVisible(false);
}


// ---------------------------------------------------------------------------
// Commands

void TfrNewInvDctr::focusLine(TLineFocus focus)
{
    if (focus == TLineFocus::None)
        return;
    // Rows count from 0, so the size is the index just past the stored lines: with three lines at
    // 0 to 2, row 3 gets the focus. Anything but Price lands on the description.
    const int row = int(m_data.doc().lines().size());
    const int column = focus == TLineFocus::Price ? TInvLinesModel::Price : TInvLinesModel::MtrlDesc;
    m_lines->setFocus();
    m_lines->setCurrentIndex(m_linesModel->index(row, column));
}

// Searches by the typed name and takes the chosen patient, or one added on the spot when nobody
// matches, into the document. getCustDetails() answers which cell the user should go to next.
// After a cancelled search the box is emptied and focused again.
void TfrNewInvDctr::aGetCustName()
{
    const QString typed = m_name->text().trimmed();
    // Stays None when the search fails or is cancelled, and focusLine() then leaves the focus
    // where it is.
    TLineFocus focus = TLineFocus::None;
    run([&] {
        if (typed.isEmpty())
            throw Error(NoName);
        TfrSearchInvCust search(m_context.db, this);
        search.setSrchCustName(typed);
        const int result = search.run();
        if (result == TfrSearchInvCust::Chosen) {
            focus = m_data.getCustDetails(search.xSrchCustVat(), search.xSrchCustId());
        } else if (result == TfrSearchInvCust::NotFound) {
            m_name->clear();
            if (const auto added = AddMissingCustomer(this, m_context.db, m_context.dm))
                focus = m_data.getCustDetails(added->first, added->second);
        } else {
            m_name->clear();
            m_name->setFocus();
        }
    });
    showPatient(m_data.CustRec1());
    focusLine(focus);
}

void TfrNewInvDctr::aInvTax()
{
    TDocumentCalculator& doc = m_data.doc();
    TfrTaxes dialog(this);
    const TInvHeader& h = doc.header();
    // The dialog is prefilled only when both the description and the percentage are stored;
    // otherwise it opens with its own defaults.
    if (!h.TaxDesc.isEmpty() && h.Tax) {
        dialog.setXTaxDesc(h.TaxDesc);
        dialog.setXTaxAmnt(*h.Tax);
    }
    const int result = RunModal(dialog);
    run([&] {
        // Accepting with 20 stores the description and calls setTax(20). Removed passes no value
        // at all, which is different from a withholding of 0. Any other result, such as closing
        // the dialog, leaves the document as it was.
        if (result == QDialog::Accepted) {
            const double percent = dialog.xTaxAmnt();
            doc.headerForEdit().TaxDesc = dialog.xTaxDesc();
            doc.setTax(percent);
        } else if (result == TfrTaxes::Removed) {
            doc.setTax(std::nullopt);
        }
    });
}

// Returning true swallows the key, so the drop-down does not handle Delete as well. A disabled box
// falls through to the base class, which also receives every other event, and its exemption cannot
// be cleared this way.
bool TfrNewInvDctr::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_exemption && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && m_exemption->isEnabled()) {
        run([this] { m_data.doc().headerForEdit().MyData_vatExemptionCategory.reset(); });
        return true;
    }
    return TInvEditorWindow::eventFilter(watched, event);
}

} // namespace qv
