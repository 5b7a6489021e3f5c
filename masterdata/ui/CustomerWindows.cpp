/*
 * Shows the counterparty list, its search dialog, the editor of one counterparty and the editor of
 * one branch. The list turns the chosen kind and the search in force into one SQL filter, and its
 * editor is told by the key alone whether to open a stored record or start a new one. The editors
 * open their data module first, then bind controls to the fields of its record, and only then
 * attach the module to the window. Steps that change the record from code, such as the registry
 * lookup, are followed by loadFields so that the controls show the result.
 */
#include "masterdata/ui/CustomerWindows.h"

#include "masterdata/ui/EditForm.h"
#include "masterdata/ui/ModalDialogs.h"
#include "masterdata/ui/TCustLedgerPanel.h"
#include "masterdata/ui/TMasterDetailGrid.h"
#include "masterdata/ui/TfrAfmGsis1.h"
#include "shell/core/StandardQuestions.h"
#include "shell/core/UserPrompt.h"
#include "shell/ui/ExternalLinks.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

// ---- the list --------------------------------------------------------------------------

namespace {

// Only the title changes for ProgramType 1. The field stays CustName, because deleteCurrent and
// the Excel layout look the column up by that name.
ListSpec customersSpec(const TCustomerSettings& settings)
{
    ListSpec spec = CustomersListSpec();
    if (settings.ProgramType == 1)
        for (ListColumn& c : spec.columns)
            if (c.field == QLatin1String("CustName"))
                c.title = QStringLiteral("Ονοματεπώνυμο");
    return spec;
}

ListWindowConfig customersConfig(const TCustomerSettings& settings)
{
    // The flag picks wording only: patients for ProgramType 1, customers otherwise. Commands,
    // shortcuts, message and key are the same for both.
    const bool doctors = settings.ProgramType == 1;
    ListWindowConfig c;
    c.className = QStringLiteral("TfrCustomers");
    c.caption = doctors ? QStringLiteral("Ασθενείς") : QStringLiteral("Συναλλασσόμενοι");
    c.gridName = QStringLiteral("dbgCustm");
    c.newRecord = {QStringLiteral("Νέα εγγραφή"),
                   doctors ? QStringLiteral("Καταχώρηση νέου ασθενή") : QStringLiteral("Καταχώρηση νέου πελάτη")};
    // Set after the braces above, since that assignment replaces the whole command and would wipe
    // a shortcut given earlier. The search and refresh shortcuts below follow the same order.
    c.newRecord.shortcut = QKeySequence(Qt::Key_Insert);
    c.edit = {QStringLiteral("Επεξεργασία"), doctors ? QStringLiteral("Επεξεργασία στοιχείων επιλεγμένου ασθενή")
                                                     : QStringLiteral("Επεξεργασία στοιχείων επιλεγμένου πελάτη")};
    // With no copy on offer, createEditor can ignore its open mode: a new record and an edit
    // differ only in the key they bring.
    c.copy.offered = false;
    c.search = {QStringLiteral("Αναζήτηση"), doctors ? QStringLiteral("Αναζήτηση ασθενή στη βάση δεδομένων")
                                                     : QStringLiteral("Αναζήτηση πελάτη στη βάση δεδομένων")};
    c.search.shortcut = QKeySequence(Qt::CTRL | Qt::Key_F);
    c.remove = {QStringLiteral("Διαγραφή"), doctors ? QStringLiteral("Διαγραφή ασθενή") : QStringLiteral("Διαγραφή πελάτη")};
    c.refresh = {doctors ? QStringLiteral("Λίστα ασθενών") : QStringLiteral("Λίστα "),
                 doctors ? QStringLiteral("Ανανέωση λίστας ασθενών") : QStringLiteral("Ανανέωση λίστας πελατών")};
    c.refresh.shortcut = QKeySequence(Qt::Key_F5);
    c.toExcel.hint = doctors ? QStringLiteral("Εξαγωγή λίστας ασθενών σε Excel") : QStringLiteral("Εξαγωγή λίστας πελατών σε Excel");
    c.toCsv.offered = false;
    c.messageId = Msg::WM_REFRESH_CUSTOMERS;
    // The id -1 stands for no record. TfrCustNew takes an id below 0 as a new counterparty, so
    // this value must stay negative.
    c.emptyKey = {-1};
    c.numberedRows = true;
    c.excelLayout.fields = {QStringLiteral("CustCode"), QStringLiteral("CustName"),  QStringLiteral("VatNum"),
                            QStringLiteral("DOYNAME"),  QStringLiteral("JobType"),   QStringLiteral("Address"),
                            QStringLiteral("Zip"),      QStringLiteral("City"),      QStringLiteral("Phone"),
                            QStringLiteral("Phone1"),   QStringLiteral("Mobile"),    QStringLiteral("Fax"),
                            QStringLiteral("Email"),    QStringLiteral("Webpage"),   QStringLiteral("CountryID"),
                            QStringLiteral("CountryName"), QStringLiteral("TotBalance")};
    return c;
}

} // namespace

