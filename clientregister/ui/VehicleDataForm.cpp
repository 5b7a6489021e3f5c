/*
 * Edits one register entry: a new vehicle with its service, or an existing entry's charge. The
 * caller first sets the client, then either a plate, looked up shortly after the dialog shows, or
 * a ready entry, loaded at once. prepare arranges the groups for that case and write fills the
 * widgets; values reads them back, and applyRule derives from them what is shown and whether OK is
 * enabled. While m_filling is set, user reactions do not run applyRule, so half-filled widgets are
 * not judged. OkClick saves through m_data and keeps the entry's identity for another attempt.
 */
#include "clientregister/ui/VehicleDataForm.h"

#include "clientregister/ui/RegisterGrids.h"
#include "masterdata/ui/ModalDialogs.h"
#include "shell/core/Async.h"
#include "shell/core/Clock.h"
#include "shell/core/UserPrompt.h"
#include "shell/ui/DateEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qv {

namespace {

// The plate's keys: the Latin letters a Greek keyboard shares, and digits.
const QString PlateLetters = QStringLiteral("ETYIOPAHKZXBNM");

// A value that is not in the box selects the first item, and an empty box gets no selection.
// Callers that pass an unknown code therefore still end with a valid choice where one exists.
void SelectData(QComboBox* box, const QVariant& value)
{
    const int at = box->findData(value);
    box->setCurrentIndex(at >= 0 ? at : (box->count() > 0 ? 0 : -1));
}

// The country's name is shown and its code is the item's data, which is what SelectData searches
// and values() returns.
void FillCountries(QComboBox* box, const QList<TRegisterCountry>& countries)
{
    box->clear();
    for (const TRegisterCountry& c : countries)
        box->addItem(c.name, c.code);
}

} // namespace

TDuplicatesForm::TDuplicatesForm(QWidget* parent) : QDialog(parent), m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("DuplicatesForm"));
    setWindowTitle(QStringLiteral("Στοιχεία οχήματος"));
    m_list->setObjectName(QStringLiteral("lbVehicles"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    resize(360, 240);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &TDuplicatesForm::pick);
    // Activation lets the keyboard pick the current item as well as the mouse.
    connect(m_list, &QListWidget::itemActivated, this, &TDuplicatesForm::pick);
}

// The list and m_vehicles are filled in step, so a list row is also an index into m_vehicles. The
// previous pick is dropped first, so that Selected() cannot return an entry of an earlier search.
// Anything but a JSON array leaves the list empty.
void TDuplicatesForm::setVehicles(const RegisterJson& entries)
{
    m_list->clear();
    m_vehicles.clear();
    m_selected.reset();
    if (!entries.is_array())
        return;
    for (const RegisterJson& entry : entries) {
        const TVehicle v = TVehicle::of(entry);
        m_vehicles << v;
        m_list->addItem(QStringLiteral("%1 Από %2").arg(v.PlateNumber, v.EntryDate.toString(QStringLiteral("dd.MM.yyyy"))));
    }
}

void TDuplicatesForm::pick()
{
    const int row = m_list->currentRow();
    // Without a current row the dialog stays open and nothing is selected.
    if (row < 0 || row >= m_vehicles.size())
        return;
    m_selected = m_vehicles[row].Data;
    accept();
}

TVehicleDataForm::TVehicleDataForm(Database& db, QWidget* parent)
    : QDialog(parent), m_data(db, BehindWaitPanel()), m_duplicates(new TDuplicatesForm(this))
{
    setObjectName(QStringLiteral("VehicleDataForm"));
    setWindowTitle(QStringLiteral("Στοιχεία οχήματος"));
    m_initializationTimer.setObjectName(QStringLiteral("InitializationTimer"));
    m_initializationTimer.setSingleShot(true);
    // The lookup waits 250 ms in the event loop, so that the dialog is already on screen when the
    // wait panel or a message may appear.
    m_initializationTimer.setInterval(250);
    connect(&m_initializationTimer, &QTimer::timeout, this, &TVehicleDataForm::InitializationTimerTimer);
    // The widgets must exist before they are connected, and since the boxes are filled in build,
    // that first filling sets off no reactions.
    build();
    connectReactions();
}

TVehicleDataForm::~TVehicleDataForm() = default;

