/*
 * Drives the application's MDI main window, in which menus, side bar and status bar surround an
 * area of work windows. The actions are created first under fixed names, and the menus and side
 * bar then pick them up by name, so a change to one action shows wherever it appears. A triggered
 * action passes through run, which reports failures, to runAction, which opens a work window, runs
 * a dialog from the registry or calls a method of its own. The registry and the hooks decide what
 * is enabled; applySettings, called once the hooks are in place, fills the panels, adapts captions
 * and visibility and starts the background jobs. Closing asks the work windows first, and a single
 * refusal keeps the program open.
 */
#include "shell/ui/TfrMain.h"

#include "shell/core/Async.h"
#include "shell/core/Clock.h"
#include "shell/core/Errors.h"
#include "shell/core/IniFiles.h"
#include "shell/core/MailSenderNotifier.h"
#include "shell/app/SeriesInitialisation.h"
#include "shell/core/UserPrompt.h"
#include "shell/core/WaitMessage.h"
#include "shell/db/Database.h"
#include "shell/ui/WindowPlacement.h"
#include "shell/ui/TChildBaseForm.h"
#include "shell/ui/TGroupBar.h"
#include "shell/ui/WindowRegistry.h"

#include <QAction>
#include <QCloseEvent>
#include <QShowEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <utility>

namespace qv {

namespace {

// ShowChild stamps these two properties on a form it creates. They are how an open window is
// recognised later, both there and in openAccountStatement.
const char* const ClassProperty = "qvWindowClass";
const char* const TagProperty = "qvWindowTag";

// Class names used in more than one place. The comparisons in runAction, updateActionStates and
// openAccountStatement depend on the same spelling that the actions and the registry use.
const QString CustmMovesClass = QStringLiteral("TfrCustmMoves");
const QString VehiclesClass = QStringLiteral("TAllVehiclesForm");
const QString ParoxosSubmitClass = QStringLiteral("TfrParoxosSubmit");
const QString ParoxosEpsilonSubmitClass = QStringLiteral("TfrParoxosEpsilonSubmit");

// The literals hold Greek text as UTF-8 bytes, so they must be decoded as UTF-8; a Latin-1
// conversion would garble them.
QString T(const char* utf8) { return QString::fromUtf8(utf8); }

// A work window that closed itself lingers, hidden, until its deferred deletion.
bool isOpen(const QMdiSubWindow* sub) { return !sub->isHidden() && sub->widget() && !sub->widget()->isHidden(); }

} // namespace

TfrMain::TfrMain(WindowRegistry& registry, QWidget* parent)
    : QMainWindow(parent), m_registry(registry), m_mdi(new QMdiArea(this))
{
    setObjectName(QStringLiteral("frMain"));
    setWindowTitle(T("Κορβαντέλα"));
    setFont(QFont(QStringLiteral("Tahoma"), 9));
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    // The order matters: createMenus and createSideBar look up the actions by name, and the side
    // bar also reads the tags set while creating them. The layout below needs the group bar that
    // createSideBar makes.
    createActions();
    createMenus();
    createSideBar();
    createStatusBar();

    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_groupBar);
    layout->addWidget(m_mdi, 1);
    setCentralWidget(central);
    resize(1134, 821);

    // Registering a window or dialog later enables its action through this signal; the direct call
    // below covers what is registered already.
    connect(&m_registry, &WindowRegistry::changed, this, &TfrMain::updateActionStates);
    // The window the frame activates after one closed maximised keeps its own
    // size: the frame maximised it, drawn without its frame over the others.
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        // The flag is taken and cleared at the first activation of a real window, maximised or
        // not, so it affects one successor. With a null sub the test stops before the exchange and
        // the flag waits.
        if (sub && std::exchange(m_closedMaximised, false) && sub->isMaximized())
            sub->showNormal();
    });
    updateActionStates();

    // Fires once, five seconds after the window is first shown; showEvent starts it.
    m_timer1.setObjectName(QStringLiteral("Timer1"));
    m_timer1.setSingleShot(true);
    m_timer1.setInterval(5000);
}

void TfrMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Show events come again when the window is hidden and shown again, and they must not restart
    // the timer.
    if (m_shown)
        return;
    m_shown = true;
    m_timer1.start();
}

TfrMain::~TfrMain()
{
    // The background jobs must not outlive the window that reports for them.
    if (m_hooks.stopBackgroundJobs) {
        // An exception that left a destructor would end the program through std::terminate, so
        // everything is caught here.
        try {
            m_hooks.stopBackgroundJobs();
        } catch (...) {
            // Nothing can be shown any more; the jobs' own logs hold the reason.
        }
    }
}

// Registers an action twice: in m_actions under its object name, for lookups, and in m_info under
// its pointer, for what it opens. Names must be unique, since a second action with the same name
// would replace the first in m_actions. The trigger passes just the pointer, so later changes to
// m_info take effect without reconnecting.
QAction* TfrMain::createAction(const char* name, const QString& caption, Opens opens, const QString& className)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    m_actions.insert(action->objectName(), action);
    ActionInfo info;
    info.opens = opens;
    info.className = className;
    m_info.insert(action, info);
    connect(action, &QAction::triggered, this, [this, action] { run(action); });
    return action;
}