// The base class is built before the members, so the spec and the configuration are made from the
// settings parameter, not from m_settings, which does not exist yet at that point.
TfrCustomers::TfrCustomers(Database& db, TCustomerSettings settings, QWidget* parent)
    : TMasterListWindow(db, customersSpec(settings), customersConfig(settings), parent), m_db(db), m_settings(settings),
      m_service(db)
{
    auto* group = new QGroupBox(QStringLiteral("Συνναλασόμενοι"), this);
    group->setObjectName(QStringLiteral("RGroupTransactor"));
    auto* row = new QHBoxLayout(group);
    m_kinds = new QButtonGroup(this);
    // The position of a text becomes its button id, and the id is cast straight to
    // CounterpartyKind. The order here must therefore follow the enum's values, with customers at
    // 0 and suppliers at 1.
    const char* texts[] = {"Πελάτες", "Προμηθευτές"};
    for (int kind = 0; kind < 2; ++kind) {
        auto* button = new QRadioButton(QString::fromUtf8(texts[kind]), group);
        m_kinds->addButton(button, kind);
        row->addWidget(button);
    }
    row->addStretch(1);
    m_kinds->button(0)->setChecked(true);
    // idClicked comes from the user's clicks, not from setChecked. That is why setKind can check
    // the button itself without being called again.
    connect(m_kinds, &QButtonGroup::idClicked, this, [this](int id) { setKind(CounterpartyKind(id)); });
    addAboveGrid(group);
    // m_search is still empty and m_kind is Customer, which matches the button checked above, so
    // the window starts on all that Filter gives for customers.
    applyFilter(m_service.Filter(m_kind, m_search));
    move(10, 10);
}

QRadioButton* TfrCustomers::kindButton(CounterpartyKind kind) const
{
    return qobject_cast<QRadioButton*>(m_kinds->button(int(kind)));
}

// Keeps m_search, so a search made among the customers goes on narrowing the suppliers. The button
// is checked here for callers other than a click, where it would otherwise still show the old
// kind.
void TfrCustomers::setKind(CounterpartyKind kind)
{
    m_kind = kind;
    m_kinds->button(int(kind))->setChecked(true);
    applyFilter(m_service.Filter(m_kind, m_search));
}

// Drops the search but keeps the kind. The new filter goes to the list before the base class
// refreshes, so the reload already runs without the old search.
void TfrCustomers::refresh()
{
    m_search = {};
    list().setFilter(m_service.Filter(m_kind, m_search));
    TMasterListWindow::refresh();
}

void TfrCustomers::searchRecords()
{
    if (!searchAction()->isEnabled())
        return;
    // A cancelled dialog leaves the search in force as it was. An accepted one replaces it rather
    // than narrowing it further, and its filter is taken while the dialog and its fields still
    // exist.
    TfrSearchCust dialog(m_db, this);
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    m_search = dialog.searchFilter();
    list().setFilter(m_service.Filter(m_kind, m_search));
    // The base version is named on purpose: this class's own refresh() would empty m_search and
    // undo the search just set.
    TMasterListWindow::refresh(); // in name order again
}

void TfrCustomers::deleteCurrent()
{
    // The order matters: with the action disabled the second test is not reached, so the user is
    // not asked to confirm a delete that cannot run.
    if (!deleteAction()->isEnabled() || !ConfirmDelete())
        return;
    // The id and the name are both read from the current row before the refresh, which reloads the
    // list. That refresh is this class's own, so a search in force is dropped after a delete as
    // well.
    const int custId = currentKey().value(0).toInt();
    m_service.DeleteCustomerWithValidation(custId, list().value(list().currentRow(), QStringLiteral("CustName")).toString());
    refresh();
}