void TVehicleDataForm::build()
{
    const auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };

    // The vehicle.
    m_vehicleGroup = new QGroupBox(QStringLiteral("Στοιχεία οχήματος"), this);
    m_plate = new QLineEdit(m_vehicleGroup);
    named(m_plate, "edPlate");
    m_plate->setMaxLength(32);
    // Key presses pass through plateKey first. Text that write puts in with setText does not go
    // through this filter.
    m_plate->installEventFilter(this);
    m_find = new QPushButton(m_vehicleGroup);
    named(m_find, "btnFind");
    m_find->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    m_find->setToolTip(QStringLiteral("Εύρεση "));
    // Keeps this button from becoming the dialog's default while it has the focus; OK holds that
    // place.
    m_find->setAutoDefault(false);
    m_foreign = new QCheckBox(QStringLiteral("Ξένος Αριθμός Κυκλοφορίας"), m_vehicleGroup);
    named(m_foreign, "cbForeignPlate");
    m_vehicleTypeLabel = new QLabel(QStringLiteral("Τύπος οχήματος"), m_vehicleGroup);
    m_vehicleType = new QLineEdit(m_vehicleGroup);
    named(m_vehicleType, "edVehicleType");
    m_vehicleType->setMaxLength(96);
    m_brand = new QComboBox(m_vehicleGroup);
    named(m_brand, "cbBrand");
    // A make missing from the list can be typed, and write shows such a stored make through
    // setEditText.
    m_brand->setEditable(true);
    m_brand->setMaxVisibleItems(48);
    m_brand->lineEdit()->setPlaceholderText(QStringLiteral("Μάρκα Οχήματος"));
    m_mixed = new QCheckBox(QStringLiteral("Μικτή υπηρεσία"), m_vehicleGroup);
    named(m_mixed, "cbMixedService");
    m_connectionFailure = new QCheckBox(QStringLiteral("Αποτυχία διασύνδεσης"), m_vehicleGroup);
    named(m_connectionFailure, "cbConnectionFailure");
    m_entryTime = new QDateTimeEdit(m_vehicleGroup);
    named(m_entryTime, "dtEntryTime");
    m_entryTime->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    m_entryTime->setCalendarPopup(true);
    m_inUse = new QLabel(InUseNote, m_vehicleGroup);
    named(m_inUse, "lbInUse");
    m_inUse->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    m_inUse->hide();

    auto* vehicle = new QGridLayout(m_vehicleGroup);
    vehicle->addWidget(new QLabel(QStringLiteral("Αριθμός κυκλοφορίας"), m_vehicleGroup), 0, 0);
    auto* plateRow = new QHBoxLayout;
    plateRow->addWidget(m_plate, 1);
    plateRow->addWidget(m_find);
    vehicle->addLayout(plateRow, 0, 1);
    vehicle->addWidget(m_foreign, 0, 2);
    vehicle->addWidget(m_vehicleTypeLabel, 1, 0);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(m_vehicleType, 1);
    typeRow->addWidget(m_brand, 1);
    vehicle->addLayout(typeRow, 1, 1);
    vehicle->addWidget(m_mixed, 1, 2);
    vehicle->addWidget(m_connectionFailure, 2, 0);
    vehicle->addWidget(m_entryTime, 2, 1);
    vehicle->addWidget(m_inUse, 2, 2);
    vehicle->setColumnStretch(1, 1);

    auto* commentsGroup = new QGroupBox(QStringLiteral("Σχόλια"), this);
    m_comments = new QPlainTextEdit(commentsGroup);
    named(m_comments, "edComments");
    // Tab moves on to the next field instead of entering a tab character in the comments.
    m_comments->setTabChangesFocus(true);
    m_comments->setFixedHeight(52);
    (new QVBoxLayout(commentsGroup))->addWidget(m_comments);

    // The service.
    m_tabs = new QTabWidget(this);
    named(m_tabs, "pcData");
    auto* serviceTab = new QWidget(m_tabs);
    m_serviceGroup = new QGroupBox(QStringLiteral("Παρεχόμενη Υπηρεσία"), serviceTab);
    // The pages must be added in the order of TServiceKind: page() casts the page index to that
    // enum and write casts it back. Moving or inserting a page without changing the enum would
    // save the wrong kind.
    m_serviceKind = new QTabWidget(m_serviceGroup);
    named(m_serviceKind, "pcServiceKind");

    auto* oncePage = new QWidget(m_serviceKind);
    (new QVBoxLayout(oncePage))->addWidget(new QLabel(QStringLiteral("Δεν απαιτούνται άλλα δεδομένα."), oncePage));
    m_serviceKind->addTab(oncePage, QStringLiteral("Άπαξ"));

    auto* recurringPage = new QWidget(m_serviceKind);
    m_customerVat = new QLineEdit(recurringPage);
    named(m_customerVat, "edCustomerVat");
    m_customerVat->setMaxLength(16);
    m_customerCountry = new QComboBox(recurringPage);
    named(m_customerCountry, "cbCustomerCountry");
    auto* recurring = new QFormLayout(recurringPage);
    recurring->addRow(QStringLiteral("Α.Φ.Μ. Αντισυμβαλλόμενου"), m_customerVat);
    recurring->addRow(QStringLiteral("Χώρα"), m_customerCountry);
    m_serviceKind->addTab(recurringPage, QStringLiteral("Επαναλαμβανόμενη"));

    auto* continuousPage = new QWidget(m_serviceKind);
    auto* typeGroup = new QGroupBox(QStringLiteral("Τύπος διαρκούς υπηρεσίας"), continuousPage);
    m_right = new QRadioButton(QStringLiteral("Με Δικαίωμα"), typeGroup);
    named(m_right, "rbRight");
    m_lease = new QRadioButton(QStringLiteral("Με Μίσθωση"), typeGroup);
    named(m_lease, "rbLease");
    m_right->setChecked(true);
    auto* typeLayout = new QVBoxLayout(typeGroup);
    typeLayout->addWidget(m_right);
    typeLayout->addWidget(m_lease);
    auto* datesGroup = new QGroupBox(QStringLiteral("  Εύρος ημερομηνιών  "), continuousPage);
    m_from = new TDateEdit(datesGroup);
    named(m_from, "dtFrom");
    m_to = new TDateEdit(datesGroup);
    named(m_to, "dtTo");
    m_from->setEmptyAllowed(false);
    m_to->setEmptyAllowed(false);
    auto* dates = new QFormLayout(datesGroup);
    dates->addRow(QStringLiteral("Από"), m_from);
    dates->addRow(QStringLiteral("Έως"), m_to);
    m_periodicity = new QGroupBox(QStringLiteral("   Περιοδικότητα   "), continuousPage);
    m_month = new QComboBox(m_periodicity);
    named(m_month, "cbPeriodicity");
    // The box index is one less than the months shown: index 0 is 1 month, index 2 is 3 and index
    // 11 is 12. The loaded and saved periodicityMonth is this index. The first item stands apart
    // because its noun is singular.
    m_month->addItem(QStringLiteral("1 Μήνας"));
    for (int m = 2; m <= 12; ++m)
        m_month->addItem(QStringLiteral("%1 Μήνες").arg(m));
    m_periodicityOtherLabel = new QLabel(QStringLiteral("ή ελεύθερο κείμενο"), m_periodicity);
    m_periodicityOther = new QLineEdit(m_periodicity);
    named(m_periodicityOther, "edPeriodicityOther");
    auto* periodicity = new QVBoxLayout(m_periodicity);
    periodicity->addWidget(m_month);
    periodicity->addWidget(m_periodicityOtherLabel);
    periodicity->addWidget(m_periodicityOther);
    auto* continuous = new QHBoxLayout(continuousPage);
    continuous->addWidget(typeGroup);
    continuous->addWidget(datesGroup);
    continuous->addWidget(m_periodicity);
    m_serviceKind->addTab(continuousPage, QStringLiteral("Διαρκής"));
    (new QVBoxLayout(m_serviceGroup))->addWidget(m_serviceKind);

    m_pickupGroup = new QGroupBox(serviceTab);
    m_movementPurpose = new QComboBox(m_pickupGroup);
    named(m_movementPurpose, "cbMovementPurpose");
    m_diffPickup = new QCheckBox(QStringLiteral("Διαφορετική Τοποθεσία Παραλαβής"), m_pickupGroup);
    named(m_diffPickup, "cbDiffPickup");
    m_pickup = new QLineEdit(m_pickupGroup);
    named(m_pickup, "edPickupLocation");
    auto* pickup = new QFormLayout(m_pickupGroup);
    pickup->addRow(QStringLiteral("Σκοπός Κίνησης Οχήματος"), m_movementPurpose);
    pickup->addRow(m_diffPickup);
    pickup->addRow(QStringLiteral("Τόπος Παραλαβής Οχήματος"), m_pickup);
    auto* serviceLayout = new QVBoxLayout(serviceTab);
    serviceLayout->addWidget(m_serviceGroup);
    serviceLayout->addWidget(m_pickupGroup);
    serviceLayout->addStretch();
    m_tabs->addTab(serviceTab, QStringLiteral("Στοιχεία Υπηρεσίας"));

    // The charge.
    auto* documentTab = new QWidget(m_tabs);
    m_chargeGroup = new QGroupBox(QStringLiteral("Χρέωση υπηρεσίας"), documentTab);
    m_category = new QComboBox(m_chargeGroup);
    named(m_category, "cbCategory");
    (new QVBoxLayout(m_chargeGroup))->addWidget(m_category);
    m_documentGroup = new QGroupBox(QStringLiteral("Παραστατικό"), documentTab);
    m_documentKind = new QComboBox(m_documentGroup);
    named(m_documentKind, "cbDocumentKind");
    m_amount = new QDoubleSpinBox(m_documentGroup);
    named(m_amount, "edAmount");
    m_amount->setDecimals(2);
    // The spin box keeps the amount within this range, so values() never yields a negative one.
    m_amount->setRange(0, 99999999.99);
    m_amount->setGroupSeparatorShown(true);
    m_counterpartyGroup = new QGroupBox(QStringLiteral("Αντισυμβαλλόμενος"), m_documentGroup);
    m_counterpartyVat = new QLineEdit(m_counterpartyGroup);
    named(m_counterpartyVat, "edCounterpartyVat");
    m_counterpartyVat->setMaxLength(16);
    m_counterpartyCountry = new QComboBox(m_counterpartyGroup);
    named(m_counterpartyCountry, "cbCounterpartyCountry");
    auto* counterparty = new QFormLayout(m_counterpartyGroup);
    counterparty->addRow(QStringLiteral("Α.Φ.Μ."), m_counterpartyVat);
    counterparty->addRow(QStringLiteral("Χώρα"), m_counterpartyCountry);
    m_otherServiceLabel = new QLabel(QStringLiteral("Περιγραφή υπηρεσίας"), m_documentGroup);
    m_otherService = new QLineEdit(m_documentGroup);
    named(m_otherService, "edOtherService");
    auto* document = new QGridLayout(m_documentGroup);
    document->addWidget(m_documentKind, 0, 0, 1, 2);
    document->addWidget(new QLabel(QStringLiteral("Ποσό"), m_documentGroup), 1, 0);
    document->addWidget(m_amount, 1, 1);
    document->addWidget(m_counterpartyGroup, 0, 2, 2, 1);
    document->addWidget(m_otherServiceLabel, 2, 0);
    document->addWidget(m_otherService, 2, 1, 1, 2);
    m_returnGroup = new QGroupBox(documentTab);
    m_diffReturn = new QCheckBox(QStringLiteral("Διαφορετική Τοποθεσία Παράδοσης"), m_returnGroup);
    named(m_diffReturn, "cbDiffReturn");
    m_return = new QLineEdit(m_returnGroup);
    named(m_return, "edReturnLocation");
    auto* returnLayout = new QFormLayout(m_returnGroup);
    returnLayout->addRow(m_diffReturn);
    returnLayout->addRow(QStringLiteral("Τόπος Παράδοσης Οχήματος"), m_return);
    auto* documentLayout = new QVBoxLayout(documentTab);
    documentLayout->addWidget(m_chargeGroup);
    documentLayout->addWidget(m_documentGroup);
    documentLayout->addWidget(m_returnGroup);
    documentLayout->addStretch();
    m_tabs->addTab(documentTab, QStringLiteral("Στοιχεία Παραστατικού"));

    // Creates m_ok and m_cancel, which the tab order below and connectReactions need.
    QHBoxLayout* buttons = RegisterDialogButtons(this, m_ok, m_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_vehicleGroup);
    layout->addWidget(commentsGroup);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);
    resize(760, 600);

    FillCountries(m_customerCountry, m_data.countries());
    FillCountries(m_counterpartyCountry, m_data.countries());
    for (const TCarFactory& f : m_data.brands())
        m_brand->addItem(f.label, f.value);

    // The tab order is chained pair by pair from this array, so a new input field belongs here at
    // its place on the form. The array copies the pointers, so it must follow the creation of all
    // these widgets.
    QWidget* order[] = {m_plate,      m_find,          m_foreign,        m_vehicleType, m_brand,       m_mixed,
                        m_connectionFailure, m_entryTime, m_comments,   m_tabs,        m_serviceKind, m_customerVat,
                        m_customerCountry,   m_right,     m_lease,      m_from,        m_to,          m_month,
                        m_periodicityOther,  m_movementPurpose, m_diffPickup, m_pickup, m_category,   m_documentKind,
                        m_amount,            m_counterpartyVat, m_counterpartyCountry, m_otherService, m_diffReturn,
                        m_return,            m_ok,        m_cancel};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TVehicleDataForm::connectReactions()
{
    // Shared by the handlers below. While the form is being filled it does nothing, because each
    // changed field would otherwise run the rule, with its plate check, on a mix of old and new
    // values.
    const auto rule = [this] {
        if (!m_filling)
            applyRule();
    };
    connect(m_plate, &QLineEdit::textChanged, this, [this, rule] {
        // Needs at least four characters after trimming: "ABC " counts as three and disables the
        // button, "ABC1" enables it. applyRule uses the same limit for its plate check.
        m_find->setEnabled(m_plate->text().trimmed().size() > 3);
        rule();
    });
    connect(m_find, &QPushButton::clicked, this, &TVehicleDataForm::FindClick);
    // The entry time can be given just when the connection failure is ticked.
    connect(m_connectionFailure, &QCheckBox::toggled, m_entryTime, &QWidget::setVisible);
    connect(m_serviceKind, &QTabWidget::currentChanged, this, [this] {
        if (!m_filling)
            serviceKindChanged();
    });
    // Periodicity belongs to a lease, so the group follows the radio button even while the form is
    // being filled.
    connect(m_lease, &QRadioButton::toggled, this, [this, rule](bool lease) {
        m_periodicity->setVisible(lease);
        rule();
    });
    // The customer's VAT number is copied to the counterparty on each change, also during write.
    // That is why write sets the stored counterparty after the customer.
    connect(m_customerVat, &QLineEdit::textChanged, this, [this, rule](const QString& text) {
        m_counterpartyVat->setText(text);
        rule();
    });
    connect(m_customerCountry, &QComboBox::currentIndexChanged, this,
            [this] { SelectData(m_counterpartyCountry, m_customerCountry->currentData()); });
    // This box and the movement purpose mirror each other through the two handlers, since both
    // show the same categories.
    connect(m_category, &QComboBox::currentIndexChanged, this, &TVehicleDataForm::categoryChanged);
    connect(m_movementPurpose, &QComboBox::currentIndexChanged, this, &TVehicleDataForm::movementPurposeChanged);
    connect(m_documentKind, &QComboBox::currentIndexChanged, this, rule);
    connect(m_amount, &QDoubleSpinBox::valueChanged, this, rule);
    connect(m_counterpartyVat, &QLineEdit::textChanged, this, rule);
    connect(m_otherService, &QLineEdit::textChanged, this, rule);
    connect(m_ok, &QPushButton::clicked, this, &TVehicleDataForm::OkClick);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Has to come before the form is prepared, because the categories, the rental and repair layout
// and the rule all depend on the client's service type. The free periodicity text is shown for
// rentals, and values() ignores it when hidden.
void TVehicleDataForm::seteCustomer(TeCustomer* client)
{
    m_data.setClient(client);
    m_periodicityOtherLabel->setVisible(m_data.isRental());
    m_periodicityOther->setVisible(m_data.isRental());
}

// Just notes the plate; the work starts when the dialog shows and its timer fires. A blank plate
// asks for a new entry.
void TVehicleDataForm::setPlateNumber(const QString& plate)
{
    m_plateNumber = plate;
    m_lookForVehiclesByPlateNumber = true;
}

void TVehicleDataForm::setVehicleData(const RegisterJson& entry)
{
    // Switches the lookup off, so a following show does not start the timer and replace this
    // entry.
    m_lookForVehiclesByPlateNumber = false;
    prepare(entry);
}

void TVehicleDataForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The failure tick and the entry time start afresh at each show. The time field is hidden
    // explicitly because toggled is raised only if the box was ticked before.
    m_connectionFailure->setChecked(false);
    m_entryTime->setDateTime(Clock::current().now());
    m_entryTime->hide();
    if (m_lookForVehiclesByPlateNumber)
        m_initializationTimer.start();
    // Sets the groups and the OK button for what the widgets hold now, before a pending lookup has
    // loaded anything.
    applyRule();
}

