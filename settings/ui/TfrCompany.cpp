/*
 * Shows the company's record on six tabs and ends the program when something read once per run has
 * changed. The constructor opens the record, builds the pages on its fields and attaches the data
 * module; after that fieldEdited keeps the derived displays in step with the record. Branches,
 * register services and the register user are stored by their own commands, apart from the
 * window's save. A save, a change of the services and a new register user all meet in endProgram,
 * which acts once. The provider's fields stay hidden until the administrator code is given.
 */
#include "settings/ui/TfrCompany.h"

#include "masterdata/ui/EditForm.h"
#include "masterdata/ui/ModalDialogs.h"
#include "masterdata/ui/TMasterDetailGrid.h"
#include "settings/Branches.h"
#include "settings/ui/TfrNewBranch.h"
#include "shell/core/Errors.h"
#include "shell/core/UserPrompt.h"
#include "shell/core/Async.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qv {

namespace {

// Makes a field for display only: its text can still be clicked, selected and copied, but Tab
// passes over it and nothing can be typed.
QLineEdit* shownOnly(QLineEdit* edit, const char* name)
{
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::ClickFocus);
    return edit;
}

} // namespace

TfrCompany::TfrCompany(Database& db, Hooks hooks, QWidget* parent)
    : TMasterEditWindow(EditWindowConfig{.cancelAsksToSave = false}, parent), m_data(db), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("frCompany"));
    // The record must be open before the pages are built: the branches tab filters by its COMPANY
    // and the services tab looks at whether the secrets are already stored.
    m_data.openCompany();

    auto* layout = new QVBoxLayout(body());
    m_tabs = new QTabWidget(body());
    m_tabs->setObjectName(QStringLiteral("pcCompany"));
    layout->addWidget(m_tabs);
    buildGeneral(AddTabPage(m_tabs, "tsGeneral", QStringLiteral("Γενικά στοιχεία")));
    buildAddress(AddTabPage(m_tabs, "tsAddress", QStringLiteral("Διεύθυνση / Επικοινωνία")));
    buildEnglish(AddTabPage(m_tabs, "tsEnglish", QStringLiteral("Ξενόγλωσσα στοιχεία")));
    buildBranches(AddTabPage(m_tabs, "tsBranches", QStringLiteral("Υποκαταστήματα")));
    buildServices(AddTabPage(m_tabs, "tsWebServices", QStringLiteral("Κωδικοί Web Services")));
    buildProvider(AddTabPage(m_tabs, "tsProvider", QStringLiteral("Πάροχος Ηλ.Τιμ.")));

    attach(m_data);
    const TCompany& r = m_data.record();
    // The stored number counts as already checked, so leaving the field without a change raises no
    // warning.
    m_afmChecked = r.AFM;
    showCountryNameEng();
    showProvider();
    refreshServices();
    // A user id already stored for the client register keeps the command disabled; it is offered
    // only while ePelatesPass is empty.
    m_registerUser->setEnabled(r.ePelatesPass.isEmpty());
    setWindowTitle(r.TITLE + QLatin1Char(' ') + r.NAME);
    m_tabs->setCurrentIndex(0);
    // Connected last, since adding the first page and choosing a tab also emit currentChanged, and
    // tabChanged is meant for the user's own moves.
    connect(m_tabs, &QTabWidget::currentChanged, this, &TfrCompany::tabChanged);
    resize(860, 560);
}