// The first value of the key is the customer id; -1 opens an empty record. The registry lookup is
// not started, no VAT number is passed on and no hand-off is asked for, as those serve callers
// other than the list.
QDialog* TfrCustomers::createEditor(OpenMode, const ListKey& key)
{
    return new TfrCustNew(m_db, m_settings, key.value(0).toInt(), false, {}, nullptr, this);
}

// ---- the search ------------------------------------------------------------------------

TfrSearchCust::TfrSearchCust(Database& db, QWidget* parent) : TfrBaseSearchForm(parent), m_db(db)
{
    setObjectName(QStringLiteral("frSearchCust"));
    setWindowTitle(QStringLiteral("Αναζήτηση Πελάτη"));
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QWidget(this);
    // The form adds its rows in call order, so the order of these calls is the order on screen.
    // The numbers cap how many characters each line accepts.
    EditForm form(fields);
    m_code = form.line("Κωδικός Πελ:", 100);
    m_code->setObjectName(QStringLiteral("eCustCode"));
    m_name = form.line("Επωνυμία:", 200);
    m_name->setObjectName(QStringLiteral("eCustName"));
    m_vatNum = form.line("ΑΦΜ:", 30);
    m_vatNum->setObjectName(QStringLiteral("eCustVatNum"));
    m_address = form.line("Διεύθυνση:", 200);
    m_address->setObjectName(QStringLiteral("eCustAddress"));
    m_city = form.line("Πόλη:", 50);
    m_city->setObjectName(QStringLiteral("eCustCity"));
    m_hasBalance = form.check("Με υπόλοιπο:");
    m_hasBalance->setObjectName(QStringLiteral("cbHasBalance"));
    layout->addWidget(fields);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("Αναζήτηση"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnSearch"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("Άκυρο"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(420, 260);
    m_code->setFocus();
}

// The values are matched to TCustomerSearch by position. Five of them are texts, so swapping two
// would still compile and would search the wrong columns.
TCustomerSearch TfrSearchCust::search() const
{
    return {m_code->text(), m_name->text(), m_vatNum->text(), m_address->text(), m_city->text(), m_hasBalance->isChecked()};
}

// Built anew from the controls at each call, so it reflects what they hold at that moment and not
// what they held when the dialog was accepted.
SqlFilter TfrSearchCust::searchFilter() const { return CustomerSearchFilter(m_db, search()); }

// ---- the counterparty ------------------------------------------------------------------

TfrCustNew::TfrCustNew(Database& db, TCustomerSettings settings, int custId, bool execGsis, const QString& vatNum,
                       TLastAddedCustomer* handOff, QWidget* parent)
    : TMasterEditWindow(EditWindowConfig{.offersDelete = true, .deleteHint = QStringLiteral("Διαγραφή πελάτη")}, parent),
      m_db(db), m_data(db, settings, handOff), m_gsisExec(execGsis)
{
    setObjectName(QStringLiteral("frCustNew"));
    // Must come before the tabs are built: the fields, the branch filter, the ledger tabs and the
    // window title below all depend on the record or the state it sets up.
    m_data.openCustomer(custId, vatNum);
    // The number the record opens with counts as already checked, so passing through the field
    // without changing it brings no warning.
    m_checkedVatNum = m_data.record().VatNum;

    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(4, 4, 4, 4);
    m_tabs = new QTabWidget(body());
    m_tabs->setObjectName(QStringLiteral("pcCustomer"));
    layout->addWidget(m_tabs);
    // Makes a page and appends it to the tabs, so the order of the calls is the order of the tabs.
    // The invoicing page comes first and is index 0, the one selected at the end.
    auto page = [this](const char* caption) {
        auto* w = new QWidget(m_tabs);
        m_tabs->addTab(w, QString::fromUtf8(caption));
        return w;
    };
    buildInvoicingTab(page("Στοιχεία τιμολόγησης"));
    buildContactTab(page("Στοιχεία επικοινωνίας"));
    buildOtherTab(page("Λοιπά στοιχεία"));

    QWidget* branchPage = page("Υποκαταστήματα");
    auto* branchLayout = new QVBoxLayout(branchPage);
    // The grid is given the branches' refresh message here; newBranch and editBranch do not
    // refresh it themselves once their dialog closes.
    m_branches = new TMasterDetailGrid(db, CustBranchesListSpec(), QStringLiteral("grdCustBranch"), Msg::WM_REFRESH_CUSTBRANCHES,
                                       branchPage);
    m_branches->addCommand("aNewBranch", {QStringLiteral("Νέο Υποκατάστημα")}, [this] { newBranch(); });
    m_branches->addCommand("aEditBranch", {QStringLiteral("Επεξεργασία Υποκ.")}, [this] { editBranch(); }, true);
    m_branches->setFilter(CustBranchesOf(m_data.record().CustID));
    branchLayout->addWidget(m_branches);

    m_customerLedger = new TCustLedgerPanel(m_data, CounterpartyKind::Customer, m_tabs);
    m_tabs->addTab(m_customerLedger, QStringLiteral("Καρτέλα πελάτη"));
    m_supplierLedger = new TCustLedgerPanel(m_data, CounterpartyKind::Supplier, m_tabs);
    m_tabs->addTab(m_supplierLedger, QStringLiteral("Καρτέλα προμηθευτή"));
    const bool isNew = m_data.state() == EditState::Insert;
    // 0 shows the customer ledger, 1 the supplier ledger and 3 both, since 3 satisfies both tests
    // below. A new counterparty gets -1, which satisfies neither, so both tabs stay hidden; they
    // are still created, and ledger() has a panel to return.
    const int kinds = isNew ? -1 : m_data.IsCustSuplier(m_data.record().CustID);
    m_tabs->setTabVisible(m_tabs->indexOf(m_customerLedger), kinds == 0 || kinds == 3);
    m_tabs->setTabVisible(m_tabs->indexOf(m_supplierLedger), kinds == 1 || kinds == 3);
    // Connected after the pages are in, when the first one is already current, so opening the
    // window asks no ledger for its entries. A ledger is asked each time its tab becomes current;
    // for the other pages the cast gives null and nothing happens.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (auto* ledger = qobject_cast<TCustLedgerPanel*>(m_tabs->widget(index)))
            ledger->showToday();
    });
    m_tabs->setCurrentIndex(0);

    attach(m_data);
    const bool doctors = m_data.isDoctors();
    if (isNew)
        setWindowTitle(doctors ? QStringLiteral("Νέος ασθενής") : QStringLiteral("Νέος πελάτης"));
    else
        setWindowTitle(doctors ? QStringLiteral("Μεταβολή στοιχείων ασθενή") : QStringLiteral("Μεταβολή στοιχείων πελάτη"));
    focusField(QStringLiteral("CustName"));
    move(10, 10);
    resize(860, 560);
}

