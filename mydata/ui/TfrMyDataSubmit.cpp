#include "mydata/ui/TfrMyDataSubmit.h"

#include "mydata/IssuedDocuments.h"
#include "mydata/MyDataSubmitDM.h"
#include "mydata/MyDataSubmitFilter.h"
#include "mydata/UnstagedDocuments.h"
#include "mydata/ui/MyDataSubmitModel.h"
#include "mydata/ui/PeriodPicker.h"
#include "shell/app/TDmMain.h"
#include "shell/core/Async.h"
#include "shell/core/Clock.h"
#include "shell/core/DailyLog.h"
#include "shell/core/LogCategories.h"
#include "shell/core/UserPrompt.h"
#include "shell/core/WaitMessage.h"
#include "shell/db/Database.h"
#include "shell/ui/CheckComboBox.h"
#include "shell/ui/FormKeys.h"
#include "shell/ui/GridModel.h"
#include "shell/ui/HeaderLayout.h"
#include "shell/ui/LongTexts.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace qv {

namespace {

// The grid column whose title was clicked last, for every instance of the
// window and for the life of the program.
int LastSortedColumn = -1;

} // namespace

TfrMyDataSubmit::TfrMyDataSubmit(QWidget* parent, bool AAutoSubmit, Database& db, TDmMain& dm, InvoiceBuilder builder)
    : QDialog(parent), m_data(std::make_unique<TMyDataSubmitDM>(db, std::move(builder))), m_db(db), m_dm(dm)
{
    setObjectName(QStringLiteral("frMyDataSubmit"));
    m_data->setPAutoSubmit(AAutoSubmit);
    m_data->setOnNoRecordToSumbit([this](TMyDataSubmitDM&) { NoRecordToSubmit(); });
    // The window keeps painting under its wait panel while myDATA answers.
    m_data->setRunOutside(WhileWindowsPaint());
    build();
    FormCreate();
    qApp->installEventFilter(this);
}

TfrMyDataSubmit::~TfrMyDataSubmit()
{
    ReleaseGridModel(dbgSendToMyDATA);
    qApp->removeEventFilter(this);
}

