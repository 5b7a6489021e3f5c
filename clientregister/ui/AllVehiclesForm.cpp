/*
 * Shows the register's vehicle entries in a grid and runs the user's commands on them, with a
 * dialog for the settling document. A command takes the chosen grid row, maps it to an index in
 * the data object's rows, runs its dialogs and register calls, then searches again or redraws.
 * SetCustomerData must come before any search, since it supplies the client, the data object and
 * the document dialog. The buttons' enabled state, set from the chosen entry's state, is the
 * shared rule that the menu, the double click and most handlers consult.
 */
#include "clientregister/ui/AllVehiclesForm.h"

#include "clientregister/ui/RegisterGrids.h"
#include "clientregister/ui/VehicleDataForm.h"
#include "masterdata/ui/ModalDialogs.h"
#include "shell/core/Async.h"
#include "shell/core/Clock.h"
#include "shell/core/Errors.h"
#include "shell/core/UserPrompt.h"
#include "shell/ui/HeaderLayout.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qv {

namespace {

// Eighteen digits at most stay below the 64-bit limit of 9223372036854775807, so a number typed
// here converts without overflow. Empty text is accepted too; whether it will do is left to
// SettlingDocumentComplete.
QValidator* DigitsOnly(QObject* parent)
{
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,18}")), parent);
}

} // namespace

// --- the settling document ---------------------------------------------------

QString TInvoiceDataForm::ExitText()
{
    return QStringLiteral("Η έξοδος του οχήματος είναι επιτρεπτή.%1Μπορείτε να επιλεξέτε παραστατικό αργότερα")
        .arg(QLatin1Char('\n'));
}

QString TInvoiceDataForm::FreeServiceText()
{
    return QStringLiteral("Έχετε επιλέξει δωρεάν υπηρεσία ή ιδιόχρηση.%1Δεν χρειάζεται συσχέτιση").arg(QLatin1Char('\n'));
}

