#include "documents/ui/TfrNewInv.h"

#include "clientregister/ui/VehicleMarkTab.h"
#include "documents/ui/EditorWidgets.h"
#include "documents/ui/TInvLinesModel.h"
#include "mail/ui/TfrSendEmail.h"
#include "masterdata/Lookups.h"
#include "masterdata/ui/EditForm.h"
#include "masterdata/ui/GridFooter.h"
#include "masterdata/ui/ModalDialogs.h"
#include "shell/app/TDmMain.h"
#include "shell/app/DocumentKinds.h"
#include "shell/core/AppHome.h"
#include "shell/core/Async.h"
#include "shell/core/Clock.h"
#include "shell/core/DataChangedBus.h"
#include "shell/core/Errors.h"
#include "shell/core/LastAddedCustomer.h"
#include "shell/core/UserPrompt.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"
#include "shell/ui/ExternalLinks.h"
#include "shell/ui/DateEdit.h"
#include "shell/ui/FormKeys.h"
#include "shell/ui/HeaderLayout.h"
#include "shell/ui/WindowPlacement.h"
#include "shell/core/Rounding.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

using namespace editorui;

TfrNewInv::TfrNewInv(TNewInvContext context, TNewInvRequest request, QWidget* parent)
    : TInvEditorWindow(std::move(context), parent), m_data(m_lookups, m_context.db)
{
    startFlow(m_data, TEditorRules::General());
    setWindowTitle(NewCaption);
    auto* layout = new QVBoxLayout(this);
    buildToolBar(layout);
    connect(m_actions.remove, &QAction::triggered, this, &TfrNewInv::aDelete);
    // Below the tool bar the window scrolls where a small screen cannot hold its fields.
    auto* body = new QWidget(this);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addWidget(buildHeader());
    m_tabs = new QTabWidget(this);
    m_tabs->addTab(buildGeneralTab(), QStringLiteral("Γενικά στοιχεία"));
    m_tabs->addTab(buildRemarksTab(QStringLiteral("Σχετικά παραστατικά:")), QStringLiteral("Λοιπά στοιχεία"));
    m_tabs->addTab(buildTransportTab(), QStringLiteral("Παράδοση διακίνηση"));
    m_tabs->addTab(buildB2gTab(), QStringLiteral("Συναλλαγές B2G"));
    m_tabs->addTab(buildVatAnalysis(), QStringLiteral("Ανάλυση ΦΠΑ"));
    m_tabs->addTab(buildMyDataTab(), QStringLiteral("MyData"));
    m_tabs->addTab(buildPrepaymentsTab(), QStringLiteral("Προκαταβολές POS"));
    m_tabs->addTab(buildCorrelatedTab(), QStringLiteral("Συνδεόμενα παραστατικά"));
    if (m_context.registerClients) {
        m_register = new TePelatesTab(m_context.db, *m_context.registerClients, this);
        m_tabs->addTab(m_register, QStringLiteral("e-Pelates"));
    } else {
        auto* pelates =
            new QLabel(QStringLiteral("Το ψηφιακό πελατολόγιο δεν είναι διαθέσιμο σε αυτή την εγκατάσταση."), this);
        m_tabs->addTab(pelates, QStringLiteral("e-Pelates"));
        m_tabs->setTabEnabled(m_tabs->count() - 1, false);
    }
    bodyLayout->addWidget(m_tabs, 1);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { loadMyData(); });
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    // Wide enough for the header's fields where the screen allows.
    const QMargins margins = layout->contentsMargins();
    resize(qMax(1100, body->minimumSizeHint().width() + margins.left() + margins.right()), 760);
    open(request);
    // Where it was left on this workstation, within the screen's work area;
    // kept as the user sets it.
    PlaceWindow(this, PlacementName);
    KeepWindowPlacement(this, this, PlacementName);
}

// The other tabs are built in their own files: the header strip, the general
// tab and the totals (TfrNewInvGeneralTab.cpp), the stay's dates
// (TfrNewInvStayDates.cpp), transport (TfrNewInvTransportTab.cpp), B2G
// (TfrNewInvB2gTab.cpp), the prepayments and the correlated documents
// (TfrNewInvPrepayments.cpp); the commands in TfrNewInvCommands.cpp.
QWidget* TfrNewInv::buildMyDataTab()
{
    m_myData = new TMyDataTab(this);
    return m_myData;
}

// ---------------------------------------------------------------------------
// Opening