void TVehicleDataForm::InitializationTimerTimer()
{
    m_initializationTimer.stop();
    if (m_plateNumber.trimmed().isEmpty())
        prepare(std::nullopt);
    else
        lookUpPlate(m_plateNumber);
}

// A plate given from outside: its one open entry is loaded; of several the
// user picks one; none leaves nothing to show, so the dialog closes.
void TVehicleDataForm::lookUpPlate(const QString& plate)
{
    std::optional<RegisterJson> entries;
    // A failed lookup ends like one that finds nothing: the dialog is rejected.
    if (!RunReportingErrors([&] { entries = m_data.EntriesOfPlate(plate); }) || !entries || !entries->is_array()
        || entries->empty()) {
        reject();
        return;
    }
    if (entries->size() == 1) {
        setVehicleData(entries->front());
        return;
    }
    m_duplicates->setVehicles(*entries);
    // Cancelling the choice of entry cancels this dialog too, as there is no entry to show.
    if (RunModal(*m_duplicates) == QDialog::Accepted && m_duplicates->Selected())
        setVehicleData(*m_duplicates->Selected());
    else
        reject();
}

void TVehicleDataForm::fillCategories(bool isNew)
{
    // Refreshed before the boxes, because each item's data is an index into this list. With Later
    // offered, box rows 0, 1 and 2 carry -1, 0 and 1, so code must read the data and not the row.
    m_categories = m_data.categories();
    // Both boxes receive identical items in the same order, which lets the mirroring handlers copy
    // a bare row index from one to the other.
    for (QComboBox* box : {m_category, m_movementPurpose}) {
        box->clear();
        if (m_data.offersLater(isNew))
            box->addItem(TVehicleDataDM::Later, -1);
        for (int i = 0; i < m_categories.size(); ++i)
            box->addItem(m_categories[i].Description, i);
    }
}