TInvoiceDataForm::TInvoiceDataForm(TAllVehiclesDM& data, QWidget* parent)
    : QDialog(parent), m_data(data), m_bar(new QFrame(this)), m_toggle(new QPushButton(m_bar)),
      m_tabs(new QTabWidget(this)), m_serial(new QLineEdit), m_receiptNumber(new QLineEdit), m_issued(new QDateTimeEdit),
      m_mark(new QLineEdit), m_newDocument(new QPushButton(QStringLiteral("Νέο παραστατικό..."))),
      m_informationPanel(new QFrame(this)), m_information(new QLabel(m_informationPanel))
{
    setObjectName(QStringLiteral("InvoiceDataForm"));
    setWindowTitle(QStringLiteral("Συσχέτιση παραστατικού"));

    m_bar->setObjectName(QStringLiteral("pnlDocumentBar"));
    m_bar->setFrameShape(QFrame::StyledPanel);
    m_toggle->setObjectName(QStringLiteral("btnToggleTabs"));
    m_toggle->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    // Without this, Enter in one of the fields could press the toggle, as push buttons in a
    // QDialog are auto-default.
    m_toggle->setAutoDefault(false);
    auto* bar = new QHBoxLayout(m_bar);
    bar->addWidget(new QLabel(QStringLiteral("Στοιχεία Παραστατικού"), m_bar), 1);
    bar->addWidget(m_toggle);

    m_tabs->setObjectName(QStringLiteral("pcDocument"));
    auto* fiscal = new QWidget(m_tabs);
    m_serial->setObjectName(QStringLiteral("edSerial"));
    m_receiptNumber->setObjectName(QStringLiteral("edReceiptNumber"));
    m_receiptNumber->setValidator(DigitsOnly(m_receiptNumber));
    m_issued->setObjectName(QStringLiteral("dtIssued"));
    m_issued->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    m_issued->setCalendarPopup(true);
    auto* fiscalLayout = new QFormLayout(fiscal);
    fiscalLayout->addRow(QStringLiteral("Σειριακός αριθμός μηχανισμού"), m_serial);
    fiscalLayout->addRow(QStringLiteral("Αριθμός παραστατικού"), m_receiptNumber);
    fiscalLayout->addRow(QStringLiteral("Ημερομηνία και ώρα"), m_issued);
    // The tabs are addressed by index later, so the order of the two addTab calls has to agree
    // with FiscalTab and MyDataTab.
    m_tabs->addTab(fiscal, QStringLiteral("Ταμειακή-ΦΗΜ"));
    auto* mydata = new QWidget(m_tabs);
    m_mark->setObjectName(QStringLiteral("edMark"));
    m_mark->setValidator(DigitsOnly(m_mark));
    m_newDocument->setObjectName(QStringLiteral("btnNewDocument"));
    m_newDocument->setAutoDefault(false);
    // Stays hidden until setNewDocument supplies a function that can issue a document.
    m_newDocument->hide();
    auto* markRow = new QHBoxLayout;
    markRow->addWidget(m_mark, 1);
    markRow->addWidget(m_newDocument);
    auto* mydataLayout = new QFormLayout(mydata);
    mydataLayout->addRow(QStringLiteral("MARK"), markRow);
    m_tabs->addTab(mydata, QStringLiteral("MyData"));
    m_tabs->hide();

    m_informationPanel->setObjectName(QStringLiteral("pnlInformation"));
    m_informationPanel->setFrameShape(QFrame::StyledPanel);
    m_information->setObjectName(QStringLiteral("lbInformation"));
    m_information->setWordWrap(true);
    (new QVBoxLayout(m_informationPanel))->addWidget(m_information);
    setExitText();

    QHBoxLayout* buttons = RegisterDialogButtons(this, m_ok, m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_bar);
    layout->addWidget(m_tabs);
    layout->addWidget(m_informationPanel);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(460, 260);

    // isHidden tells whether the tabs themselves were hidden, whatever the state of the dialog
    // around them, so each click reverses the last explicit choice.
    connect(m_toggle, &QPushButton::clicked, this, [this] { m_tabs->setVisible(m_tabs->isHidden()); });
    // applyRule uses m_ok, so it is connected only after RegisterDialogButtons has filled that in;
    // adding the first tab above already emits currentChanged.
    connect(m_tabs, &QTabWidget::currentChanged, this, &TInvoiceDataForm::applyRule);
    for (QLineEdit* e : {m_serial, m_receiptNumber, m_mark})
        connect(e, &QLineEdit::textChanged, this, &TInvoiceDataForm::applyRule);
    connect(m_newDocument, &QPushButton::clicked, this, &TInvoiceDataForm::NewDocumentClick);
    connect(m_ok, &QPushButton::clicked, this, &TInvoiceDataForm::OkClick);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TInvoiceDataForm::setVehicle(quint64 vehicleId, const QString& plate)
{
    m_vehicleId = vehicleId;
    m_plate = plate;
}

void TInvoiceDataForm::setExitText() { m_information->setText(ExitText()); }

// An empty function hides the button again.
void TInvoiceDataForm::setNewDocument(TNewSettlingDocument newDocument)
{
    m_issueDocument = std::move(newDocument);
    m_newDocument->setVisible(bool(m_issueDocument));
}

// The document is issued in the editor; its MARK waits here for OK.
void TInvoiceDataForm::NewDocumentClick()
{
    if (!m_issueDocument)
        return;
    // Stays empty when the function raises or returns no MARK; the field then keeps what it held.
    std::optional<QString> mark;
    RunReportingErrors([&] { mark = m_issueDocument(this); });
    if (mark)
        m_mark->setText(*mark);
}

// Prepares the dialog afresh from the kind and the allow-empty flag, so both have to be set before
// it is shown. What was typed for an earlier vehicle is cleared, and the issue time starts at the
// current time.
void TInvoiceDataForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_serial->clear();
    m_receiptNumber->clear();
    m_mark->clear();
    m_issued->setDateTime(Clock::current().now());
    m_informationPanel->setVisible(m_allowEmptyStrings);
    // Kinds 1 and 2 are settled by a MARK and kind 3 by a fiscal receipt. Any other kind, such as
    // 0, hides the document fields and shows the free-service text.
    const bool byMark = m_invoiceKindId == 1 || m_invoiceKindId == 2;
    const bool byReceipt = m_invoiceKindId == 3;
    if (!byMark && !byReceipt) {
        m_bar->hide();
        m_tabs->hide();
        m_informationPanel->show();
        m_information->setText(FreeServiceText());
    } else {
        m_bar->show();
        m_tabs->setTabVisible(FiscalTab, byReceipt);
        m_tabs->setTabVisible(MyDataTab, byMark);
        m_tabs->setCurrentIndex(byReceipt ? FiscalTab : MyDataTab);
        // A document that must be given shows its fields; an exit keeps them
        // folded under the bar until asked for.
        m_tabs->setVisible(!m_allowEmptyStrings);
    }
    // Setting the flag does not run the rule by itself, and clearing fields that are already empty
    // emits no signal, so OK is brought up to date here.
    applyRule();
    if (!m_tabs->isHidden())
        (byReceipt ? m_serial : m_mark)->setFocus();
}

