/*
 * Drives a provider's batch run from two panels that take turns: a filter, and a grid over the
 * listed documents. The search button toggles between them; a search stages what is missing, sets
 * the selection, opens the module and fills the grid model. A run needs that finished search: it
 * refreshes the settings, lets the derived window refuse, counts through the listing and then
 * makes one module call for all of it. The base class holds this flow, and the two derived windows
 * supply the module and texts.
 */
#include "providers/ui/ProviderSubmitWindow.h"

#include "mydata/IssuedDocuments.h"
#include "mydata/UnstagedDocuments.h"
#include "mydata/ui/PeriodPicker.h"
#include "providers/ProviderListing.h"
#include "providers/ProviderModule.h"
#include "providers/QebJSONDM.h"
#include "providers/QebJSONDMEpsilon.h"
#include "providers/ui/ProviderSubmitModel.h"
#include "shell/app/TDmMain.h"
#include "shell/core/Async.h"
#include "shell/core/Clock.h"
#include "shell/core/DataChangedBus.h"
#include "shell/core/Errors.h"
#include "shell/core/UserPrompt.h"
#include "shell/core/WaitMessage.h"
#include "shell/ui/CheckComboBox.h"
#include "shell/ui/DateEdit.h"
#include "shell/ui/FormKeys.h"
#include "shell/ui/GridModel.h"
#include "shell/ui/HeaderLayout.h"
#include "shell/ui/LongTexts.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace qv {

namespace {

// named("pl", "ParoxosEpsilon", "Grid") gives "plParoxosEpsilonGrid": both windows share the same
// members, but their widgets carry different object names.
QString named(const char* prefix, const QString& part, const char* suffix = "")
{
    return QLatin1String(prefix) + part + QLatin1String(suffix);
}

} // namespace

TfrProviderSubmitBase::TfrProviderSubmitBase(QWidget* parent, Database& db, TDmMain& dm,
                                             std::unique_ptr<TProviderModule> data, const TProviderSubmitForm& form)
    : QDialog(parent), m_db(db), m_dm(dm), m_data(std::move(data)), lMyDataRec(dm.GetMyDataRec())
{
    // The refusal comes before any widget is built or the event filter installed, because the
    // destructor does not run for a constructor that throws.
    if (!lMyDataRec.IsParoxos)
        throw Error(NotActivated);
    setObjectName(form.objectName);
    // The window keeps painting under its wait panel while the provider answers.
    m_data->setRunOutside(WhileWindowsPaint());
    // build() hands the module to the grid model and creates the type list that FormCreate()
    // fills, so the order matters. The event filter follows last, when the controls exist;
    // installed on the application, it sees the events of other windows too.
    build(form);
    FormCreate();
    qApp->installEventFilter(this);
}

TfrProviderSubmitBase::~TfrProviderSubmitBase()
{
    // m_data is a member and is destroyed before QDialog deletes its child widgets, so the grid
    // and its model outlive the module for a moment. This call is made while all three still
    // exist.
    ReleaseGridModel(dbgSendToParoxos);
    qApp->removeEventFilter(this);
}