void TfrMain::createActions()
{
    struct Def {
        const char* name;
        const char* caption;
        const char* className;
    };
    // Object name, caption and window class. Two entries open the same invoice class:
    // applySettings can point showInvoices at another class, and showDctrInvoices then still leads
    // to this one.
    const Def workWindows[] = {
        {"showInvoices", "Παραστατικά", "TfrInvoices"},
        {"showDctrInvoices", "Παραστατικά", "TfrInvoices"},
        {"showCustomer", "Συν/σόμενοι", "TfrCustomers"},
        {"showMtrl", "Αρχείο ειδών", "TfrMtrls"},
        {"showCompany", "Στοιχεία Εταιρείας", "TfrCompany"},
        {"showParams", "Ρυθμίσεις", "TfrParams"},
        {"showMtrlUnits", "Μονάδες Μέτρησης", "TfrMtrlUnits"},
        {"showPayment", "Τρόποι Πληρωμής", "TfrPayment"},
        {"aShowShipKinds", "Σκοποί Διακίνησης", "TfrShipKinds"},
        {"aShowExpns", "Επιβαρύνσεις", "TfrExpns"},
        {"aShowVatCategs", "Κατηγορίες Φ.Π.Α.", "TfrVatCategs"},
        {"aShowVatExemptionsList", "Κατηγορίες Εξαίρεσης ΦΠΑ", "TfrVatExemptions"},
        {"aShowCarriers", "Μεταφορείς", "TfrCarriers"},
        {"ShowSeriesList", "Σειρές παραστατικών", "TfrSeriesList"},
        {"aShowTransDaToInvoice", "Μετασχηματισμός Δ.Αποστ. Σε Τιμολόγιο", "TfrDaToInvoice"},
        {"aShowTakings", "Εισπράξεις πελατων", "TfrCreditList"},
        {"aShowDebitList", "Πληρωμές προμηθευτών", "TfrDebitList"},
        {"aShowGetMydataDocs", "Αγορές Mydata", "TFrmMRequest"},
        {"aShowRecalcInvoices", "Επανυπολογισμός myDATA", "TfrMyDataRecalcInvoices"},
        {"aShowProvidersList", "Πάροχοι Ηλεκτρονικής Τιμολόγησης", "TfrProvidersList"},
        {"aShowPOSProviders", "Πάροχοι Πληρωμών", "TfrPOSProviders"},
        {"aShowPOSTerminals", "Τερματικά POS", "TfrPOSTerminals"},
        {"aShowPOSPayments", "Εισπράξεις μέσω POS", "TfrPOSPayments"},
        {"aPrintCustSales", "Πωλήσεις κατά πελάτη", "TfrSalesCustm"},
        {"aPrintCustVatAnal", "Πωλήσεις κατά πελάτη με ανάλυση ΦΠΑ", "TfrSalesCustVatAnal"},
        {"aPrintMtrlSales", "Πωλήσεις κατά είδος", "TfrSalesMtrl"},
        {"aPrintMtrlSalesAn", "Πωλήσεις κατά είδος-αξία", "TfrSalesMtrlan"},
        {"aSalesMtrlPerCustm", "Ανάλυση ειδών ανά πελάτη", "TfrSalesMtrlPerCustm"},
        {"aSalesCustmPerMtrl", "Ανάλυση πελατών ανά είδος", "TfrSalesCustmPerMtrl"},
        {"aShowMtrlMoves", "Καρτέλα είδους", "TfrMtrlMoves"},
        {"aShowSalesPurch", "Πρόβλεψη ΦΠΑ", "TFrmForCastSP"},
    };
    for (const Def& d : workWindows)
        createAction(d.name, T(d.caption), Opens::WorkWindow, T(d.className));

    // Account statements close the open one first and tell the new one its kind.
    createAction("aPrintCustmMoves", T("Καρτέλα πελάτη"), Opens::Own, CustmMovesClass);
    // Both statements share one class; runAction tells them apart by action name and passes kind 0
    // for the first and 1 for the second.
    createAction("aPrintCustmMoves1", T("Καρτέλα προμηθευτή"), Opens::Own, CustmMovesClass);

    // One client-register window per service type.
    const struct {
        const char* name;
        const char* caption;
        int serviceType;
    } vehicles[] = {
        {"aShowCarRental", "Ενοικιάση αυτοκινήτων", 10},
        {"aShowParking", "Πάρκινγκ", 20},
        {"aShowCarWash", "Πλυντήριο αυτοκινήτων", 21},
        {"aShowParkingAndCarWash", "Πάρκινγκ - Πλυντήριο αυτοκινήτων", 22},
        {"aShowCarRepair", "Συνεργεία αυτοκινήτων", 30},
    };
    // The service type becomes the tag, which serves three ends: the side bar item is matched by
    // it, ShowVehiclesForm receives it, and ShowChild uses it to find the window already open for
    // that service.
    for (const auto& v : vehicles) {
        QAction* a = createAction(v.name, T(v.caption), Opens::Own, VehiclesClass);
        m_info[a].tag = v.serviceType;
        m_info[a].createNew = false;
    }
    // Triggering it again brings the open window forward instead of creating a second one.
    m_info[action(QStringLiteral("aShowTransDaToInvoice"))].createNew = false;

    const Def dialogs[] = {
        {"aShowMyDataSubmit", "Αποστολή στο MyData", "TfrMyDataSubmit"},
        {"showExpEsEx", "Εξαγωγή προς Έσοδα-Έξοδα", "TfrExpToEsEX"},
        {"aShowSendEmailSettings", "Ρυθμίσεις Email", "TfrSMParams"},
        {"showBackupDB", "Αντίγραφο Ασφαλείας", "TfrBackupDB"},
        {"showRestoreDB", "Επαναφορά Βάσης", "TfrRestoreDB"},
        {"aShowEnableAutoBck", "Ενεργοποιήση Αυτόματου Backup", "TfrSetAutoBackup"},
        {"showExecSql", "Execute Sql", "TfrExecSql"},
        {"ShowZeroSeriesYear", "Μηδενισμός Σειρών", "TFrmZeroSeriesYear"},
        {"aAddNewPrintForm", "Εισαγωγή Φόρμας Εκτύπωσης", "TfrAddCustomForm"},
        {"aShowSetStyle", "Εμφάνιση", "TfrSetStyle"},
        {"aNewInvoice", "Νέο παραστατικό", "TfrNewInv"},
        {"showAbout", "Σχετικά με την Κορβαντέλα", "TfrAbout"},
        {"aAddSeriesDeliveryNote", "Ενημέρωση Στοιχείων Διακίνησης", "TfrSetSeriesDeliveryNote"},
        {"aShowBagTaxImport", "Εισαγωγή Περιβαλλοντικού Τέλους", "TfrSetBagTax"},
        {"aShowAcmdnTaxImport", "Εισαγωγή Φόρου Διαμονής", "TfrSetAcmdnTax"},
        {"showAddCreditVatMtrl", "Εισαγωγή Ειδών Πιστωτικού ΦΠΑ", "TfrSetCreditVatItems"},
    };
    for (const Def& d : dialogs)
        createAction(d.name, T(d.caption), Opens::Dialog, T(d.className));
    action(QStringLiteral("showExpEsEx"))->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_X));
    action(QStringLiteral("showExecSql"))->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Q));
    // On no menu: the window itself carries it so that its shortcut works.
    addAction(action(QStringLiteral("showExecSql")));

    // No class is given because the dialog depends on the provider chosen in the settings when the
    // action runs; updateActionStates and runAction therefore handle it by name.
    createAction("aShowParoxosSubmit", T("Αποστολή σε Πάροχο Ηλ.Τιμολ."), Opens::Own);
    createAction("aSetSeriesSr", T("Αρχικοποίηση Σειρών"), Opens::Own, QStringLiteral("TfrSetSeriesSr"));
    createAction("ekdosiX", T("Έκδοση Χ"), Opens::Own);
    createAction("ekdosiZ", T("Έκδοση Ζ"), Opens::Own);
    createAction("aExit", T("Έξοδος"), Opens::Own);

    // The fiscal reports show with the signature device's menu (mode 2).
    for (const char* name : {"ekdosiX", "ekdosiZ"})
        action(QLatin1String(name))->setVisible(false);
    // Offered only in the doctors' edition.
    action(QStringLiteral("showDctrInvoices"))->setVisible(false);
}