void TInvoiceDataForm::hideEvent(QHideEvent* event)
{
    // The permission to leave the document empty lasts for one showing; the next caller has to
    // grant it again.
    m_allowEmptyStrings = false;
    m_tabs->hide();
    QDialog::hideEvent(event);
}

// Reads the fields into a document whose source follows the current tab. The other tab's text is
// copied too but has no effect, because the completeness rule and the body look only at the
// source's own fields.
TSettlingDocument TInvoiceDataForm::document() const
{
    TSettlingDocument d;
    const bool fiscal = m_bar->isVisibleTo(this) && m_tabs->currentIndex() == FiscalTab;
    d.source = fiscal ? TSettlingDocument::Source::FiscalReceipt : TSettlingDocument::Source::MyData;
    // With the bar hidden no document applies. The result is an empty MyData document, for which
    // SettlingDocumentBody gives nothing and SendDocument returns true without a call.
    if (m_bar->isHidden())
        return d;
    d.serial = m_serial->text();
    d.receiptNumber = m_receiptNumber->text();
    d.issued = m_issued->dateTime();
    d.mark = m_mark->text();
    return d;
}

// With empty documents allowed OK is always enabled; otherwise the receipt needs both serial and
// number, or the MARK must be filled in.
void TInvoiceDataForm::applyRule() { m_ok->setEnabled(SettlingDocumentComplete(document(), m_allowEmptyStrings)); }

void TInvoiceDataForm::OkClick()
{
    if (!m_ok->isEnabled())
        return;
    // Stays false when the register refuses or an error is raised, which keeps the dialog open
    // with the typed values for another try.
    bool sent = false;
    RunReportingErrors([&] { sent = m_data.SendDocument(m_vehicleId, m_plate, document()); });
    if (sent)
        accept();
}

// --- the vehicles window -----------------------------------------------------

TAllVehiclesForm::TAllVehiclesForm(Database& db, TRegisterClients& clients, QWidget* parent)
    : TChildBaseForm(parent), m_db(db), m_clients(clients)
{
    setObjectName(QStringLiteral("AllVehiclesForm"));
    // The first search starts 200 ms after the window is first shown instead of inside showEvent,
    // so the window can appear before the register is called.
    m_showTimer.setSingleShot(true);
    m_showTimer.setInterval(200);
    connect(&m_showTimer, &QTimer::timeout, this, &TAllVehiclesForm::ShowTimerTimer);
    m_vehicleDataForm = new TVehicleDataForm(db, this);
    build();
}

TAllVehiclesForm::~TAllVehiclesForm()
{
    // The dialogs borrow the client: they go first, then the client, so that
    // the next window of the type starts afresh.
    delete m_vehicleDataForm;
    delete m_invoiceDataForm;
    // The data object refers to the client and the document dialog refers to the data object,
    // hence its place between the two.
    m_data.reset();
    // The type is stored only once a client was obtained, so a window whose SetCustomerData raised
    // removes nothing.
    if (m_formServiceType)
        m_clients.RemoveCustomer(m_formServiceType);
}