TfrCustNew::~TfrCustNew() = default;

// Each binding ties a control to a record field under a column name. Those names are used again as
// plain text, by focusField for CustName and VatNum and by fieldEdited for CustAcnID, so renaming
// one here means renaming it there too.
void TfrCustNew::buildInvoicingTab(QWidget* page)
{
    TCustomer& r = m_data.record();
    auto* columns = new QHBoxLayout(page);
    auto* left = new QWidget(page);
    auto* right = new QWidget(page);
    columns->addWidget(left, 1);
    columns->addWidget(right, 1);
    EditForm l(left);
    bindText(l.line(m_data.isDoctors() ? "Ονοματεπώνυμο:" : "Επωνυμία:", 200), "CustName", r.CustName);
    bindText(l.line("Δραστηριότητα:", 200), "JobType", r.JobType);
    bindText(l.line("Διεύθυνση:", 200), "Address", r.Address);
    bindText(l.line("Αριθμός:", 15), "StreetNumber", r.StreetNumber);
    bindText(l.line("Πόλη:", 50), "City", r.City);
    bindText(l.line("Τ.Κ.:", 10), "Zip", r.Zip);
    QLineEdit* vatNum = l.line("Α.Φ.Μ.:", 30);
    bindText(vatNum, "VatNum", r.VatNum);
    connect(vatNum, &QLineEdit::editingFinished, this, &TfrCustNew::vatNumLeft);
    auto* gsis = new QPushButton(QStringLiteral("Ενημέρωση μέσω internet (Γ.Γ.Π.Σ.)"), left);
    gsis->setObjectName(QStringLiteral("btnGetAfmGsis"));
    // A push button in a dialog is an auto-default button unless told otherwise, and Enter in a
    // text line could then press it and start the registry lookup.
    gsis->setAutoDefault(false);
    connect(gsis, &QPushButton::clicked, this, &TfrCustNew::aGetAfmGsis);
    // The button joins the row added last, which must still be the VAT number's. Another line
    // added in between would take the button instead.
    l.besideLast(gsis);
    bindLookup(l.combo("Δ.Ο.Υ.:"), "DOYDATA", r.DOYDATA, m_data.TaxOffices());
    bindLookup(l.combo("Καθεστώς ΦΠΑ:"), "LowVat", r.LowVat, m_data.VatRegimes(), false);

    EditForm rf(right);
    bindLookup(rf.combo("Πληρωμή:"), "PaymentID", r.PaymentID, m_data.Payments(), false);
    bindLookup(rf.combo("Χώρα:"), "CountryID", r.CountryID, m_data.Countries(), false);
    bindLookup(rf.combo("Άρθρο Απαλλαγής Φ.Π.Α. myDATA:"), "MyData_vatExemptionCategory", r.MyData_vatExemptionCategory,
               m_data.VatExemptions());
    bindText(rf.line("Αριθμός Κάρτας Αποδείξεων:", 20), "RcptCardNum", r.RcptCardNum);
    bindText(rf.line("Κωδικός Πελ.:", 100), "CustCode", r.CustCode);
    bindLookup(rf.combo("Κατηγορία Τιμών:"), "PriceCatg", r.PriceCatg, m_data.PriceCategories());
    bindNumber(rf.line("Κωδικός Υποκατ. myDATA:"), "MyData_branchCode", r.MyData_branchCode);
    bindLookup(rf.combo("Λογιστική Κατηγορία:"), "CustAcnID", r.CustAcnID, m_data.AccountCategories());
}