// The kinds offered depend on the service kind, so this must run again before a document kind is
// selected for another page.
void TVehicleDataForm::fillDocumentKinds(TServiceKind page)
{
    m_documentKind->clear();
    for (const TDocumentKind& k : m_data.documentKinds(page))
        m_documentKind->addItem(k.Description, k.ID);
}

void TVehicleDataForm::prepare(const std::optional<RegisterJson>& entry)
{
    const bool isNew = !entry;
    const bool rental = m_data.isRental();
    const bool repair = m_data.isRepair();
    // Stays set until write has finished, so the many changes below lead to the single applyRule
    // at the end.
    m_filling = true;
    // Must precede write, which looks the entry's category up in m_categories and selects it in
    // these boxes.
    fillCategories(isNew);
    m_pickupGroup->setVisible(rental);
    m_returnGroup->setVisible(rental);
    m_pickupGroup->setEnabled(isNew);
    m_mixed->setVisible(m_data.serviceType() == 22);
    m_connectionFailure->setVisible(isNew);
    m_vehicleTypeLabel->setText(repair ? QStringLiteral("Κατασκευαστής") : QStringLiteral("Τύπος οχήματος"));
    // A repair service asks for the make in the brand box, the others for a free vehicle type; the
    // two share one place in the layout.
    m_vehicleType->setVisible(!repair);
    m_brand->setVisible(repair);

    const TVehicleEntryValues v = isNew ? m_data.NewEntry() : m_data.Load(*entry);
    // The vehicle and the service can be set just when the entry is created; an existing entry
    // shows its vehicle locked and hides the service group.
    m_vehicleGroup->setEnabled(isNew);
    m_serviceGroup->setEnabled(isNew);
    m_serviceGroup->setVisible(isNew);
    // The category is hidden for a new entry unless it is a rental. A new rental can choose it, an
    // existing rental shows it locked, and an existing entry of another type can still change it.
    m_chargeGroup->setVisible(!isNew || rental);
    m_category->setEnabled(isNew || !rental);
    m_foreign->setVisible(true);
    if (isNew) {
        m_tabs->setCurrentIndex(0);
        m_plate->setFocus();
    }
    write(v);
    m_filling = false;
    applyRule();
}