void TAllVehiclesForm::build()
{
    auto* searchBox = new QGroupBox(QStringLiteral("Αναζήτηση"), this);
    m_search = new QLineEdit(searchBox);
    m_search->setObjectName(QStringLiteral("edSearch"));
    m_searchButton = new QPushButton(searchBox);
    m_searchButton->setObjectName(QStringLiteral("btnSearch"));
    m_searchButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    auto* searchLayout = new QHBoxLayout(searchBox);
    searchLayout->addWidget(m_search, 1);
    searchLayout->addWidget(m_searchButton);

    auto* groupBox = new QGroupBox(QStringLiteral("Να εμφανίζονται μόνο οι "), this);
    groupBox->setObjectName(QStringLiteral("rgState"));
    auto* groupLayout = new QHBoxLayout(groupBox);
    const QString captions[] = {QStringLiteral("Εκκρεμείς"), QStringLiteral("Ολοκληρωθήσες"), QStringLiteral("Ακυρωθήσες")};
    for (int i = 0; i < 3; ++i) {
        m_groups[i] = new QRadioButton(captions[i], groupBox);
        m_groups[i]->setObjectName(QStringLiteral("rbState%1").arg(i));
        groupLayout->addWidget(m_groups[i]);
        // Changing the choice toggles two buttons, one off and one on; reacting only to the one
        // turned on gives a single search. Checking the first button below searches nothing, as
        // there is no data object yet.
        connect(m_groups[i], &QRadioButton::toggled, this, [this](bool on) {
            if (on && m_data)
                Refresh();
        });
    }
    m_groups[0]->setChecked(true);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("lbCount"));
    m_count->setMinimumWidth(110);
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_search->setMinimumWidth(180);
    auto* top = new QHBoxLayout;
    top->addWidget(searchBox);
    top->addWidget(groupBox);
    top->addStretch(1);
    top->addWidget(m_count);

    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("lvVehicles"));
    SetUpRegisterGrid(m_grid, TRegisterListRow::Titles, LayoutName);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);

    const auto button = [this](const QString& caption, const char* name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    m_new = button(QStringLiteral("Νέα καταχώριση"), "btnNew");
    m_update = button(QStringLiteral("Ενημέρωση"), "btnUpdate");
    m_exit = button(ExitCaption, "btnExit");
    m_document = button(QStringLiteral("Παραστατικό"), "btnDocument");
    m_cancel = button(QStringLiteral("Ακύρωση κινήσεων"), "btnCancel");
    auto* bottom = new QHBoxLayout;
    for (QPushButton* b : {m_new, m_update, m_exit, m_document, m_cancel})
        bottom->addWidget(b);
    bottom->addStretch();

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("pmVehicles"));
    m_exitAction = m_menu->addAction(ExitCaption);
    m_cancelAction = m_menu->addAction(QStringLiteral("Ακύρωση"));
    m_cancelAction->setVisible(false);
    // Shares CancelClick with the button, so it cancels the chosen row and asks for no id.
    m_cancelByIdAction = m_menu->addAction(QStringLiteral("Ακύρωση από το ID"));
    m_menu->addSeparator();
    m_documentAction = m_menu->addAction(QStringLiteral("Καταχώριση παραστατικού..."));
    m_correlateAction = m_menu->addAction(QStringLiteral("Συσχέτιση..."));
    m_correlateAction->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);
    setTabOrder(m_search, m_searchButton);
    setTabOrder(m_searchButton, m_groups[0]);
    setTabOrder(m_groups[0], m_grid);
    setTabOrder(m_grid, m_new);

    connect(m_searchButton, &QPushButton::clicked, this, &TAllVehiclesForm::Refresh);
    connect(m_grid, &QTableWidget::itemSelectionChanged, this, &TAllVehiclesForm::setButtons);
    // A double click obeys the same state rule as the button, so an entry in state 5, for example,
    // does not open for update.
    connect(m_grid, &QTableWidget::itemDoubleClicked, this, [this] {
        if (m_update->isEnabled())
            UpdateClick();
    });
    // The position arrives in viewport coordinates, so it is the viewport, not the grid, that maps
    // it to the screen.
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        preparePopup();
        m_menu->popup(m_grid->viewport()->mapToGlobal(at));
    });
    connect(m_new, &QPushButton::clicked, this, &TAllVehiclesForm::NewEntryClick);
    connect(m_update, &QPushButton::clicked, this, &TAllVehiclesForm::UpdateClick);
    connect(m_exit, &QPushButton::clicked, this, &TAllVehiclesForm::ExitClick);
    connect(m_document, &QPushButton::clicked, this, &TAllVehiclesForm::DocumentClick);
    connect(m_cancel, &QPushButton::clicked, this, &TAllVehiclesForm::CancelClick);
    connect(m_exitAction, &QAction::triggered, this, &TAllVehiclesForm::ExitClick);
    connect(m_cancelAction, &QAction::triggered, this, &TAllVehiclesForm::CancelClick);
    connect(m_cancelByIdAction, &QAction::triggered, this, &TAllVehiclesForm::CancelClick);
    connect(m_documentAction, &QAction::triggered, this, &TAllVehiclesForm::DocumentClick);
    // Nothing is chosen and no client is set yet, so this leaves all five buttons disabled.
    setButtons();
}