// Builds the menu bar from the names given in createActions. The order of the calls is the order
// on screen, which is why some menus are filled in several steps: the POS submenu, for instance,
// has to fall between aShowProvidersList and aShowCarriers.
void TfrMain::createMenus()
{
    // A name that createActions did not create would yield a null action here, so both lists must
    // be kept in step.
    auto add = [this](QMenu* menu, std::initializer_list<const char*> names) {
        for (const char* name : names)
            menu->addAction(action(QLatin1String(name)));
    };
    auto sub = [](QMenu* parent, const char* title) { return parent->addMenu(T(title)); };
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    QMenu* options = bar->addMenu(T("Επιλογές"));
    add(options, {"showMtrl", "showCustomer", "aShowTakings", "aShowDebitList", "showInvoices", "aNewInvoice", "showCompany"});

    QMenu* prints = bar->addMenu(T("Εκτυπώσεις"));
    add(sub(prints, "Πωλήσεις"), {"aPrintCustSales", "aPrintCustVatAnal", "aPrintMtrlSales", "aPrintMtrlSalesAn",
                                  "aSalesMtrlPerCustm", "aSalesCustmPerMtrl"});
    QMenu* card = sub(prints, "Καρτέλα");
    add(sub(card, "Καρτέλα συναλλασσόμενου"), {"aPrintCustmMoves", "aPrintCustmMoves1"});
    add(card, {"aShowMtrlMoves"});

    m_fiscalMenu = bar->addMenu(T("Φορολογικά Δελτία"));
    m_fiscalMenu->setObjectName(QStringLiteral("sboxChk"));
    add(m_fiscalMenu, {"ekdosiX", "ekdosiZ"});
    // Offered only for the signature device of mode 2 (see applySettings).
    m_fiscalMenu->menuAction()->setVisible(false);

    QMenu* tools = bar->addMenu(T("Εργαλεία"));
    QMenu* general = sub(tools, "Γενικές Ρυθμίσεις");
    add(general, {"showParams", "aShowSendEmailSettings", "showMtrlUnits", "showPayment", "aShowVatCategs",
                  "aShowVatExemptionsList", "aShowExpns", "aShowProvidersList"});
    add(sub(general, "Πληρωμές με POS"), {"aShowPOSProviders", "aShowPOSTerminals"});
    add(general, {"aShowCarriers"});
    add(sub(tools, "Σειρές"), {"ShowSeriesList", "aSetSeriesSr", "ShowZeroSeriesYear", "aAddSeriesDeliveryNote"});
    add(sub(tools, "My Data"), {"aShowMyDataSubmit", "aShowRecalcInvoices"});
    add(sub(tools, "Εισαγωγή"), {"aShowBagTaxImport", "aShowAcmdnTaxImport", "aAddNewPrintForm", "showAddCreditVatMtrl"});
    add(sub(tools, "Βάση Δεδομένων"), {"showBackupDB", "showRestoreDB", "aShowEnableAutoBck"});
    add(tools, {"aShowShipKinds", "showExpEsEx", "showDctrInvoices"});
    add(sub(tools, "Πάροχος Ηλ. Τιμολ."), {"aShowParoxosSubmit"});
    add(tools, {"aShowTransDaToInvoice"});

    m_windowMenu = bar->addMenu(T("Παράθυρο"));
    m_windowMenu->setObjectName(QStringLiteral("window1"));
    QAction* cascade = m_windowMenu->addAction(T("Σε επικάλυψη"), this, &TfrMain::cascade);
    cascade->setObjectName(QStringLiteral("aWindowCascade"));
    QAction* horizontal = m_windowMenu->addAction(T("Σε οριζόντια παράθεση"), this, &TfrMain::tileHorizontally);
    horizontal->setObjectName(QStringLiteral("aWindowTileHorizontal"));
    QAction* vertical = m_windowMenu->addAction(T("Σε κάθετη παράθεση"), this, &TfrMain::tileVertically);
    vertical->setObjectName(QStringLiteral("aWindowTileVertical"));
    // fillWindowMenu keeps the entries listed here and removes everything else, so a further
    // permanent entry must be added to this list.
    m_windowMenuFixed = {cascade, horizontal, vertical};
    // The list of windows is rebuilt whenever the menu opens, so nothing has to follow windows
    // being opened, closed or renamed.
    connect(m_windowMenu, &QMenu::aboutToShow, this, &TfrMain::fillWindowMenu);

    bar->addAction(action(QStringLiteral("aShowSetStyle")));

    add(bar->addMenu(T("Βοήθεια")), {"showAbout"});
}