void TVehicleDataForm::write(const TVehicleEntryValues& v)
{
    // Keeps what has no widget, above all isNew and vehicleId, which values() takes from here.
    m_values = v;
    m_foreign->setChecked(v.foreignPlate);
    m_plate->setText(v.plate);
    // Set directly, since setText raises textChanged only when the text differs and the button
    // could otherwise keep an old state.
    m_find->setEnabled(v.plate.trimmed().size() > 3);
    m_vehicleType->setText(v.vehicleType);
    // A listed make is selected by its row; any other is put in as typed text, so a stored make is
    // not lost.
    const int brand = m_brand->findText(v.brand);
    if (brand >= 0)
        m_brand->setCurrentIndex(brand);
    else
        m_brand->setEditText(v.brand);
    m_mixed->setChecked(v.mixedService);
    m_comments->setPlainText(v.comments);

    m_serviceKind->setCurrentIndex(int(v.serviceKind));
    m_customerVat->setText(v.customerVat);
    SelectData(m_customerCountry, v.customerCountry);
    m_lease->setChecked(v.lease);
    // Needed as well as the line above: Qt refuses to uncheck the checked button of an exclusive
    // group, so going from lease to right works by checking the other button.
    m_right->setChecked(!v.lease);
    // toggled is not raised when the lease state is unchanged, so the group's visibility is set
    // here too.
    m_periodicity->setVisible(v.lease);
    m_from->setDay(v.fromDate);
    m_to->setDay(v.toDate);
    m_month->setCurrentIndex(v.periodicityMonth);
    m_periodicityOther->setText(v.periodicityOther);
    m_diffPickup->setChecked(v.diffPickup);
    m_pickup->setText(v.pickupLocation);
    m_diffReturn->setChecked(v.diffReturn);
    m_return->setText(v.returnLocation);

    // Finds the entry's category by ID. Without a match the index stays -1, which selects the
    // Later item where it is offered and otherwise the first item, by the fallback of SelectData.
    int categoryIndex = -1;
    if (v.category)
        for (int i = 0; i < m_categories.size(); ++i)
            if (m_categories[i].ID == v.category->ID)
                categoryIndex = i;
    SelectData(m_category, categoryIndex);
    SelectData(m_movementPurpose, categoryIndex);
    // serviceKindChanged is muted during filling, so the document kinds of this page are loaded
    // here, before the entry's own kind is selected.
    fillDocumentKinds(v.serviceKind);
    if (v.documentKind)
        SelectData(m_documentKind, *v.documentKind);
    m_amount->setValue(v.amount);
    // Overwrites the copies that setting the customer fields above made through their signals.
    m_counterpartyVat->setText(v.counterpartyVat);
    SelectData(m_counterpartyCountry, v.counterpartyCountry);
    m_otherService->setText(v.otherService);
    const bool recurring = v.serviceKind == TServiceKind::Recurring;
    // For a recurring service the counterparty is the customer, so its fields show the copy and
    // cannot be edited apart from it.
    m_counterpartyVat->setReadOnly(recurring);
    m_counterpartyCountry->setEnabled(!recurring);
}