// Connects the window to one service type. The order matters: the client is checked before any
// member that depends on it is made, and the data object must exist before the document dialog,
// which keeps a reference to it.
void TAllVehiclesForm::SetCustomerData(int serviceType, const TRegisterAccount& account)
{
    m_client = m_clients.GetCustomer(serviceType, account, BehindWaitPanel());
    if (!m_client)
        throw Error(QStringLiteral("Η υπηρεσία ψηφιακού πελατολογίου\r\nδεν έχει ενεργοποιηθεί!"));
    m_formServiceType = serviceType;
    m_data = std::make_unique<TAllVehiclesDM>(m_db, *m_client, BehindWaitPanel());
    m_invoiceDataForm = new TInvoiceDataForm(*m_data, this);
    setWindowTitle(m_client->ServiceDescription());
    m_vehicleDataForm->seteCustomer(m_client);
    const QString exitCaption = serviceType == 10 ? RentalExitCaption : ExitCaption;
    m_exit->setText(exitCaption);
    m_exitAction->setText(exitCaption);
}

// Has an effect only after SetCustomerData has made the dialog; a function given earlier is
// dropped.
void TAllVehiclesForm::setNewDocument(TNewSettlingDocument newDocument)
{
    if (m_invoiceDataForm)
        m_invoiceDataForm->setNewDocument(std::move(newDocument));
}

// Like setNewDocument, it needs SetCustomerData first; without a client the branches are
// discarded.
void TAllVehiclesForm::SetBranches(RegisterJson branches)
{
    if (m_client)
        m_client->SetBranches(std::move(branches));
}

void TAllVehiclesForm::showEvent(QShowEvent* event)
{
    TChildBaseForm::showEvent(event);
    if (m_shown)
        return;
    // Only the first show places the window and starts the search; showing it again later keeps
    // its position and rows.
    m_shown = true;
    // The parent is such a frame only when the window sits in an MDI area; otherwise it stays
    // where it is.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->move(20, 20);
    m_showTimer.start();
}

void TAllVehiclesForm::ShowTimerTimer()
{
    m_showTimer.stop();
    Refresh();
}

void TAllVehiclesForm::closeEvent(QCloseEvent* event)
{
    // Saved under the name that SetUpRegisterGrid was given in build, so both refer to the same
    // layout.
    SaveHeaderLayout(m_grid->horizontalHeader(), LayoutName);
    TChildBaseForm::closeEvent(event);
}

TSearchType TAllVehiclesForm::group() const
{
    for (int i = 0; i < 3; ++i)
        if (m_groups[i]->isChecked())
            return TSearchType(i);
    return TSearchType::stPending;
}

// Searches with the current text and group, then redraws even after a failure, since the data
// object has dropped its old rows by then. The selection is lost; callers that want it back use
// selectId afterwards.
void TAllVehiclesForm::Refresh()
{
    if (!m_data)
        return;
    bool found = false;
    RunReportingErrors([&] { found = m_data->Refresh(m_search->text(), group()); });
    showRows();
    if (found)
        m_count->setText(QStringLiteral("Εγγραφές: %1").arg(m_data->rows().size()));
}

void TAllVehiclesForm::showRows()
{
    ShowRegisterRows(m_grid, m_data ? m_data->rows() : QList<TRegisterListRow>{}, true);
    // Commands act on the chosen row, so no selection may carry over from the old rows to whatever
    // now stands in their place.
    m_grid->clearSelection();
    setButtons();
}

// The result is an index into the data object's rows, not a grid row number, and -1 when nothing
// is chosen or no client is set.
int TAllVehiclesForm::chosenRow() const { return m_data ? ChosenRegisterRow(m_grid) : -1; }

// Applies the state rules to the buttons. The handlers for exit, document and cancel test these
// buttons again before acting, so a change of rule in TVehicleCommands reaches them through here.
void TAllVehiclesForm::setButtons()
{
    const int row = chosenRow();
    const TVehicleCommands c =
        TVehicleCommands::forState(row >= 0 ? std::optional<int>(m_data->rows()[row].state) : std::nullopt);
    m_update->setEnabled(c.update);
    m_exit->setEnabled(c.exit);
    m_document->setEnabled(c.document);
    m_cancel->setEnabled(c.cancel);
    // A new entry needs no chosen row, only a client.
    m_new->setEnabled(m_data != nullptr);
}

// The actions are not updated when the selection changes, so they copy the buttons' state just
// before the menu opens.
void TAllVehiclesForm::preparePopup()
{
    m_exitAction->setEnabled(m_exit->isEnabled());
    m_documentAction->setEnabled(m_document->isEnabled());
    m_cancelAction->setEnabled(m_cancel->isEnabled());
    m_cancelByIdAction->setEnabled(m_cancel->isEnabled());
}