void TfrCompany::buildGeneral(QWidget* page)
{
    TCompany& r = m_data.record();
    EditForm f(page);
    bindText(f.line("Επωνυμία:", 128), "NAME", r.NAME);
    bindText(f.line("Τίτλος:", 64), "TITLE", r.TITLE);
    bindText(f.line("Αρ. Γ.Ε.ΜΗ.:", 60), "GemiNum", r.GemiNum);
    bindText(f.line("Δραστηριότητα:", 128), "ACTIVITY", r.ACTIVITY);
    QLineEdit* afm = f.line("Α.Φ.Μ.:", 15);
    bindText(afm, "AFM", r.AFM);
    // The signal comes when Enter is pressed or the field loses the focus, so a half-typed number
    // is not checked at every key.
    connect(afm, &QLineEdit::editingFinished, this, &TfrCompany::checkAfm);
    bindLookup(f.combo("Δ.Ο.Υ.:"), "DOYDATA", r.DOYDATA, m_data.TaxOffices());
    bindCheck(f.check("Έλεγχος  Ορθότητας Α.Φ.Μ.:"), "COMPANYCHECKAFM", r.COMPANYCHECKAFM);
    bindNumber(f.line("Κωδικός Υποκατ. myDATA:"), "MyData_branchCode", r.MyData_branchCode);
    bindMemo(f.memo("Παρατηρήσεις:"), "Remarks", r.Remarks);
}

void TfrCompany::buildAddress(QWidget* page)
{
    TCompany& r = m_data.record();
    EditForm f(page);
    bindText(f.line("Διεύθυνση:", 100), "ADDRESS", r.ADDRESS);
    bindText(f.line("Αριθμός:", 15), "STREETNUMBER", r.STREETNUMBER);
    bindText(f.line("Περιοχή:", 100), "DISTRICT", r.DISTRICT);
    bindText(f.line("Πόλη:", 30), "CITY", r.CITY);
    bindText(f.line("Τ.Κ.:", 10), "ZIP", r.ZIP);
    bindLookup(f.combo("Χώρα:"), "CountryID", r.CountryID, CountryLookup(m_data.database()));
    bindText(f.line("Τηλ.1:", 20), "PHONE1", r.PHONE1);
    bindText(f.line("Τηλ.2:", 20), "PHONE2", r.PHONE2);
    bindText(f.line("Τηλ.3:", 20), "PHONE3", r.PHONE3);
    bindText(f.line("Fax:", 20), "FAX", r.FAX);
    bindText(f.line("e-mail 1:", 64), "EMAIL", r.EMAIL);
    bindText(f.line("e-mail 2:", 64), "EMAIL1", r.EMAIL1);
    bindText(f.line("Web page:", 64), "WEBSITE", r.WEBSITE);
}

void TfrCompany::buildEnglish(QWidget* page)
{
    TCompany& r = m_data.record();
    EditForm f(page);
    bindText(f.line("Επωνυμία:", 128), "NAMEENG", r.NAMEENG);
    bindText(f.line("Τίτλος:", 100), "TITLEENG", r.TITLEENG);
    bindText(f.line("Δραστηριότητα:", 128), "ACTIVITYENG", r.ACTIVITYENG);
    bindText(f.line("Α.Φ.Μ.:", 15), "AFMENG", r.AFMENG);
    bindText(f.line("Διεύθυνση:", 100), "ADDRESSENG", r.ADDRESSENG);
    bindText(f.line("Αριθμός:", 15), "STREETNUMBERENG", r.STREETNUMBERENG);
    bindText(f.line("Περιοχή:", 100), "DISTRICTENG", r.DISTRICTENG);
    bindText(f.line("Πόλη:", 30), "CITYENG", r.CITYENG);
    // The country has no English field of its own in the record; the name is looked up from
    // CountryID, which is chosen on the address tab.
    m_countryNameEng = shownOnly(f.line("Χώρα:"), "edCountryNameEng");
    bindMemo(f.memo("Παρατηρήσεις:"), "REMARKSENG", r.REMARKSENG);
}