// Without a current page Qt gives -1, which is read as the first kind.
TServiceKind TVehicleDataForm::page() const { return TServiceKind(std::max(0, m_serviceKind->currentIndex())); }

// Collects the form's state without changing anything, so applyRule and OkClick judge and save the
// same reading of the widgets.
TVehicleEntryValues TVehicleDataForm::values() const
{
    TVehicleEntryValues v;
    v.isNew = m_values.isNew;
    v.vehicleId = m_values.vehicleId;
    v.plate = m_plate->text();
    v.foreignPlate = m_foreign->isChecked();
    v.vehicleType = m_vehicleType->text();
    v.brand = m_brand->currentText();
    v.mixedService = m_mixed->isChecked();
    // isHidden() tells whether the box itself was hidden, whereas isVisible() would also be false
    // while the dialog is not on screen. A tick in a hidden box does not count.
    v.connectionFailure = !m_connectionFailure->isHidden() && m_connectionFailure->isChecked();
    v.entryTime = m_entryTime->dateTime();
    v.comments = m_comments->toPlainText();
    v.serviceKind = page();
    v.customerVat = m_customerVat->text();
    v.customerCountry = m_customerCountry->currentData().toString();
    v.lease = m_lease->isChecked();
    v.fromDate = m_from->date();
    v.toDate = m_to->date();
    v.periodicityMonth = std::max(0, m_month->currentIndex());
    // The same test matters here: the field can sit on a page that is not in front and must still
    // be read, while for services other than rental it is hidden and gives an empty text.
    v.periodicityOther = !m_periodicityOther->isHidden() ? m_periodicityOther->text() : QString();
    v.diffPickup = m_diffPickup->isChecked();
    v.pickupLocation = m_pickup->text();
    v.diffReturn = m_diffReturn->isChecked();
    v.returnLocation = m_return->text();
    // With nothing selected the data is invalid and toInt() would give 0, the first category, so
    // that case is mapped to -1. The Later item also carries -1, and both leave v.category empty.
    const int category = m_category->currentData().isValid() ? m_category->currentData().toInt() : -1;
    if (category >= 0 && category < m_categories.size())
        v.category = m_categories[category];
    if (m_documentKind->currentIndex() >= 0)
        v.documentKind = m_documentKind->currentData().toInt();
    v.amount = m_amount->value();
    v.counterpartyVat = m_counterpartyVat->text();
    v.counterpartyCountry = m_counterpartyCountry->currentData().toString();
    v.otherService = m_otherService->text();
    return v;
}