void TfrMain::createSideBar()
{
    m_groupBar = new TGroupBar(this);
    m_groupBar->setObjectName(QStringLiteral("RzGroupBar1"));
    auto fill = [this](TGroupBarGroup* group, std::initializer_list<const char*> names) {
        for (const char* name : names)
            group->addItem(action(QLatin1String(name)));
    };
    fill(m_groupBar->addGroup(QStringLiteral("RzGroup1"), T("Γενικά")),
         {"showInvoices", "showCustomer", "aShowTakings", "aShowPOSPayments", "aShowDebitList", "showMtrl"});
    fill(m_groupBar->addGroup(QStringLiteral("RzGroup2"), T("My Data")), {"aShowMyDataSubmit", "aShowGetMydataDocs"});
    fill(m_groupBar->addGroup(QStringLiteral("RzGroup4"), T("ΠΡΟΒΛΕΨΗ ΦΠΑ")), {"aShowSalesPurch"});

    m_clientRegisterGroup = m_groupBar->addGroup(QStringLiteral("rzgePelates"), T("Ψηφ. Πελατολόγιο"));
    for (const char* name : {"aShowCarRental", "aShowParking", "aShowCarWash", "aShowParkingAndCarWash", "aShowCarRepair"}) {
        QAction* a = action(QLatin1String(name));
        // The tag given to the item is the service type, by which setUpClientRegisterGroup later
        // finds it.
        m_clientRegisterGroup->addItem(a, m_info[a].tag);
    }
    // Stays hidden until the settings bring both a password and at least one service.
    m_clientRegisterGroup->hide();

    fill(m_groupBar->addGroup(QStringLiteral("RzGroup3"), T("ΡυΘμίσεις")), {"showParams", "ekdosiX", "ekdosiZ", "aExit"});
}

// Creates the panels that applySettings fills by index: 0 company name, 1 date, 2 fiscal device
// mode, 4 version, 5 kind of installation; panel 3 is cleared.
void TfrMain::createStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("sbMainfrm"));
    bar->setSizeGripEnabled(false);
    // One width in pixels for each of six panels. A smaller StatusPanelCount would not compile,
    // and a larger one would leave the extra panels with a width of zero.
    const int widths[StatusPanelCount] = {300, 100, 200, 140, 100, 50};
    for (int i = 0; i < StatusPanelCount; ++i) {
        auto* panel = new QLabel(bar);
        panel->setObjectName(QStringLiteral("sbPanel%1").arg(i));
        panel->setFixedWidth(widths[i]);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setAlignment(i == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
        bar->addWidget(panel);
        m_panels.append(panel);
    }
    // The device modes keep their established names; the hint says what they are.
    m_panels[2]->setToolTip(T("Τύπος φορολογικού μηχανισμού του σταθμού εργασίας (Ρυθμίσεις)"));
}

// Answers null for an unknown name. Many callers in this class use the result unchecked and so
// rely on createActions having made that name.
QAction* TfrMain::action(const QString& name) const { return m_actions.value(name); }

// The class an action currently opens, including a change made by applySettings; empty for an
// unknown name or an action without a class.
QString TfrMain::opensClass(const QString& actionName) const
{
    QAction* a = action(actionName);
    return a ? m_info.value(a).className : QString();
}

// An index out of range gives null instead of failing, and statusText turns that into an empty
// text.
QLabel* TfrMain::statusPanel(int panel) const { return m_panels.value(panel); }