void TfrProviderSubmitBase::build(const TProviderSubmitForm& form)
{
    setWindowTitle(form.caption);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    // A list of the period's documents and their amounts: as wide as the
    // screen it opens on allows (its frame fitted in as it shows).
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    // ClientWidth is the least width: a screen with 1920 available gives 1920, one with 800 still
    // gives 1024, and so does having no screen at all.
    resize(std::max(ClientWidth, screen ? screen->availableGeometry().width() : 0), ClientHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    tbParoxos = new QToolBar(this);
    tbParoxos->setObjectName(named("tb", form.namePart));
    tbParoxos->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tlbSearch = tbParoxos->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QStringLiteral("Ευρετήριο"));
    tlbSearch->setObjectName(QStringLiteral("tlbSearch"));
    tlbEdit = tbParoxos->addAction(QString());
    tlbEdit->setObjectName(QStringLiteral("tlbEdit"));
    tlbEdit->setEnabled(false);
    tlbSend = tbParoxos->addAction(style()->standardIcon(QStyle::SP_ArrowUp), QStringLiteral("Διαβίβαση συνόψεων"));
    tlbSend->setObjectName(QStringLiteral("tlbSend"));
    tlbCancel =
        tbParoxos->addAction(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Διαβίβαση ακυρωτικών"));
    tlbCancel->setObjectName(QStringLiteral("tlbCancel"));
    layout->addWidget(tbParoxos);
    connect(tlbSearch, &QAction::triggered, this, &TfrProviderSubmitBase::tlbSearchClick);
    connect(tlbSend, &QAction::triggered, this, &TfrProviderSubmitBase::tlbSendClick);
    connect(tlbCancel, &QAction::triggered, this, &TfrProviderSubmitBase::tlbCancelClick);

    // The filter panel: the period and the document types.
    plParoxosFilter = new QFrame(this);
    plParoxosFilter->setObjectName(named("pl", form.namePart, "Filter"));
    auto* filter = new QGridLayout(plParoxosFilter);
    lbInfo = new QLabel(form.info, plParoxosFilter);
    lbInfo->setObjectName(QStringLiteral("lbInfo"));
    lbInfo->setWordWrap(true);
    filter->addWidget(lbInfo, 0, 0, 1, 2);

    m_period = new TPeriodPicker(plParoxosFilter);
    filter->addWidget(m_period, 1, 0, 1, 2);

    auto* lbInvoiceType = new QLabel(QStringLiteral("Είδος παραστατικού:"), plParoxosFilter);
    lbInvoiceType->setObjectName(QStringLiteral("lbInvoiceType"));
    ccbInvoiceType = new TCheckComboBox(plParoxosFilter);
    ccbInvoiceType->setObjectName(QStringLiteral("ccbInvoiceType"));
    ccbInvoiceType->setMinimumWidth(420);
    auto* types = new QHBoxLayout();
    types->addWidget(lbInvoiceType);
    types->addWidget(ccbInvoiceType, 1);
    types->addStretch(1);
    filter->addLayout(types, 2, 0, 1, 2);
    // The empty row 3 takes the spare height and keeps the filter controls together at the top.
    filter->setRowStretch(3, 1);
    layout->addWidget(plParoxosFilter, 1);

    // The result panel: the listed documents.
    plParoxosGrid = new QFrame(this);
    plParoxosGrid->setObjectName(named("pl", form.namePart, "Grid"));
    auto* gridLayout = new QVBoxLayout(plParoxosGrid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    dbgSendToParoxos = new QTableView(plParoxosGrid);
    dbgSendToParoxos->setObjectName(named("dbgSendTo", form.namePart));
    // The model is a child of the window and gets only a plain pointer to the module, whose owner
    // stays m_data.
    m_model = new ProviderSubmitModel(m_data.get(), this);
    dbgSendToParoxos->setModel(m_model);
    dbgSendToParoxos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgSendToParoxos->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgSendToParoxos->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgSendToParoxos->setSortingEnabled(false);
    dbgSendToParoxos->horizontalHeader()->setSectionsClickable(false);
    // By the grids' rule, fitted to every search's rows: titles, dates and
    // amounts whole, the customer's name taking the room left and giving way
    // last; the transmission messages, several lines, wrap in their column.
    for (int c = 0; c < ProviderSubmitModel::Columns().size(); ++c) {
        // Columns are recognised by field name, so reordering ProviderSubmitModel::Columns() does
        // not give the special widths to the wrong ones.
        const QLatin1String field(ProviderSubmitModel::Columns()[c].field);
        if (field == QLatin1String("CustName"))
            GiveRoomLeftTo(dbgSendToParoxos, c);
        else if (field == QLatin1String("MyData_DHResponseErrors"))
            WrapColumnTexts(dbgSendToParoxos, c);
    }
    FitColumnsToContent(dbgSendToParoxos);
    KeepWholeTextInTip(dbgSendToParoxos); // a long name, where the row has no errors to tell
    gridLayout->addWidget(dbgSendToParoxos);
    // The window opens on the filter. Both panels have the same stretch, so whichever is shown
    // fills the space under the toolbar.
    plParoxosGrid->hide();
    layout->addWidget(plParoxosGrid, 1);
}

void TfrProviderSubmitBase::FormCreate()
{
    // Each entry carries its id beside its text, which is how checkedInvoiceTypes() can return ids
    // for the search.
    for (const auto& [id, text] : m_data->InvoiceTypes())
        ccbInvoiceType->addCheckItem(text, id);
}

// isHidden() tells whether the panel itself was hidden; isVisible() would also be false while the
// whole window is not yet shown, and the first search would be taken for a step back.
bool TfrProviderSubmitBase::filterPanelShown() const { return !plParoxosFilter->isHidden(); }
bool TfrProviderSubmitBase::resultPanelShown() const { return !plParoxosGrid->isHidden(); }

QList<int> TfrProviderSubmitBase::checkedInvoiceTypes() const { return ccbInvoiceType->checkedIds(); }

void TfrProviderSubmitBase::setInvoiceTypeChecked(int invoiceTypeId, bool checked)
{
    ccbInvoiceType->setChecked(invoiceTypeId, checked);
}

// ---- handlers ------------------------------------------------------------------------

void TfrProviderSubmitBase::tlbSearchClick()
{
    // Exceptions must not pass from a slot into Qt's event loop, so they all end here.
    // SearchDocuments() called directly lets them through to its caller.
    try {
        SearchDocuments();
    } catch (...) {
        ReportUnhandledException(std::current_exception());
    }
}

// Works as a toggle on the filter panel: shown means search, hidden means return to the filter.
// The panel is hidden before the work starts, so a search that throws leaves it hidden and the
// next click comes back to it.
void TfrProviderSubmitBase::SearchDocuments()
{
    if (filterPanelShown()) {
        tlbSearch->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
        plParoxosFilter->hide();

        // An issued document whose staging never came about is staged
        // first, as the road after its issue would have staged it, over the
        // days listed (from the empty date when "από" is empty); one whose
        // staging fails is listed below with its reason.
        const TUnstagedStaging staging = StageUnstagedDocuments(m_db, m_dm, m_period->from(), m_period->to());
        // The listing goes by the company's settings as the staging has just
        // read them (another workstation may have changed the provider or
        // the goods-movement start since this window opened).
        lMyDataRec = staging.settings;
        TProviderSearch search;
        // An empty from-date is the empty date, before every document.
        search.dateFrom = m_period->from().isValid() ? m_period->from() : TDateEdit::EmptyDate;
        search.dateTo = m_period->to();
        search.invoiceTypeIds = checkedInvoiceTypes();
        search.submitType = lMyDataRec.ParoxosSubmitType;
        search.goodsMovementStart = lMyDataRec.MyDataStartDateDiak.date();
        // The selection has to be set before Open(), which lists by it. It is built from the
        // settings just refreshed by the staging.
        m_data->setSelection(BuildProviderSearch(search, lMyDataRec.ParoxosStartDate.date()));
        m_data->Open();
        m_model->setUnstaged(ReadUnstagedDocuments(m_db, staging.failed, search.invoiceTypeIds));
        // Set only when staging, listing and the unstaged rows have all succeeded; until then
        // runOnListing() does nothing.
        FIsFiltered = true;
        plParoxosGrid->show();
        dbgSendToParoxos->setFocus();
        return;
    }
    // Back to the filter, also after a search that failed left both panels hidden.
    plParoxosFilter->show();
    tlbSearch->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    FIsFiltered = false;
    m_period->choice()->setFocus();
    plParoxosGrid->hide();
    m_data->Close();
    // The unstaged rows are kept by the grid model, not by the module, so closing the module does
    // not remove them.
    m_model->setUnstaged({});
}

void TfrProviderSubmitBase::tlbSendClick() { runOnListing(false); }
void TfrProviderSubmitBase::tlbCancelClick() { runOnListing(true); }

void TfrProviderSubmitBase::runOnListing(bool cancel)
{
    // A click without a finished search is ignored silently, with no message.
    if (!resultPanelShown() || !FIsFiltered)
        return;
    try {
        // The provider's settings as they stand at the run.
        lMyDataRec = m_dm.FreshMyDataRec();
        if (!lMyDataRec.ParoxosIsActive)
            throw Error(NotActive);
        // Must follow the refresh of lMyDataRec, since an override may decide by myDataRec(), as
        // the one for provider 2 does.
        checkBeforeRun();
        // Set anew for each run, so that the message matches the button pressed: the lambda holds
        // this run's cancel value.
        m_data->setOnNoRecordToSumbit([this, cancel](TProviderModule&) { cancel ? NoCancelToSubmit() : NoRecordToSubmit(); });
        // Counts the module's listing only; the unstaged rows under it take no part in a run.
        const int count = m_data->RecordCount();
        // The loop counts documents for the user but does not send them one by one. With 3 listed
        // it shows steps 1, 2 and 3, and only the third goes on to the single call that handles
        // the whole listing. With none listed, the body and the call in it are skipped.
        for (int i = 1; i <= count; ++i) {
            // The pause keeps each step on screen and adds up: 50 documents take about 5 seconds
            // before the call.
            Clock::current().sleepMs(100);
            HideWaitMessage();
            ShowWaitMessage((cancel ? CancelStep : SendStep) + QString::number(i));
            if (i < count)
                continue;
            ShowWaitMessage(FinalStep);
            // The module gets the settings read at the start of this run, ahead of the call that
            // works by them.
            m_data->setProviderSettings(lMyDataRec);
            if (cancel)
                m_data->aCancelTo_Paroxos();
            else
                m_data->aSendTo_Paroxos();
        }
    } catch (...) {
        // The wait message is taken down before the error is reported. The return leaves out the
        // broadcast below, which is thus sent only after a run that did not throw.
        HideWaitMessage();
        ReportUnhandledException(std::current_exception());
        return;
    }
    HideWaitMessage();
    BroadcastFormMessage(Msg::WM_REFRESH_INVOICES);
}

void TfrProviderSubmitBase::NoRecordToSubmit() { UserPrompt::current().inform(NoRecordsText); }
void TfrProviderSubmitBase::NoCancelToSubmit() { UserPrompt::current().inform(NoCancelsText); }

bool TfrProviderSubmitBase::eventFilter(QObject* watched, QEvent* event)
{
    // Enter moves to the next control and goes no further.
    QWidget* widget = EnterPressedIn(this, watched, event);
    // Push buttons are left out, so Enter still reaches a focused button in the usual way.
    if (!widget || qobject_cast<QPushButton*>(widget))
        return QDialog::eventFilter(watched, event);
    // Passed on to QDialog, Enter could press the dialog's default button instead of moving the
    // focus.
    FocusNextInForm(this, widget);
    return true;
}

// ---- provider 1 -----------------------------------------------------------------------

TProviderSubmitForm TfrParoxosSubmit::Form()
{
    return {QStringLiteral("frParoxosSubmit"), QStringLiteral("Αποστολή δεδομένων σε ΥΠΑΗΕΣ ORVELIK"),
            QStringLiteral("Επιλέγουμε ημερομηνία και μετά πατάμε ευρετήριο. Στη συνέχια πατάμε διαβίβαση συνόψεων. "
                           "Η διαβίβαση ακυρωτικών αφορά μόνο Δελτία Αποστολής!"),
            QStringLiteral("Paroxos")};
}

// Form() can be called in the initializer list because it is static: it needs no object, and the
// base is not yet constructed at that point.
TfrParoxosSubmit::TfrParoxosSubmit(QWidget* parent, bool, Database& db, TDmMain& dm)
    : TfrProviderSubmitBase(parent, db, dm, std::make_unique<TQebJSONDM>(db), Form())
{
}

// ---- provider 2 -----------------------------------------------------------------------

TProviderSubmitForm TfrParoxosEpsilonSubmit::Form()
{
    return {QStringLiteral("frParoxosEpsilonSubmit"), QStringLiteral("Αποστολή δεδομένων σε ΥΠΑΗΕΣ EPSILONDIGITAL"),
            QStringLiteral("Επιλέγουμε ημερομηνία και μετά πατάμε ευρετήριο. Στη συνέχια πατάμε διαβίβαση συνόψεων."),
            QStringLiteral("ParoxosEpsilon")};
}

TfrParoxosEpsilonSubmit::TfrParoxosEpsilonSubmit(QWidget* parent, bool, Database& db, TDmMain& dm)
    : TfrProviderSubmitBase(parent, db, dm, std::make_unique<TQebJSONDMEpsilon>(db, dm.EpsilonConnection()), Form())
{
}

void TfrParoxosEpsilonSubmit::checkBeforeRun()
{
    // The company may have moved to another provider since the window opened; then no session is
    // asked for. The cast holds because this class's only constructor always gives the base a
    // TQebJSONDMEpsilon, and the base never replaces it.
    if (myDataRec().ParoxosId == Provider::Epsilon)
        static_cast<TQebJSONDMEpsilon&>(Data()).requireSession();
}

} // namespace qv