void TfrNewInv::open(const TNewInvRequest& request)
{
    const tInvCmd cmd = request.cmd;
    run([&] {
        switch (cmd) {
        case tInvCmd::cmnewInvo:
            m_data.NewInvoice(request.invId, cmd);
            break;
        case tInvCmd::cmeditInvo:
        case tInvCmd::cmcopyInvo:
        case tInvCmd::cmcancelInvo:
            openStored(cmd, request.invId);
            break;
        case tInvCmd::cmnewAcmdnTaxInvo:
            m_data.opening().setFqcmdnTaxSeriesID(request.fromInv);
            m_data.NewInvoice(-1, cmd);
            m_data.doc().setSeriesID(m_data.opening().pAcmdnTaxSeriesID());
            m_data.doc().headerForEdit().AcmdnTaxPrevInvID = request.fromInv;
            m_data.NewAcmdnTaxInvo(request.fromInv);
            break;
        case tInvCmd::cmtransToInvo:
            m_data.pTransformToInvo(request.invId, request.trfSeries, cmd);
            break;
        case tInvCmd::cmtransDaToInvo:
            m_data.pTransformDaToInvo(request.trfSeries, cmd);
            m_data.doPost(false);
            break;
        }
    });
    setUpAfterOpening(cmd, request.invId);
    // A new document nobody has typed into closes without a question.
    if (cmd == tInvCmd::cmnewInvo)
        m_data.doc().markOffered();
}

void TfrNewInv::setUpAfterOpening(tInvCmd cmd, int invId)
{
    const TInvHeader& h = m_data.doc().header();
    const auto& series = m_data.doc().series();
    const bool editing = cmd == tInvCmd::cmeditInvo;
    m_code->clear();
    m_codeLabel->setVisible(false);
    m_code->setVisible(false);
    m_series->setVisible(true);
    m_seriesLabel->setVisible(true);
    m_series->setEnabled(cmd == tInvCmd::cmnewInvo || cmd == tInvCmd::cmcopyInvo || cmd == tInvCmd::cmnewAcmdnTaxInvo);
    if (editing) {
        setWindowTitle((series ? series->SeriesName + QStringLiteral(" - ") : QString()) + m_flow->documentCode());
        showDocumentCode(m_flow->documentCode());
    } else if (cmd == tInvCmd::cmcancelInvo) {
        setWindowTitle(m_data.opening().pTransInvoCaption());
    } else if (cmd != tInvCmd::cmnewInvo || invId < 0) {
        setWindowTitle(NewCaption);
    }
    m_tabs->setTabVisible(m_tabs->indexOf(m_vatAnal), editing);
    // A document that starts here, or from another one, takes the base prices
    // in the lines typed into it until a customer is chosen, as the doctors'
    // editor does; an edited or copied one keeps its customer's price zone.
    if (!editing && cmd != tInvCmd::cmcopyInvo)
        m_data.doc().setPriceCatg(-1);
    const bool hotel = m_data.CheckIsHotel();
    m_hotel->setVisible(hotel);
    m_more->setVisible(hotel);
    m_general->setVisible(!hotel);
    m_tabs->setCurrentIndex(0);
    load();
    seriesChanged();
    Q_UNUSED(h);
    // The register tab comes with the editor of a document, not with a transformation's.
    m_registerOffered = m_register && cmd != tInvCmd::cmtransToInvo && cmd != tInvCmd::cmtransDaToInvo
                        && TRegisterAccount::ofCompany(m_context.db).enabled();
    showRegisterTab();
    if (cmd == tInvCmd::cmnewInvo && m_data.pUseRcmndCustm()) {
        m_lines->setFocus();
        m_lines->setCurrentIndex(m_linesModel->index(m_linesModel->rowCount() - 1, 0));
    } else {
        m_series->setFocus();
    }
}

// ---------------------------------------------------------------------------
// Showing the document

void TfrNewInv::load()
{
    const bool wasLoading = m_loading;
    m_loading = true;
    loadControls();
    m_discPerc->setText(AmountText(m_data.doc().header().DiscPerc));
    m_discount->setText(AmountText(m_data.doc().header().Discount));
    m_expences->setText(AmountText(m_data.doc().header().Expences));
    loadTotals();
    loadVatAnalysis();
    loadMyData();
    m_loading = wasLoading;
    updateState();
}

void TfrNewInv::loadTotals()
{
    const TTotalTexts shown = m_data.doc().totalTextsAsTyped();
    m_net->setText(shown.net);
    m_vatAmount->setText(shown.vat);
    m_taxes->setText(shown.charges);
    m_total->setText(shown.total);
    m_qty->setText(shown.qty);
}

QLineEdit* TfrNewInv::markBox() const { return m_myData->markBox(); }

void TfrNewInv::loadMyData() { m_myData->load(m_data.doc().header(), windowTitle()); }