QString TfrMain::statusText(int panel) const
{
    QLabel* label = statusPanel(panel);
    return label ? label->text() : QString();
}

void TfrMain::setStatus2Text(const QString& text) { m_panels[2]->setText(text); }

// An action is enabled when what it needs is registered or hooked up. Special cases are tested by
// name first, because their condition is not a single class; the rest go by class. The account
// statements and vehicle windows are marked Own but carry a work window class, so they rightly
// reach the last branch.
void TfrMain::updateActionStates()
{
    for (auto it = m_info.cbegin(); it != m_info.cend(); ++it) {
        QAction* a = it.key();
        const ActionInfo& info = it.value();
        bool enabled = false;
        if (a->objectName() == QLatin1String("aExit"))
            enabled = true;
        else if (a->objectName() == QLatin1String("aShowParoxosSubmit"))
            enabled = m_registry.hasDialog(ParoxosSubmitClass) || m_registry.hasDialog(ParoxosEpsilonSubmitClass);
        else if (a->objectName() == QLatin1String("aSetSeriesSr"))
            enabled = m_registry.hasSeriesMarkPrompt();
        else if (a->objectName() == QLatin1String("ekdosiX") || a->objectName() == QLatin1String("ekdosiZ"))
            enabled = bool(m_hooks.fiscalReport);
        else if (info.opens == Opens::Dialog)
            enabled = m_registry.hasDialog(info.className);
        else
            enabled = m_registry.hasWorkWindow(info.className);
        a->setEnabled(enabled);
    }
}

// Takes over the settings and brings the window into line with them. The hooks must be set before
// this call, because the background jobs are started at its end and setHooks does not start them.
void TfrMain::applySettings(const TfrMainSettings& settings)
{
    m_settings = settings;

    m_panels[1]->setText(QLocale(QLocale::Greek).toString(Clock::current().now().date(), QStringLiteral("ddd dd/MM/yyyy")));

    if (!settings.CompanyName.isEmpty()) {
        m_panels[0]->setText(settings.CompanyName);
    } else {
        UserPrompt::current().inform(
            T("Παρακαλώ καταχωρήστε τα στοιχεία της εταιρείας\r\nπριν προχωρήσετε στην εκτύπωση παραστατικού."));
        // Goes through the action as if the user had chosen it, so a failure to open the window is
        // reported in run and the rest of this method still takes place.
        action(QStringLiteral("showCompany"))->trigger();
    }

    // Without a device mode, or with one that FiscalModeText has no text for, the panel and the
    // fiscal menu stay as they are.
    if (settings.DriverB) {
        if (const auto text = FiscalModeText(*settings.DriverB)) {
            setStatus2Text(*text);
            const bool shown = FiscalMenuShown(*settings.DriverB);
            // The menu and its two actions are switched separately, because the same actions also
            // stand in the side bar, where hiding the menu would not reach them.
            m_fiscalMenu->menuAction()->setVisible(shown);
            action(QStringLiteral("ekdosiX"))->setVisible(shown);
            action(QStringLiteral("ekdosiZ"))->setVisible(shown);
        }
    }

    if (settings.ProgramType == 1) {
        QAction* invoices = action(QStringLiteral("showInvoices"));
        invoices->setText(T("Αποδείξεις"));
        // runAction reads the class from m_info at each trigger, so replacing it here is enough to
        // redirect the action.
        m_info[invoices].className = QStringLiteral("TfrInvoicesDctr");
        m_info[action(QStringLiteral("aNewInvoice"))].className = QStringLiteral("TfrNewInvDctr");
        action(QStringLiteral("showCustomer"))->setText(T("Ασθενείς"));
        action(QStringLiteral("showMtrl"))->setText(T("Υπηρεσίες"));
        action(QStringLiteral("showDctrInvoices"))->setVisible(true);
        // The enabled state depends on the class name, so it has to be worked out again after the
        // classes were exchanged.
        updateActionStates();
    }

    m_panels[3]->clear();
    m_panels[4]->setText(settings.CurrentVersion);
    m_panels[5]->setText(InstallationKindText(settings.Cloud, settings.TClnt));

    setUpClientRegisterGroup();

    // The place and state it last had, fitted into the work area; on a first
    // start maximised (made smaller it fits the work area). Nothing shown
    // before it has a frame to measure: fitted again with its own.
    if (!PlaceWindow(this, PlacementName))
        setWindowState(windowState() | Qt::WindowMaximized);
    KeepInWorkArea(this);
    // Kept as the user sets it, not only at a close.
    if (!std::exchange(m_placementKept, true))
        KeepWindowPlacement(this, this, PlacementName, true);

    // Started last, when the settings are stored and the window has its place. The destructor
    // calls the matching stop hook.
    if (m_hooks.startBackgroundJobs)
        m_hooks.startBackgroundJobs();
}

// Shows the side bar items of the services in the settings. For services 20 and 30 the items
// tagged 20 (aShowParking) and 30 (aShowCarRepair) appear and the other three stay hidden. A
// number without an item is ignored, and a repeated one changes nothing.
void TfrMain::setUpClientRegisterGroup()
{
    if (!m_settings.ClientRegisterPasswordSet || m_settings.ClientRegisterServices.isEmpty())
        return;
    const QList<TGroupBarItem*>& items = m_clientRegisterGroup->items();
    // Everything is hidden first, so that an item shown by an earlier call does not remain when
    // its service is no longer listed.
    for (TGroupBarItem* item : items)
        item->setItemVisible(false);
    for (int service : m_settings.ClientRegisterServices) {
        for (TGroupBarItem* item : items) {
            if (item->tag() == service) {
                item->setItemVisible(true);
                break;
            }
        }
    }
    m_clientRegisterGroup->show();
}