bool TVehicleDataForm::IsPlateInUse(const TVehicleEntryValues& values) { return m_data.IsPlateInUse(values); }

// Works out the whole visible state from the current values, not from what changed, so it can be
// called at any time after the widgets are filled.
void TVehicleDataForm::applyRule()
{
    const TVehicleEntryValues v = values();
    m_documentGroup->setVisible(DocumentGroupShown(v));
    // An unset document kind does not equal 2, so the counterparty stays hidden then as well.
    m_counterpartyGroup->setVisible(v.documentKind == 2);
    m_otherServiceLabel->setVisible(OtherServiceShown(v));
    m_otherService->setVisible(OtherServiceShown(v));
    bool inUse = false;
    // Plates under four trimmed characters are not looked up: "ABC" skips the check, "ABC1" runs
    // it. A check that fails reports its error and counts as not in use, so it does not raise the
    // notice.
    if (v.plate.trimmed().size() >= 4 && !RunReportingErrors([&] { inUse = IsPlateInUse(v); }))
        inUse = false;
    m_inUse->setVisible(v.plate.trimmed().size() >= 4 && inUse);
    // The plate check's result goes into the decision, so this line must stay after it.
    m_ok->setEnabled(VehicleEntryComplete(v, m_data.serviceType(), inUse));
}