void TfrNewInv::updateState()
{
    applyPermissions();
    const TEditorPermissions p = m_flow->permissions();
    m_vat->setReadOnly(!p.customerEditable);
    m_name->setReadOnly(!p.customerEditable);
    const auto& series = m_data.doc().series();
    const bool manual = series && series->IsManual;
    m_number->setVisible(manual);
    m_numberLabel->setVisible(manual);
    m_number->setReadOnly(!p.headerEditable);
    m_linesModel->setAmountLocked(series && series->RetailVatMode == 1);
    // The reverse movement is offered only for its series and type, beside the transport.
    const bool reverse = series && series->ReverseDeliveryNote
                         && m_data.doc().header().MyData_invoiceTypeID.value_or(0) == InvoiceTypeId::DeliveryNote
                         && m_general->isVisible();
    m_reverse->setVisible(reverse);
    // The prepayments of a document that can still change, where card payments are built in.
    const bool prepayments = bool(m_context.services.pickPrepayments) && p.headerEditable;
    m_searchPrepayments->setEnabled(prepayments);
    m_delPrepayment->setEnabled(prepayments);
}

void TfrNewInv::seriesChanged()
{
    const auto& series = m_data.doc().series();
    const bool goods = series && series->isDeliveryNote;
    m_goods->setVisible(goods);
    m_carrier->setEnabled(goods && m_flow->permissions().headerEditable);
    if (!goods && !m_loading && m_data.doc().header().ReverseDeliveryNotePurpose.value_or(0) > 0
        && !m_data.doc().readOnly())
        run([this] { m_data.doc().headerForEdit().ReverseDeliveryNotePurpose.reset(); });
    // A retail series picked for a new document proposes the workstation's retail customer.
    if (!m_loading && !m_data.doc().readOnly() && m_data.doc().header().CustID.value_or(0) <= 0)
        run([this] { m_data.opening().OfferRecommendedCustomer(); });
    updateState();
}

// ---------------------------------------------------------------------------
// What the flow shows

void TfrNewInv::showVatAnalysis() { m_tabs->setTabVisible(m_tabs->indexOf(m_vatAnal), true); }

void TfrNewInv::setCaption(const QString& caption) { setWindowTitle(caption); }


void TfrNewInv::documentReopened() { setUpAfterOpening(tInvCmd::cmeditInvo, m_data.doc().header().InvID); }

void TfrNewInv::documentRefreshed()
{
    load();
    showRegisterTab();
}

bool TfrNewInv::registerTabShown() const { return m_register && m_tabs->isTabVisible(m_tabs->indexOf(m_register)); }

// Shown for a document with its UID and MARK of a type the register takes,
// once issued and transmitted (on opening, or after the save that issued it).
void TfrNewInv::showRegisterTab()
{
    if (!m_register)
        return;
    const TInvHeader& h = m_data.doc().header();
    const auto& series = m_data.doc().series();
    const TRegisterDocument document{h.InvID, h.MyData_invoiceMark,
                                     h.MyData_invoiceTypeID.value_or(series ? series->MyData_invoiceTypeID.value_or(0) : 0),
                                     h.TruckNo};
    const bool shown = m_registerOffered && TePelatesTab::Offers(document, h.MyData_invoiceUid);
    m_tabs->setTabVisible(m_tabs->indexOf(m_register), shown);
    if (shown)
        m_register->setDocument(document);
}

void TfrNewInv::startNextDocument()
{
    m_series->setVisible(true);
    m_seriesLabel->setVisible(true);
    m_codeLabel->setVisible(false);
    m_code->setVisible(false);
    m_code->clear();
    setUpAfterOpening(tInvCmd::cmnewInvo, -1);
    m_data.doc().markOffered();
}

// ---------------------------------------------------------------------------
// Closing

// The window's place and its small grids' layouts are kept on this workstation.
void TfrNewInv::done(int result)
{
    SaveWindowPlacement(this, PlacementName);
    SaveHeaderLayout(m_prepayments->horizontalHeader(), PrepaymentsLayout);
    SaveHeaderLayout(m_correlated->horizontalHeader(), CorrelatedLayout);
    TInvEditorWindow::done(result);
}

// ---------------------------------------------------------------------------
// Keys

bool TfrNewInv::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_discPerc || watched == m_discount) && event->type() == QEvent::FocusIn) {
        auto* edit = static_cast<QLineEdit*>(watched);
        QTimer::singleShot(0, edit, [edit] {
            bool ok = false;
            if (QLocale().toDouble(edit->text(), &ok) >= 0 || edit->text().isEmpty())
                edit->selectAll();
        });
    }
    return TInvEditorWindow::eventFilter(watched, event);
}

} // namespace qv