// Exceptions must stop here: this runs inside a signal delivered by Qt's event loop, which does
// not support exceptions passing through it.
void TfrMain::run(QAction* action)
{
    // A failing action is reported and the window carries on.
    try {
        runAction(action);
    } catch (...) {
        ReportUnhandledException(std::current_exception());
    }
}

// Names are tested before kinds, since the actions marked Own have no general way to run. The
// vehicle windows are recognised by class, so that they go through the password check in
// ShowVehiclesForm.
void TfrMain::runAction(QAction* action)
{
    const QString name = action->objectName();
    // A copy, so it stays valid if m_info changes while a dialog runs.
    const ActionInfo info = m_info.value(action);
    if (name == QLatin1String("aExit")) {
        // Passes through closeEvent like any other close, so a work window can still refuse it.
        close();
    } else if (name == QLatin1String("aPrintCustmMoves")) {
        openAccountStatement(0);
    } else if (name == QLatin1String("aPrintCustmMoves1")) {
        openAccountStatement(1);
    } else if (name == QLatin1String("aShowParoxosSubmit")) {
        openProviderSubmission();
    } else if (name == QLatin1String("aSetSeriesSr")) {
        initialiseSeries();
    } else if (name == QLatin1String("ekdosiX")) {
        issueFiscalReport(FiscalReport::X);
    } else if (name == QLatin1String("ekdosiZ")) {
        issueFiscalReport(FiscalReport::Z);
    } else if (info.className == VehiclesClass) {
        ShowVehiclesForm(info.tag);
    } else if (info.opens == Opens::WorkWindow) {
        ShowChild(info.className, info.tag, info.createNew);
    } else if (info.opens == Opens::Dialog) {
        m_registry.runDialog(info.className, this);
    }
}

// Returns the form that is now active, or null when the registry creates none. With createNew
// false an open window of the same class and tag is reused, and the argument is then not used, as
// it goes only to a newly created form.
TChildBaseForm* TfrMain::ShowChild(const QString& className, int tag, bool createNew, const QVariant& argument)
{
    if (!createNew) {
        for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
            auto* form = qobject_cast<TChildBaseForm*>(sub->widget());
            if (!form || !isOpen(sub) || form->property(ClassProperty).toString() != className)
                continue;
            // A negative tag accepts any window of the class. Otherwise the tags must agree: a
            // request for 20 passes over a window stamped 10.
            if (tag >= 0 && form->property(TagProperty).toInt() != tag)
                continue;
            // Activating alone would leave it minimised.
            if (sub->isMinimized())
                sub->showNormal();
            m_mdi->setActiveSubWindow(sub);
            sub->raise();
            form->setFocus();
            return form;
        }
    }
    TChildBaseForm* form = m_registry.createWorkWindow({className, tag, argument});
    if (!form)
        return nullptr;
    form->setProperty(ClassProperty, className);
    form->setProperty(TagProperty, tag);
    // Counted before the new window is added, so the first one gets index 0 and one opened beside
    // three others gets 3.
    const int cascadeIndex = int(workWindows().size());
    QMdiSubWindow* sub = m_mdi->addSubWindow(form);
    // Closing then destroys the frame together with its form, instead of leaving it hidden in the
    // area's list.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // The size it was left at, else the one it asks for; its place cascades.
    const QString placement = WorkWindowPlacement(className, tag);
    const QSize kept = KeptWindowSize(placement);
    placeNewWindow(sub, cascadeIndex, kept.isEmpty() ? sub->sizeHint() : kept);
    KeepWindowPlacement(sub, form, placement);
    // Lets eventFilter notice when this window is closed while maximised.
    sub->installEventFilter(this);
    // A work window that closes itself takes its frame with it. Queued: when
    // the frame itself is being destroyed (and deletes the window), the check
    // runs after that and finds the frame gone.
    connect(
        form, &QObject::destroyed, m_mdi,
        [sub = QPointer<QMdiSubWindow>(sub)] {
            if (sub)
                sub->deleteLater();
        },
        Qt::QueuedConnection);
    sub->show();
    // Framed at its own place, also while another stands maximised.
    if (sub->isMaximized()) {
        sub->showNormal();
        // Placed again with the same index and size, so it lands where it would have without a
        // maximised neighbour.
        placeNewWindow(sub, cascadeIndex, kept.isEmpty() ? sub->sizeHint() : kept);
    }
    m_mdi->setActiveSubWindow(sub);
    return form;
}

// Only takes note of the close and passes the event on. The filter runs before the frame handles
// the event, while its maximised state can still be read; the subWindowActivated handler in the
// constructor uses the flag.
bool TfrMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close)
        if (auto* sub = qobject_cast<QMdiSubWindow*>(watched); sub && sub->isMaximized())
            m_closedMaximised = true;
    return QMainWindow::eventFilter(watched, event);
}

// The name a window's placement is kept under. Class TAllVehiclesForm with tag 20 gives
// "TAllVehiclesForm_20_placement", so each service type remembers its own size; with a negative
// tag the class alone counts, as in "TfrInvoices_placement".
QString TfrMain::WorkWindowPlacement(const QString& className, int tag)
{
    return className + (tag >= 0 ? QStringLiteral("_%1").arg(tag) : QString()) + QStringLiteral("_placement");
}