void TfrCompany::buildBranches(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    m_branches = new TMasterDetailGrid(m_data.database(), BranchesListSpec(), QStringLiteral("dbgBranches"),
                                       Msg::WM_REFRESH_BRANCHES, page);
    layout->addWidget(m_branches);
    m_branches->addCommand("aNewBranch", ListCommand(QStringLiteral("Νέο Υποκατάστημα")), [this] { NewBranchClick(); });
    m_branches->addCommand("aEditBranch", ListCommand(QStringLiteral("Επεξεργασία Υποκ.")), [this] { EditBranchClick(); },
                           true);
    SqlFilter company;
    // The list is narrowed to this company's branches by its key, passed as a parameter.
    company.add(QStringLiteral("COMPANY = ?"), {m_data.record().COMPANY});
    m_branches->setFilter(company);
}

void TfrCompany::buildServices(QWidget* page)
{
    TCompany& r = m_data.record();
    auto* layout = new QVBoxLayout(page);

    auto* gsis = new QGroupBox(QStringLiteral("Έλεγχος Α.Φ.Μ."), page);
    gsis->setObjectName(QStringLiteral("gbGsis"));
    EditForm g(gsis);
    bindText(g.line("Όνομα:", 50), "CHKAFMUSRNAME", r.CHKAFMUSRNAME);
    // The field works on the typed text kept by m_data and not on the record, whose value is
    // sealed. The last argument tells only whether a password is stored already.
    bindSecret(g.line("Κωδικός:", 50), "CHKAFMPASSWD", m_data.enteredChkAfmPassword(), !r.CHKAFMPASSWD.isEmpty());
    layout->addWidget(gsis);

    auto* mydata = new QGroupBox(QStringLiteral("Ηλεκτρονικά βιβλία myDATA"), page);
    mydata->setObjectName(QStringLiteral("gbMyData"));
    EditForm m(mydata);
    bindDate(m.date("Ημ\\νία έναρξης MyData:"), "MyData_StartDate", r.MyData_StartDate);
    bindDate(m.date("Ημ\\νία έναρξης διακίνησης MyData:"), "MyData_StartDateDiak", r.MyData_StartDateDiak);
    bindCheck(m.check("Αυτόματη Αποστολή Παραστατικών:"), "MyData_autoSubmit", r.MyData_autoSubmit);
    bindCheck(m.check("Αποστολή σε Παραγωγικό Περιβάλλον:"), "MyData_IsProdUrl", r.MyData_IsProdUrl);
    bindText(m.line("Όνομα χρήστη:", 100), "MyData_AADE_UserId", r.MyData_AADE_UserId);
    bindSecret(m.line("Κωδικός API:", 100), "MyData_SubscriptionKey", m_data.enteredSubscriptionKey(),
               !r.MyData_SubscriptionKey.isEmpty());
    layout->addWidget(mydata);

    auto* registerBox = new QGroupBox(QStringLiteral("Ψηφιακό Πελατολόγιο ΑΑΔΕ"), page);
    registerBox->setObjectName(QStringLiteral("gbClientRegister"));
    auto* registerLayout = new QHBoxLayout(registerBox);
    m_services = new QTableWidget(0, 2, registerBox);
    m_services->setObjectName(QStringLiteral("dbgServices"));
    m_services->setHorizontalHeaderLabels({QStringLiteral("Κωδ.Υπηρεσίας"), QStringLiteral("Υπηρεσία")});
    m_services->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_services->setSelectionMode(QAbstractItemView::SingleSelection);
    m_services->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_services->verticalHeader()->hide();
    m_services->horizontalHeader()->setStretchLastSection(true);
    registerLayout->addWidget(m_services, 1);
    auto* commands = new QVBoxLayout;
    auto* add = new QPushButton(QStringLiteral("Επιλογή Υπηρεσίας"), registerBox);
    add->setObjectName(QStringLiteral("btnAddService"));
    // An empty std::function converts to false, so without the hook the button is disabled;
    // AddServiceClick tests the hook again for direct calls.
    add->setEnabled(bool(m_hooks.addRegisterServices));
    auto* remove = new QPushButton(QStringLiteral("Διαγραφή επιλεγμένης υπηρεσίας"), registerBox);
    remove->setObjectName(QStringLiteral("btnDeleteService"));
    m_registerUser = new QPushButton(QStringLiteral("Λήψη κωδικού"), registerBox);
    m_registerUser->setObjectName(QStringLiteral("btnGetRegisterUser"));
    commands->addWidget(add);
    commands->addWidget(remove);
    commands->addWidget(m_registerUser);
    commands->addStretch();
    registerLayout->addLayout(commands);
    layout->addWidget(registerBox, 1);
    connect(add, &QPushButton::clicked, this, &TfrCompany::AddServiceClick);
    connect(remove, &QPushButton::clicked, this, &TfrCompany::DeleteServiceClick);
    connect(m_registerUser, &QPushButton::clicked, this, &TfrCompany::GetRegisterUserClick);
}