// The caption goes into rich text, so it is escaped first. The "#" only makes the label clickable:
// the handler ignores it and passes the captured field name to openLink, which reads the address
// at the time of the click. The label has no parent until besideLast puts it in a layout.
QLabel* TfrCustNew::link(const QString& caption, const QString& field)
{
    auto* label = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(caption.toHtmlEscaped()));
    label->setObjectName(QStringLiteral("lnk") + field);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(label, &QLabel::linkActivated, this, [this, field] { openLink(field); });
    return label;
}

void TfrCustNew::buildContactTab(QWidget* page)
{
    TCustomer& r = m_data.record();
    EditForm f(page);
    bindText(f.line("Τηλ.1:", 20), "Phone", r.Phone);
    bindText(f.line("Τηλ.2:", 20), "Phone1", r.Phone1);
    bindText(f.line("Κινητό:", 20), "Mobile", r.Mobile);
    bindText(f.line("Φαξ:", 20), "Fax", r.Fax);
    bindText(f.line("Email:", 100), "Email", r.Email);
    f.besideLast(link(QStringLiteral("E-mail 1"), QStringLiteral("Email")));
    bindText(f.line("Email 2:", 100), "Email1", r.Email1);
    f.besideLast(link(QStringLiteral("E-mail 2"), QStringLiteral("Email1")));
    bindText(f.line("Ιστοσελίδα:", 100), "Webpage", r.Webpage);
    f.besideLast(link(QStringLiteral("Webpage"), QStringLiteral("Webpage")));
    bindMemo(f.memo("Παρατηρήσεις:"), "Remarks", r.Remarks);
}