// A new work window takes the size wanted (the one it was left at, or the one
// it asks for: a list, a screen of rows) as far as the frame has room, each
// one a title bar lower and further right than the one before, starting again
// at the top left when the next would not fit.
void TfrMain::placeNewWindow(QMdiSubWindow* sub, int cascadeIndex, const QSize& wanted)
{
    const QSize area = m_mdi->viewport()->size();
    // While the area is hidden or very small its size is no basis for a cascade, so the window
    // just gets its size and no position is chosen.
    if (!m_mdi->isVisible() || area.width() < 200 || area.height() < 150) {
        sub->resize(wanted);
        return;
    }
    // At least 1, because the next line divides by it and a style may report no title bar height.
    const int step = std::max(1, sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub));
    // Offsets stay within a third of the shorter side. For an area of 900 by 600 and a step of 30
    // this gives 600 / 3 / 30 + 1 = 7 places, at offsets 0 to 180; the window with index 7 starts
    // again at 0.
    const int places = std::min(area.width(), area.height()) / 3 / step + 1;
    const int place = cascadeIndex % places;
    const QPoint at(step * place, step * place);
    // Cut to the room right of and below its corner: in that area, 1000 by 800 wanted at offset 60
    // becomes 840 by 540.
    sub->setGeometry(QRect(at, wanted.boundedTo(QSize(area.width() - at.x(), area.height() - at.y()))));
}

// Opens or brings forward the one window of a service type. The error for a missing password is
// shown by run when an action led here; any other caller has to catch it.
void TfrMain::ShowVehiclesForm(int serviceType)
{
    if (!m_settings.ClientRegisterPasswordSet)
        throw Error(T("Η υπηρεσία ψηφιακού πελατολογίου\r\nδεν έχει ενεργοποιηθεί!"));
    ShowChild(VehiclesClass, serviceType, false);
}

void TfrMain::openAccountStatement(int kind)
{
    // The list is a copy, so closing windows does not disturb the loop, which goes from the newest
    // to the oldest.
    const QList<QMdiSubWindow*> subs = m_mdi->subWindowList(QMdiArea::CreationOrder);
    for (auto it = subs.crbegin(); it != subs.crend(); ++it) {
        QWidget* form = (*it)->widget();
        if (form && form->property(ClassProperty).toString() == CustmMovesClass)
            (*it)->close();
    }
    // The kind travels as the argument and the tag stays -1, so customer and supplier statements
    // share one remembered size.
    ShowChild(CustmMovesClass, -1, true, kind);
}

// Does nothing when no provider is active or the id is neither 1 nor 2.
void TfrMain::openProviderSubmission()
{
    if (!m_settings.ParoxosIsActive)
        return;
    if (m_settings.ParoxosId == 1)
        m_registry.runDialog(ParoxosSubmitClass, this);
    else if (m_settings.ParoxosId == 2)
        m_registry.runDialog(ParoxosEpsilonSubmitClass, this);
}

void TfrMain::initialiseSeries()
{
    // No value ends the method before the database is touched. An empty text still counts as a
    // mark and is passed on.
    const std::optional<QString> mark = m_registry.askSeriesMark(this);
    if (!mark)
        return;
    if (SeriesInitialisation::Run(Database::main(), *mark) == SeriesInitialisation::Result::DocumentsPresent)
        UserPrompt::current().inform(SeriesInitialisation::DocumentsPresent);
}

// The device answers nothing that is shown: a report that was not sent
// because the device was not ready passes silently, a failure reaches the
// error box.
void TfrMain::issueFiscalReport(FiscalReport report)
{
    if (!m_hooks.fiscalReport)
        return;
    // The scope object lives until the method returns or throws, so the wait message also ends
    // when the report fails.
    WaitMessageScope wait(report == FiscalReport::X ? T("Έκδοση Χ") : T("Έκδοση Ζ"));
    m_hooks.fiscalReport(report);
}

// Replaces the whole set of hooks. The fiscal actions are enabled by the presence of fiscalReport,
// so their state is refreshed straight away.
void TfrMain::setHooks(TfrMainHooks hooks)
{
    m_hooks = std::move(hooks);
    updateActionStates();
}

// The open forms, oldest first, without those that are closed and waiting for deletion. ShowChild
// takes its cascade index from their number.
QList<TChildBaseForm*> TfrMain::workWindows() const
{
    QList<TChildBaseForm*> forms;
    for (QMdiSubWindow* sub : m_mdi->subWindowList(QMdiArea::CreationOrder)) {
        if (auto* form = qobject_cast<TChildBaseForm*>(sub->widget()); form && isOpen(sub))
            forms.append(form);
    }
    return forms;
}