void TfrCompany::buildProvider(QWidget* page)
{
    TCompany& r = m_data.record();
    auto* layout = new QVBoxLayout(page);
    // The provider's fields share one panel, so tabChanged can hide or show them together while
    // the tab itself stays in place.
    m_providerPanel = new QWidget(page);
    m_providerPanel->setObjectName(QStringLiteral("pnlProvider"));
    layout->addWidget(m_providerPanel);
    layout->addStretch();
    auto* panelLayout = new QVBoxLayout(m_providerPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    auto* choice = new QWidget(m_providerPanel);
    panelLayout->addWidget(choice);
    EditForm c(choice);
    bindCheck(c.check("Διαβίβαση μέσω παρόχου:"), "MyData_paroxosSubmit", r.MyData_paroxosSubmit);
    bindLookup(c.combo("Πάροχος Ηλεκτρονικής Τιμολόγησης:"), "ProviderId", r.ProviderId, m_data.Providers());

    auto* details = new QGroupBox(QStringLiteral("Στοιχεία Παρόχου"), m_providerPanel);
    details->setObjectName(QStringLiteral("gbProvider"));
    panelLayout->addWidget(details);
    EditForm d(details);
    // This box and the lines below it are not bound to the record. They belong to the chosen
    // provider's own row and are filled by showProvider.
    m_providerActive = d.check("Ενεργός:");
    m_providerActive->setObjectName(QStringLiteral("chkProviderActive"));
    m_providerActive->setEnabled(false);
    m_providerServer = shownOnly(d.line("Server παρόχου:"), "edProviderServer");
    m_providerLogin = shownOnly(d.line("Login Server παρόχου:"), "edProviderLogin");
    m_providerWebsite = shownOnly(d.line("Website παρόχου:"), "edProviderWebsite");
    m_providerStart = shownOnly(d.line("Ημ/νία έναρξης πάροχου:"), "edProviderStart");
    m_providerSubmitType = shownOnly(d.line("Διαβίβαση εσόδων μέσω παρόχου:"), "edProviderSubmitType");
    // The panel starts hidden, and tabChanged shows it once the administrator code has been given.
    m_providerPanel->hide();
}

// ---- behaviour ----------------------------------------------------------------------

void TfrCompany::tabChanged(int index)
{
    // Leaving any tab hides the provider's fields again; reaching the
    // provider's tab asks for the administrator code.
    m_providerPanel->hide();
    // ProviderTab is compared with a position, so it must agree with the order in which the
    // constructor adds the pages, where the provider's comes last. The tab left behind is
    // remembered as the place to go back to.
    if (index != ProviderTab) {
        m_previousTab = index;
        return;
    }
    if (!AdminCodeGiven(m_data.database(), this, m_hooks.askAdminCode)) {
        // Without the blocker, going back would emit currentChanged and run tabChanged a second
        // time from within itself. The pages still switch, because only the signals of m_tabs are
        // held.
        const QSignalBlocker quiet(m_tabs);
        m_tabs->setCurrentIndex(m_previousTab);
        return;
    }
    m_providerPanel->show();
}

// The names compared are those given to the bind calls, so renaming a binding there silently ends
// its reaction here. The displays are filled from the record, which must already hold the new
// value at this point.
void TfrCompany::fieldEdited(const QString& field)
{
    if (field == QLatin1String("CountryID"))
        showCountryNameEng();
    else if (field == QLatin1String("ProviderId"))
        showProvider();
    else if (field == QLatin1String("TITLE") || field == QLatin1String("NAME"))
        setWindowTitle(m_data.record().TITLE + QLatin1Char(' ') + m_data.record().NAME);
    else if (field == QLatin1String("MyData_IsProdUrl") && m_data.record().MyData_IsProdUrl
             && !UserPrompt::current().confirmDefaultNo(TCompanyDM::ConfirmProduction)) {
        // The test environment stays.
        m_data.record().MyData_IsProdUrl = false;
        // The record was changed behind the check box, so the fields are loaded again to show the
        // box cleared.
        loadFields();
    }
}

bool TfrCompany::mayStore()
{
    // The save ends the program: the user agrees before anything is stored.
    // A record the checks refuse goes on to the save, which says why.
    return !m_data.PassesChecks() || UserPrompt::current().confirm(TCompanyDM::RestartOnSave);
}

void TfrCompany::checkAfm()
{
    const QString afm = m_data.record().AFM;
    // Each value is judged once. With the check on, a typed "0" brings one warning, and entering
    // and leaving the field again brings none until the text changes.
    if (afm == m_afmChecked)
        return;
    // Remembered before the warning: the message box takes the focus from the field, which may
    // emit editingFinished again, and that second call must find nothing new.
    m_afmChecked = afm;
    if (m_data.AfmWarning())
        UserPrompt::current().warn(TCompanyDM::InvalidAfm);
}

void TfrCompany::showCountryNameEng() { m_countryNameEng->setText(m_data.CountryNameEng(m_data.record().CountryID)); }

void TfrCompany::showProvider()
{
    // Without a chosen provider, or with an id that has no row, p is empty and the lines below
    // clear what the previous provider left.
    const std::optional<TProviderInfo> p = m_data.Provider(m_data.record().ProviderId);
    m_providerActive->setChecked(p && p->ProviderIsActive);
    m_providerServer->setText(p ? p->ProviderSendUrl : QString());
    m_providerLogin->setText(p ? p->ProviderLoginUrl : QString());
    m_providerWebsite->setText(p ? p->ProviderWebsite : QString());
    // A provider without a valid start date shows an empty field; 5 March 2024 would show as
    // 05/03/2024.
    m_providerStart->setText(p && p->ProviderStartDate.isValid() ? p->ProviderStartDate.date().toString(QStringLiteral("dd/MM/yyyy"))
                                                               : QString());
    m_providerSubmitType->setText(p ? ProviderSubmitTypeText(p->ProviderSubmitType) : QString());
}

void TfrCompany::refreshServices()
{
    const QList<TRegisterService> services = m_data.RegisterServices();
    // Fewer services than before drop the surplus rows, and setItem below replaces and deletes the
    // items of the rows that stay.
    m_services->setRowCount(int(services.size()));
    for (int i = 0; i < services.size(); ++i) {
        auto* id = new QTableWidgetItem(QString::number(services[i].SrvcID));
        // The number is kept as data beside its text, so DeleteServiceClick reads the id without
        // parsing what is displayed.
        id->setData(Qt::UserRole, services[i].SrvcID);
        m_services->setItem(i, 0, id);
        m_services->setItem(i, 1, new QTableWidgetItem(services[i].SrvcName));
    }
    // A row is preselected so that the delete command has a target; an empty list leaves it none.
    if (!services.isEmpty())
        m_services->selectRow(0);
}

void TfrCompany::openBranch(int branchId)
{
    // The name is taken from the record as it stands, so the branch window may show a company name
    // that has been edited but not yet saved.
    TfrNewBranch window(m_data.database(), m_data.record().COMPANY, m_data.record().NAME, branchId, this);
    RunModal(window);
}

void TfrCompany::NewBranchClick()
{
    try {
        // The id -1 stands for a branch that does not exist yet; EditBranchClick passes a real
        // one.
        openBranch(-1);
    } catch (const std::exception& e) {
        UserPrompt::current().error(errorText(e));
    }
}

void TfrCompany::EditBranchClick()
{
    try {
        const std::optional<ListKey> key = m_branches->currentKey();
        // Thrown inside the try, so a missing selection reaches the user by the same path as a
        // failure in the branch window.
        if (!key)
            throw Error(TNewBranchDM::NoneSelected);
        openBranch(key->value(0).toInt());
    } catch (const std::exception& e) {
        UserPrompt::current().error(errorText(e));
    }
}

void TfrCompany::AddServiceClick()
{
    if (!m_hooks.addRegisterServices)
        return;
    // The hook returns nothing, so an addition is recognised by the row count: 2 before and 3
    // after asks for the restart, 2 and 2 does not.
    const int before = m_services->rowCount();
    m_hooks.addRegisterServices(this, m_data.record().COMPANY);
    refreshServices();
    if (m_services->rowCount() > before)
        m_servicesChanged = true;
}

void TfrCompany::DeleteServiceClick()
{
    const int row = m_services->currentRow();
    // A table without a current row answers -1, and item(-1, 0) would be null.
    if (row < 0)
        return;
    const int srvcId = m_services->item(row, 0)->data(Qt::UserRole).toInt();
    if (m_data.DeleteePlatesService(srvcId, m_data.record().COMPANY)) {
        // The deletion is already committed, so the restart is due even if the window is then
        // cancelled; done looks at this flag.
        m_servicesChanged = true;
        UserPrompt::current().inform(TCompanyDM::ServiceDeleted);
    } else {
        UserPrompt::current().error(TCompanyDM::ServiceNotDeleted);
    }
    // The list is read again after a failure too, so it shows what is really stored.
    refreshServices();
}

void TfrCompany::GetRegisterUserClick()
{
    // CreateRegisterUser hands its call to the register to this function, which runs it through
    // Async::Wait while the user waits. The result is handled here, after the wait has ended.
    const TCompanyDM::RegisterUserResult result = m_data.CreateRegisterUser(
        [](std::function<QString()> call) { return Async::Wait<QString>(RegisterUserWait, std::move(call)); });
    if (!result.stored) {
        // The button stays enabled, so the user can correct the cause and try again.
        UserPrompt::current().error(result.message);
        return;
    }
    m_registerUser->setEnabled(false);
    UserPrompt::current().inform(result.message);
    // The user id was stored outside the window's save, so the program ends from here without
    // waiting for the window to be closed.
    endProgram();
}

void TfrCompany::done(int result)
{
    // The window is accepted only after a successful save.
    m_saved = m_saved || result == QDialog::Accepted;
    // The base class finishes closing the window before the restart begins. A cancelled window
    // also goes on to endProgram when its services were changed.
    TMasterEditWindow::done(result);
    if (m_saved || m_servicesChanged)
        endProgram();
}

void TfrCompany::endProgram()
{
    // Both GetRegisterUserClick and done can lead here; the second arrival must neither show the
    // message nor start the restart again.
    if (m_ended)
        return;
    // Set before the message and the hook, so that if the restart closes this window and done runs
    // again, the call returns at once.
    m_ended = true;
    // A save was agreed to with its restart; any other change is told now.
    if (!m_saved)
        UserPrompt::current().inform(TCompanyDM::RestartProgram);
    // Without the hook the window only informs the user, and the program goes on running.
    if (m_hooks.restartProgram)
        m_hooks.restartProgram(this);
}

} // namespace qv