void TfrCustNew::buildOtherTab(QWidget* page)
{
    TCustomer& r = m_data.record();
    auto* layout = new QVBoxLayout(page);
    auto* top = new QWidget(page);
    EditForm f(top);
    bindCheck(f.check("Αποστολή eINVOICE μέσω παρόχου:"), "MyData_paroxosSendEmail", r.MyData_paroxosSendEmail);
    QLineEdit* rf = f.line("Κωδικός ηλεκτρονικής πληρωμής", 32);
    bindText(rf, "RFPaymentCode", r.RFPaymentCode);
    // RFPaymentCodeLeft works on the record, so the fields are loaded again to show what it left
    // there. Outside editing, leaving the line must not touch the record, hence the early return.
    connect(rf, &QLineEdit::editingFinished, this, [this] {
        if (!m_data.isEditing())
            return;
        m_data.RFPaymentCodeLeft();
        loadFields();
    });
    layout->addWidget(top);
    auto* b2g = new QGroupBox(QStringLiteral("  Συναλλαγές B2G  "), page);
    b2g->setObjectName(QStringLiteral("gbB2G"));
    EditForm g(b2g);
    bindText(g.line("Κωδικός Αναθέτουσας Αρχής (BT-46):", 30), "AAITCode", r.AAITCode);
    // The trailing underscore is there because register is a reserved word in C++. Unlike the
    // links made by link(), this one carries its real address, which linkActivated hands to the
    // lambda.
    auto* register_ = new QLabel(QStringLiteral("<a href=\"%1\">Αναζήτηση Αναθέτουσας Αρχής</a>").arg(ContractingAuthoritiesUrl), b2g);
    register_->setObjectName(QStringLiteral("lnkAAIT"));
    register_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(register_, &QLabel::linkActivated, this, [](const QString& url) { OpenExternalLink(QUrl(url)); });
    g.besideLast(register_);
    bindText(g.line("Οργανική μονάδα παράδοσης (BT-70):", 120), "B2GPartyName", r.B2GPartyName);
    bindText(g.line("Περιγραφή Εσωτερ Μονάδας Παραλαβής του Η.Τ (BT-10)", 128), "B2G_OrganizationalUnitName",
             r.B2G_OrganizationalUnitName);
    bindText(g.line("Κωδικός Εσωτερ Μονάδας Παραλαβής του Η.Τ (BT-10)", 128), "B2G_OrganizationalUnitCode",
             r.B2G_OrganizationalUnitCode);
    layout->addWidget(b2g);
    layout->addStretch(1);
}

TCustLedgerPanel* TfrCustNew::ledger(CounterpartyKind kind) const
{
    return kind == CounterpartyKind::Customer ? m_customerLedger : m_supplierLedger;
}

// A new accounting category is the one edit that is followed up here. CustAcnIDChanged works on
// the record, so the controls are loaded again afterwards; edits of other fields pass without a
// reload.
void TfrCustNew::fieldEdited(const QString& field)
{
    if (field == QLatin1String("CustAcnID")) {
        m_data.CustAcnIDChanged();
        loadFields();
    }
}

// editingFinished comes on Enter and again when the line loses focus. The number is remembered
// before the test, so typing a wrong one, pressing Enter and then Tab warns once, not twice. A
// window opened to run the registry lookup gives no warning at all, though it still remembers the
// number.
void TfrCustNew::vatNumLeft()
{
    const QString vatNum = m_data.record().VatNum;
    if (vatNum == m_checkedVatNum)
        return;
    m_checkedVatNum = vatNum;
    if (!m_gsisExec && TCustNewDM::VatNumberLooksWrong(vatNum))
        ShowInvalidAfmMessage();
}

// The zero timer lets the show event finish first, so the modal lookup opens from the event loop
// over a window that is already up. m_gsisRan is set before the timer starts, so hiding and
// showing the window again does not repeat the lookup.
void TfrCustNew::showEvent(QShowEvent* event)
{
    TMasterEditWindow::showEvent(event);
    if (m_gsisExec && !m_gsisRan) {
        m_gsisRan = true;
        QTimer::singleShot(0, this, &TfrCustNew::aGetAfmGsis);
    }
}

void TfrCustNew::aGetAfmGsis()
{
    TfrAfmGsis1 dialog(m_db, this);
    if (!m_data.record().VatNum.isEmpty())
        dialog.setCustAfm(m_data.record().VatNum);
    // Accepting the dialog is not enough: it must also have found an entry, which is dereferenced
    // below. Otherwise the record stays as it is and the cursor goes to the VAT number, if the
    // record is being edited.
    if (RunModal(dialog) == QDialog::Accepted && dialog.found()) {
        m_data.applyRegistryEntry(dialog.afm(), *dialog.found());
        // The number that came with the registry entry counts as checked, so leaving its field
        // later does not run the test on it.
        m_checkedVatNum = m_data.record().VatNum;
        loadFields();
        focusField(QStringLiteral("CustName"));
    } else if (m_data.isEditing()) {
        focusField(QStringLiteral("VatNum"));
    }
}