void TfrMain::fillWindowMenu()
{
    for (QAction* a : m_windowMenu->actions()) {
        if (!m_windowMenuFixed.contains(a)) {
            // Removing an action from a menu does not delete it, so that is done separately. The
            // old separator is not among the fixed entries and goes too.
            m_windowMenu->removeAction(a);
            a->deleteLater();
        }
    }
    const QList<QMdiSubWindow*> subs = m_mdi->subWindowList(QMdiArea::CreationOrder);
    bool first = true;
    int number = 0;
    for (QMdiSubWindow* sub : subs) {
        if (!isOpen(sub))
            continue;
        if (first) {
            m_windowMenu->addSeparator();
            first = false;
        }
        // The ampersand makes the number a keyboard shortcut within the menu. The title is
        // inserted last, so a percent sign in it is not taken for a placeholder.
        QAction* a = m_windowMenu->addAction(QStringLiteral("&%1 %2").arg(++number).arg(sub->windowTitle()));
        a->setCheckable(true);
        a->setChecked(sub == m_mdi->activeSubWindow());
        // The guarded pointer turns null if the window is destroyed before the entry is chosen,
        // and the click then does nothing.
        connect(a, &QAction::triggered, this, [this, sub = QPointer<QMdiSubWindow>(sub)] {
            if (sub)
                m_mdi->setActiveSubWindow(sub);
        });
    }
}

// Cascaded at the size each asks for, a list ran past the frame's right
// and bottom edges, its figures and footer out of sight.
void TfrMain::cascade()
{
    m_mdi->cascadeSubWindows();
    const QRect area = m_mdi->viewport()->rect();
    for (QMdiSubWindow* sub : m_mdi->subWindowList(QMdiArea::CreationOrder)) {
        if (!isOpen(sub) || sub->isMinimized() || sub->isMaximized())
            continue;
        QRect r = sub->geometry();
        // QRect::right() is left + width - 1, hence the + 1. In an area 1000 wide, a window at 60
        // with width 1100 is cut to 940; if its minimum is 960 it keeps 960, and the move below
        // shifts it to 40.
        r.setWidth(std::max(std::min(r.width(), area.right() + 1 - r.left()), sub->minimumWidth()));
        r.setHeight(std::max(std::min(r.height(), area.bottom() + 1 - r.top()), sub->minimumHeight()));
        // Where it cannot be made small enough, it moves back into the frame.
        r.moveLeft(std::max(area.left(), std::min(r.left(), area.right() + 1 - r.width())));
        // The outer max wins when the window is larger than the area, so its top, with the title
        // bar, stays in view and the excess falls below.
        r.moveTop(std::max(area.top(), std::min(r.top(), area.bottom() + 1 - r.height())));
        if (r != sub->geometry())
            sub->setGeometry(r);
    }
}

void TfrMain::tileHorizontally() { tile(Qt::Horizontal); }
void TfrMain::tileVertically() { tile(Qt::Vertical); }

// Horizontal: full-width strips one above the other; vertical: columns side by side.
void TfrMain::tile(Qt::Orientation orientation)
{
    QList<QMdiSubWindow*> subs;
    // Minimised windows are left out and take no share of the area.
    for (QMdiSubWindow* sub : m_mdi->subWindowList(QMdiArea::CreationOrder))
        if (isOpen(sub) && !sub->isMinimized())
            subs.append(sub);
    if (subs.isEmpty())
        return;
    const QRect area = m_mdi->viewport()->rect();
    const int n = subs.size();
    for (int i = 0; i < n; ++i) {
        QRect r;
        if (orientation == Qt::Horizontal) {
            // Both edges come from the same formula, so the strips meet without gaps whatever the
            // rounding. A height of 500 for three windows gives tops 0, 166 and 333 and heights
            // 166, 167 and 167.
            const int top = area.height() * i / n;
            r = QRect(0, top, area.width(), area.height() * (i + 1) / n - top);
        } else {
            const int left = area.width() * i / n;
            r = QRect(left, 0, area.width() * (i + 1) / n - left, area.height());
        }
        // A maximised window has to return to normal before it can take its share of the area.
        if (subs[i]->isMaximized())
            subs[i]->showNormal();
        subs[i]->setGeometry(r);
    }
}

// Closes the open work windows from the oldest on and stops at the first that refuses; those
// closed before it stay closed. True also when none was open.
bool TfrMain::closeWorkWindows()
{
    for (QMdiSubWindow* sub : m_mdi->subWindowList(QMdiArea::CreationOrder)) {
        if (!isOpen(sub))
            continue;
        // Brought forward first, so that a question it asks on closing appears with the window it
        // concerns.
        m_mdi->setActiveSubWindow(sub);
        if (!sub->close())
            return false;
    }
    return true;
}

void TfrMain::closeEvent(QCloseEvent* event)
{
    // A running process blocks the close before any work window is touched.
    if (m_processRunning) {
        event->ignore();
        return;
    }
    // A work window that keeps itself open (its user chose Cancel on unsaved
    // changes) keeps the program open too, instead of losing the changes.
    if (!closeWorkWindows()) {
        event->ignore();
        return;
    }
    // The backup runs when no update is under way, the config entry is exactly "1" and a hook is
    // set; a missing entry reads as empty and counts as off. It comes after the work windows have
    // closed, so what they saved on closing is already stored.
    if (!m_updating
        && IniFile(SettingsFile::Config).readString(QStringLiteral("config"), QStringLiteral("AutoBackup"), {})
               == QLatin1String("1")
        && m_hooks.autoBackup) {
        try {
            m_hooks.autoBackup();
        } catch (...) {
            // A failed backup is reported but does not keep the program open.
            ReportUnhandledException(std::current_exception());
        }
    }
    // Reached once nothing can refuse the close any more, so a cancelled close leaves the mail
    // sender running.
    if (m_mailSender)
        m_mailSender->postQuit();
    m_updating = false;
    SaveWindowPlacement(this, PlacementName);
    event->accept();
}

} // namespace qv