// Finds an entry again after a search has rebuilt the rows. The first cell of a grid row carries
// the index of its entry, so the entry at index 4 is found even when the grid shows it in row 0.
// An id that is no longer listed gives -1 and selects nothing.
void TAllVehiclesForm::selectId(quint64 id)
{
    const int row = m_data->rowOf(id);
    for (int r = 0; r < m_grid->rowCount(); ++r)
        if (m_grid->item(r, 0)->data(Qt::UserRole).toInt() == row && row >= 0) {
            m_grid->selectRow(r);
            break;
        }
    setButtons();
}

void TAllVehiclesForm::NewEntryClick()
{
    if (!m_data)
        return;
    // An empty plate opens the form for a new entry, not for the one edited before.
    m_vehicleDataForm->setPlateNumber(QString());
    if (RunModal(*m_vehicleDataForm) == QDialog::Accepted)
        Refresh();
}

void TAllVehiclesForm::UpdateClick()
{
    const int row = chosenRow();
    if (row < 0)
        return;
    m_vehicleDataForm->setVehicleData(m_data->rows()[row].entry);
    if (RunModal(*m_vehicleDataForm) != QDialog::Accepted)
        return;
    // Taken from the form before the search, because row indexes may differ afterwards and only
    // the id still finds the entry.
    const quint64 id = m_vehicleDataForm->VehicleID();
    Refresh();
    selectId(id);
}

// Sets up the document dialog for one row and runs it; true means OK went through, including the
// case where there was no document to send. The setters come before RunModal because showEvent
// reads the flag and the kind.
bool TAllVehiclesForm::runInvoiceDataForm(const TRegisterListRow& row, bool allowEmpty)
{
    m_invoiceDataForm->setAllowEmptyStrings(allowEmpty);
    m_invoiceDataForm->setVehicle(row.id, row.plate);
    m_invoiceDataForm->setInvoiceKindId(SettlingDocumentKind(row.entry));
    // An earlier vehicle without a document may have left the free-service text in the label, so
    // the exit text is put back each time.
    m_invoiceDataForm->setExitText();
    return RunModal(*m_invoiceDataForm) == QDialog::Accepted;
}

// Runs the step an entry still needs before its exit, then completes it. State 1 goes through the
// vehicle form and state 3 through the document dialog, where the document may be left out; state
// 4, the remaining one that enables the button, is completed as listed.
void TAllVehiclesForm::ExitClick()
{
    const int index = chosenRow();
    if (index < 0 || !m_exit->isEnabled())
        return;
    const TRegisterListRow row = m_data->rows()[index];
    RunReportingErrors([&] {
        std::optional<RegisterJson> entry;
        if (row.state == 1) {
            m_vehicleDataForm->setVehicleData(row.entry);
            // This return leaves only the lambda; a cancelled dialog thus ends the command before
            // Complete is called.
            if (RunModal(*m_vehicleDataForm) != QDialog::Accepted)
                return;
            entry = m_data->ReadEntry(m_vehicleDataForm->VehicleID());
        } else if (row.state == 3) {
            if (!runInvoiceDataForm(row, true))
                return;
            // The dialog may have just sent a document, so the entry is read again instead of
            // completing the listed copy. A failed read gives an empty entry, which Complete
            // reports as a failed exit.
            entry = m_data->ReadEntry(row.id);
        } else {
            entry = row.entry;
        }
        if (m_data->Complete(entry))
            Refresh();
    });
}

void TAllVehiclesForm::DocumentClick()
{
    const int index = chosenRow();
    if (index < 0 || !m_document->isEnabled())
        return;
    // A copy, not a reference: Refresh below clears the list, and row.id is still needed after it.
    const TRegisterListRow row = m_data->rows()[index];
    // Unlike in the exit, the document may not be left out here, so OK stays disabled until its
    // fields are filled in.
    if (!runInvoiceDataForm(row, false))
        return;
    Refresh();
    selectId(row.id);
}

void TAllVehiclesForm::CancelClick()
{
    if (!m_data || !m_cancel->isEnabled())
        return;
    if (!UserPrompt::current().confirm(TAllVehiclesDM::AskCancel))
        return;
    // Read after the question has been answered, so the index fits the rows as they are at that
    // moment.
    const int row = chosenRow();
    if (row < 0)
        return;
    bool cancelled = false;
    RunReportingErrors([&] { cancelled = m_data->CancelRow(row); });
    if (cancelled) {
        // Nothing is searched again, but the grid has to be redrawn: its cells hold row indexes,
        // and removing row 2 of 5 turns rows 3 and 4 into 2 and 3.
        showRows();
        m_count->setText(QStringLiteral("Εγγραφές: %1").arg(m_data->rows().size()));
    }
}

} // namespace qv