void TfrCustNew::newBranch()
{
    // A branch is opened under its customer's id, so a counterparty still being inserted is turned
    // away with a message. For a stored one, the branch id -1 asks for a new branch.
    if (m_data.state() == EditState::Insert) {
        UserPrompt::current().error(SaveFirst);
        return;
    }
    TfrCustNewBranch branch(m_db, m_data.stored().CustID, -1, m_data.stored().CustName, this);
    RunModal(branch);
}

void TfrCustNew::editBranch()
{
    // No current row means no key, and the user is told to choose a branch. Otherwise the key's
    // first value is the branch id, which opens that branch where newBranch passes -1.
    const std::optional<ListKey> key = m_branches->currentKey();
    if (!key) {
        UserPrompt::current().error(NoBranch);
        return;
    }
    TfrCustNewBranch branch(m_db, m_data.stored().CustID, key->value(0).toInt(), m_data.stored().CustName, this);
    RunModal(branch);
}

void TfrCustNew::openLink(const QString& field)
{
    const TCustomer& r = m_data.record();
    // Trimmed before the test, so a field holding only spaces opens nothing, and stray spaces
    // around an address do not end up in the link.
    const QString value = (field == QLatin1String("Email") ? r.Email : field == QLatin1String("Email1") ? r.Email1 : r.Webpage).trimmed();
    if (value.isEmpty())
        return;
    if (field != QLatin1String("Webpage")) {
        OpenExternalLink(QUrl(QStringLiteral("mailto:") + value));
        return;
    }
    // A stored address that names its scheme keeps it; anything else is a plain web address.
    const bool hasScheme = value.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
                           || value.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    OpenExternalLink(QUrl(hasScheme ? value : QStringLiteral("http://") + value));
}

// ---- a branch --------------------------------------------------------------------------

TfrCustNewBranch::TfrCustNewBranch(Database& db, int custId, int custBranchId, const QString& custName, QWidget* parent)
    : TMasterEditWindowOf(EditWindowConfig{.offersDelete = true, .deleteShortcut = false}, parent, db, custId)
{
    setObjectName(QStringLiteral("frCustNewBranch"));
    // Opens the branch, or a new one for -1, before the fields are bound to its record and before
    // the title asks for its state. The customer's id has already gone to the data module through
    // the base class.
    m_data.CustNewBranch(custBranchId);
    TCustBranch& r = m_data.record();
    auto* layout = new QVBoxLayout(body());
    // The customer's name is shown as a label only, since the branch belongs to the customer it
    // was opened from and cannot be moved here.
    auto* name = new QLabel(QStringLiteral("[%1]").arg(custName), body());
    name->setObjectName(QStringLiteral("lblCustName"));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    layout->addWidget(name);
    auto* fields = new QWidget(body());
    layout->addWidget(fields);
    EditForm f(fields);
    bindText(f.line("Κωδικός:", 25), "CODE", r.CODE);
    bindText(f.line("Τίτλος:", 100), "TITLE", r.TITLE);
    bindNumber(f.line("Αρ. Εγκατάστασης:"), "MYDATA_BRANCHCODE", r.MYDATA_BRANCHCODE);
    bindText(f.line("Διεύθυνση:", 200), "ADDRESS", r.ADDRESS);
    bindText(f.line("Αριθμός:", 15), "STREETNUMBER", r.STREETNUMBER);
    bindText(f.line("Τ.Κ.:", 10), "ZIP", r.ZIP);
    bindText(f.line("Πόλη:", 50), "CITY", r.CITY);
    bindText(f.line("Τηλέφωνο:", 20), "PHONE1", r.PHONE1);
    bindText(f.line("E-mail:", 100), "EMAIL", r.EMAIL);
    bindLookup(f.combo("Χώρα:"), "CountryID", r.CountryID, m_data.Countries());
    bindCheck(f.check("Ενεργό:"), "ISACTIVE", r.ISACTIVE);
    layout->addStretch(1);
    attach(m_data);
    setWindowTitle(m_data.state() == EditState::Insert ? QStringLiteral("Καταχώρηση νέου υποκαταστήματος")
                                                       : QStringLiteral("Προβολή - Μεταβολή υποκαταστήματος"));
    focusField(QStringLiteral("CODE"));
    resize(480, 420);
}

} // namespace qv