void TVehicleDataForm::serviceKindChanged()
{
    const TServiceKind kind = page();
    // Refilling the kinds and copying the counterparty would each set off the rule; it runs once
    // at the end instead.
    m_filling = true;
    fillDocumentKinds(kind);
    m_documentKind->setCurrentIndex(m_documentKind->count() > 0 ? 0 : -1);
    const bool recurring = kind == TServiceKind::Recurring;
    m_counterpartyVat->setReadOnly(recurring);
    m_counterpartyCountry->setEnabled(!recurring);
    if (recurring) {
        // The fields become read-only for this kind, so they must take the customer's current data
        // now; later edits arrive through the customer's signals.
        m_counterpartyVat->setText(m_customerVat->text());
        SelectData(m_counterpartyCountry, m_customerCountry->currentData());
    } else {
        // Drops the customer's number copied for the recurring kind; the country keeps its
        // selection.
        m_counterpartyVat->clear();
    }
    m_filling = false;
    applyRule();
}

void TVehicleDataForm::categoryChanged(int index)
{
    // Setting the index just when it differs ends the exchange: this box sets the other, whose
    // handler finds both equal and stops. The count check covers fillCategories, where this box
    // already has items while the other may still be empty. An index of -1 passes, so clearing one
    // box deselects the other.
    if (m_movementPurpose->currentIndex() != index && index < m_movementPurpose->count())
        m_movementPurpose->setCurrentIndex(index);
    if (!m_filling)
        applyRule();
}

void TVehicleDataForm::movementPurposeChanged(int index)
{
    // No rule is run here, because changing the category above runs it through categoryChanged.
    if (m_category->currentIndex() != index && index < m_category->count())
        m_category->setCurrentIndex(index);
}

void TVehicleDataForm::FindClick()
{
    RunReportingErrors([this] { UserPrompt::current().inform(m_data.PlateStatus(m_plate->text())); });
}

void TVehicleDataForm::OkClick()
{
    // A local copy that Save may change: it is read back below for the entry's new state and id,
    // even when the save failed.
    TVehicleEntryValues v = values();
    bool saved = false;
    RunReportingErrors([&] { saved = m_data.Save(v); });
    // An entry the register took stays taken, even when its charge was refused.
    m_values.isNew = v.isNew;
    // Pressing OK again then continues with the same entry instead of registering the vehicle a
    // second time.
    m_values.vehicleId = v.vehicleId;
    // Once the entry is registered the tick no longer applies, and hiding the box also makes
    // values() read it as unticked.
    if (!v.isNew)
        m_connectionFailure->hide();
    // The dialog closes on a full success; otherwise it stays open with its input and the rule is
    // applied to the updated state.
    if (saved)
        accept();
    else
        applyRule();
}

// The plate takes the Latin capitals of what is typed; a plate that is not
// foreign only the letters shared with the Greek keyboard and digits.
bool TVehicleDataForm::plateKey(QKeyEvent* key)
{
    const QString text = key->text();
    // Arrows, Backspace and shortcuts carry no single printable character, so they go on to the
    // line edit untouched.
    if (text.size() != 1 || !text.at(0).isPrint())
        return false;
    const QChar c = TeCustomer::ConvertCharToEng(text.at(0)).toUpper();
    // Returning true swallows the key: a "D" is dropped for a plate that is not foreign, as it is
    // not in PlateLetters, but accepted once the foreign box is ticked.
    if (!m_foreign->isChecked() && !c.isDigit() && !PlateLetters.contains(c))
        return true;
    // A changed character is inserted here and the key consumed, so "a" enters "A" once. An
    // unchanged one, such as "7", returns false and the line edit types it itself.
    if (c != text.at(0)) {
        m_plate->insert(QString(c));
        return true;
    }
    return false;
}

bool TVehicleDataForm::eventFilter(QObject* watched, QEvent* event)
{
    // The key test comes before the cast, which is valid for key events alone. A true result keeps
    // the line edit from seeing the key.
    if (watched == m_plate && event->type() == QEvent::KeyPress && plateKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

} // namespace qv