void TfrMyDataSubmit::build()
{
    setWindowTitle(QStringLiteral("Αποστολή δεδομένων MyData"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    // Its work is a list of the period's documents and their amounts: it
    // opens as wide as the screen it opens on allows (its frame fitted in as
    // it shows), and tall enough for a page of rows. At 1024 pixels the
    // amounts were out of sight, and the list, shown only after a search,
    // was left one and a half rows tall.
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    resize(std::max(ClientWidth, screen ? screen->availableGeometry().width() : 0), ClientHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    tbmyDATA = new QToolBar(this);
    tbmyDATA->setObjectName(QStringLiteral("tbmyDATA"));
    tbmyDATA->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tlbSearch = tbmyDATA->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QStringLiteral("Ευρετήριο"));
    tlbSearch->setObjectName(QStringLiteral("tlbSearch"));
    tlbEdit = tbmyDATA->addAction(QStringLiteral("Επεξεργασία"));
    tlbEdit->setObjectName(QStringLiteral("tlbEdit"));
    tlbEdit->setEnabled(false);
    tlbEdit->setVisible(false);
    tlbSend = tbmyDATA->addAction(style()->standardIcon(QStyle::SP_ArrowUp), QStringLiteral("Διαβίβαση συνόψεων"));
    tlbSend->setObjectName(QStringLiteral("tlbSend"));
    tlbCancel =
        tbmyDATA->addAction(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Διαβίβαση ακυρωτικών"));
    tlbCancel->setObjectName(QStringLiteral("tlbCancel"));
    layout->addWidget(tbmyDATA);
    connect(tlbSearch, &QAction::triggered, this, &TfrMyDataSubmit::tlbSearchClick);
    connect(tlbSend, &QAction::triggered, this, &TfrMyDataSubmit::tlbSendClick);
    connect(tlbCancel, &QAction::triggered, this, &TfrMyDataSubmit::tlbCancelClick);

    // Filter panel.
    plmyDATAFilter = new QFrame(this);
    plmyDATAFilter->setObjectName(QStringLiteral("plmyDATAFilter"));
    auto* filter = new QGridLayout(plmyDATAFilter);
    lbInfo = new QLabel(QStringLiteral("Επιλέγουμε ημερομηνία και μετά πατάμε ευρετήριο. Στη συνέχια πατάμε διαβίβαση "
                                       "συνόψεων και διαβίβαση ακυρωτικών."),
                        plmyDATAFilter);
    lbInfo->setObjectName(QStringLiteral("lbInfo"));
    lbInfo->setWordWrap(true);
    filter->addWidget(lbInfo, 0, 0, 1, 6);

    m_period = new TPeriodPicker(plmyDATAFilter);
    filter->addWidget(m_period, 1, 0, 1, 6);

    Panel4 = new QPushButton(QStringLiteral("Για Προχωρημένους"), plmyDATAFilter);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setFlat(true);
    QFont bold = Panel4->font();
    bold.setBold(true);
    Panel4->setFont(bold);
    filter->addWidget(Panel4, 2, 0, 1, 6);
    connect(Panel4, &QPushButton::clicked, this, &TfrMyDataSubmit::Panel4Click);

    Panel3 = new QFrame(plmyDATAFilter);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto* advanced = new QGridLayout(Panel3);
    eMarkIDFrom = new QLineEdit(Panel3);
    eMarkIDFrom->setObjectName(QStringLiteral("eMarkIDFrom"));
    eMarkIDTo = new QLineEdit(Panel3);
    eMarkIDTo->setObjectName(QStringLiteral("eMarkIDTo"));
    ccbInvoiceType = new TCheckComboBox(Panel3);
    ccbInvoiceType->setObjectName(QStringLiteral("ccbInvoiceType"));
    cbsInfo = new QComboBox(Panel3);
    cbsInfo->setObjectName(QStringLiteral("cbsInfo"));
    cbsInfo->addItems({QStringLiteral("0.Καμία (Πλήρης διαβίβαση)"), QStringLiteral("1.Διαβίβαση σύνοψης"),
                       QStringLiteral("2.Ασυμφωνία"), QStringLiteral("3.Ακύρωση σύνοψης"),
                       QStringLiteral("4.Καμία (Ακυρωμένη)")});
    cbsInfo->setCurrentIndex(-1);
    advanced->addWidget(new QLabel(QStringLiteral("Mark ID:"), Panel3), 0, 0);
    advanced->addWidget(eMarkIDFrom, 0, 1);
    advanced->addWidget(new QLabel(QStringLiteral("Έως:"), Panel3), 0, 2);
    advanced->addWidget(eMarkIDTo, 0, 3);
    advanced->addWidget(new QLabel(QStringLiteral("Είδος παραστατικού:"), Panel3), 1, 0);
    advanced->addWidget(ccbInvoiceType, 1, 1, 1, 3);
    advanced->addWidget(new QLabel(QStringLiteral("Ενέργεια:"), Panel3), 2, 0);
    advanced->addWidget(cbsInfo, 2, 1, 1, 3);
    filter->addWidget(Panel3, 3, 0, 1, 6);
    Panel3->hide();
    filter->setRowStretch(4, 1);
    layout->addWidget(plmyDATAFilter, 1);

    // Result panel.
    plmyDATAGrid = new QFrame(this);
    plmyDATAGrid->setObjectName(QStringLiteral("plmyDATAGrid"));
    auto* gridLayout = new QVBoxLayout(plmyDATAGrid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    dbgSendToMyDATA = new QTableView(plmyDATAGrid);
    dbgSendToMyDATA->setObjectName(QStringLiteral("dbgSendToMyDATA"));
    m_model = new MyDataSubmitModel(m_data.get(), this);
    dbgSendToMyDATA->setModel(m_model);
    dbgSendToMyDATA->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgSendToMyDATA->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgSendToMyDATA->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgSendToMyDATA->setSortingEnabled(false);
    dbgSendToMyDATA->horizontalHeader()->setSectionsClickable(true);
    // Titles and amounts read whole, fitted to every search's rows; a
    // refusal's reasons, several lines and often longer than the column may
    // grow, wrap in it, their row as tall as they need.
    FitColumnsToContent(dbgSendToMyDATA);
    WrapColumnTexts(dbgSendToMyDATA, MyDataSubmitModel::ReasonsColumn());
    KeepWholeTextInTip(dbgSendToMyDATA); // a long name, where the row has no reasons to tell
    connect(dbgSendToMyDATA->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TfrMyDataSubmit::dbgSendToMyDATATitleClick);
    gridLayout->addWidget(dbgSendToMyDATA);
    plmyDATAGrid->hide();
    layout->addWidget(plmyDATAGrid, 1);
}

void TfrMyDataSubmit::FormCreate()
{
    for (const auto& [id, text] : m_data->InvoiceTypes())
        ccbInvoiceType->addCheckItem(text, id);
}

bool TfrMyDataSubmit::filterPanelShown() const { return !plmyDATAFilter->isHidden(); }
bool TfrMyDataSubmit::resultPanelShown() const { return !plmyDATAGrid->isHidden(); }

QList<int> TfrMyDataSubmit::checkedInvoiceTypes() const { return ccbInvoiceType->checkedIds(); }

void TfrMyDataSubmit::setInvoiceTypeChecked(int invoiceTypeId, bool checked)
{
    ccbInvoiceType->setChecked(invoiceTypeId, checked);
}

// ---- handlers ---------------------------------------------------------------------

void TfrMyDataSubmit::Panel4Click() { Panel3->setVisible(Panel3->isHidden()); }

void TfrMyDataSubmit::tlbSearchClick()
{
    try {
        SearchDocuments();
    } catch (...) {
        ReportUnhandledException(std::current_exception());
    }
}

void TfrMyDataSubmit::SearchDocuments()
{
    if (filterPanelShown()) {
        tlbSearch->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
        plmyDATAFilter->hide();

        TMyDataSubmitCriteria criteria;
        criteria.markFrom = eMarkIDFrom->text();
        criteria.markTo = eMarkIDTo->text();
        criteria.dateFrom = m_period->from();
        criteria.dateTo = m_period->to();
        criteria.invoiceTypeIds = checkedInvoiceTypes();
        if (cbsInfo->currentIndex() >= 0)
            criteria.sInfo = cbsInfo->currentIndex();

        // An issued document whose staging never came about is staged
        // first, as the road after its issue would have staged it; one whose
        // staging fails is listed below with its reason (a document without
        // a MARK or a state, so not when the search asks for either).
        const TUnstagedStaging staging = StageUnstagedDocuments(m_db, m_dm, criteria.dateFrom, criteria.dateTo);
        // As the company stands now, which the staging has just read: another
        // workstation may have changed what the search depends on (the
        // goods-movement start) meanwhile.
        lMyDataRec = staging.settings;
        m_data->setSelection(BuildMyDataSubmitFilter(criteria, lMyDataRec, lMyDataRec.MyDataStartDate));
        m_data->Open();
        const bool stateless = criteria.markFrom.trimmed().isEmpty() && !criteria.sInfo;
        m_model->setUnstaged(stateless ? ReadUnstagedDocuments(m_db, staging.failed, criteria.invoiceTypeIds)
                                       : QList<TUnstagedDocument>());
        FIsFiltered = true;
        plmyDATAGrid->show();
        dbgSendToMyDATA->setFocus();
        return;
    }
    plmyDATAFilter->show();
    tlbSearch->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    FIsFiltered = false;
    m_period->choice()->setFocus();
    plmyDATAGrid->hide();
    m_data->Close();
    m_model->setUnstaged({});
}

void TfrMyDataSubmit::tlbSendClick() { runOnListing(false); }
void TfrMyDataSubmit::tlbCancelClick() { runOnListing(true); }

void TfrMyDataSubmit::runOnListing(bool cancel)
{
    if (!resultPanelShown() || !FIsFiltered)
        return;
    const int count = m_data->RecordCount();
    if (count == 0)
        return;
    try {
        for (int i = 1; i <= count; ++i) {
            Clock::current().sleepMs(100);
            HideWaitMessage();
            ShowWaitMessage(QStringLiteral("Υπολογισμός Mydata ") + QString::number(i));
        }
        ShowWaitMessage(QStringLiteral("Τελικός Υπολογισμός!"));
        WriteDailyLog(lMyDataRec.CompanyVatNum
                          + (cancel ? QStringLiteral(" MyDATA_SUBMITFORM CancelInvoice (rec-count: ")
                                    : QStringLiteral(" MyDATA_SUBMITFORM Invoice (rec-count: "))
                          + QString::number(count) + QLatin1Char(')'),
                      LogCategory::MyDataSubmissions);
        if (cancel)
            m_data->aCancel_myDATA();
        else
            m_data->aSendTo_myDATA();
    } catch (...) {
        HideWaitMessage();
        ReportUnhandledException(std::current_exception());
        return;
    }
    HideWaitMessage();
}

void TfrMyDataSubmit::NoRecordToSubmit() { UserPrompt::current().inform(NoRecordsText); }

void TfrMyDataSubmit::dbgSendToMyDATATitleClick(int column)
{
    if (LastSortedColumn != -1)
        m_model->setBoldColumn(-1);
    m_model->setBoldColumn(column);
    LastSortedColumn = column;
    m_data->SortClientDataSet(m_model->fieldOf(column));
}

void TfrMyDataSubmit::ResetTitleFonts() { m_model->setBoldColumn(-1); }

void TfrMyDataSubmit::closeEvent(QCloseEvent* event)
{
    ResetTitleFonts();
    QDialog::closeEvent(event);
}

bool TfrMyDataSubmit::eventFilter(QObject* watched, QEvent* event)
{
    // Enter moves to the next control and goes no further.
    QWidget* widget = EnterPressedIn(this, watched, event);
    if (!widget || qobject_cast<QPushButton*>(widget))
        return QDialog::eventFilter(watched, event);
    FocusNextInForm(this, widget);
    return true;
}

} // namespace qv
