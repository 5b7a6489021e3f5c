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

namespace {

constexpr int kGoodsMovementType = 28; // the myDATA type id of a reverse-movement delivery note
constexpr int kPrepaymentMarkColumn = 3;
constexpr int kPrepaymentAmountColumn = 4;

std::optional<double> TypedAmount(const QString& text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    bool ok = false;
    double value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        value = text.trimmed().toDouble(&ok);
    if (!ok)
        throw Error(TfrExpences::NotANumber.arg(text.trimmed()));
    return value;
}

QString Amount(const std::optional<double>& v) { return v ? QLocale().toString(*v, 'f', 2) : QString(); }

} // namespace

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
    // Where it was left on this workstation, within the screen's work area.
    PlaceWindow(this, PlacementName);
}

// ---------------------------------------------------------------------------
// Layout

QWidget* TfrNewInv::buildHeader()
{
    Database& db = m_context.db;
    const THeaderStrip strip = startHeaderStrip([this] { seriesChanged(); });
    fillSeries(QStringLiteral("SELECT SeriesID, SeriesCode, SeriesName FROM SERIES WHERE IsActive = 1 ORDER BY SeriesCode"));

    m_number = new QLineEdit(strip.widget);
    m_number->setMaximumWidth(90);
    m_numberLabel = strip.add(QStringLiteral("Αριθμός"), m_number);
    connect(m_number, &QLineEdit::editingFinished, this, [this] {
        if (m_loading || m_number->isReadOnly())
            return;
        const QString text = m_number->text().trimmed();
        const std::optional<int> number = text.isEmpty() ? std::nullopt : std::optional<int>(text.toInt());
        if (number == m_data.doc().header().InvNum)
            return;
        run([&] { m_data.doc().headerForEdit().InvNum = number; });
    });
    m_loaders << [this] {
        m_number->setText(m_data.doc().header().InvNum ? QString::number(*m_data.doc().header().InvNum) : QString());
    };

    // The dispatch goes with the day; a day ahead of today is warned about.
    addDateBox(strip, QStringLiteral("Ημερομηνία:"), [this](const QDate& day) {
        m_data.doc().headerForEdit().InvDispatchDate = QDateTime(day, QTime(0, 0));
        if (day > Clock::current().now().date())
            UserPrompt::current().warn(DateAhead);
    });

    m_branch = new QComboBox(strip.widget);
    FillCombo(m_branch, ReadLookup(db, QStringLiteral("SELECT BRANCHID, TITLE FROM BRANCH WHERE ISACTIVE = 1 ORDER BY BRANCHID")));
    strip.add(QStringLiteral("Υποκατάστημα:"), m_branch);
    connect(m_branch, &QComboBox::activated, this, [this] {
        run([this] { m_data.doc().setBranchID(ChosenKey(m_branch)); });
    });
    m_loaders << [this] { SelectKey(m_branch, m_data.doc().header().BRANCHID); };
    m_headerControls << m_branch;

    addTypeBox(strip, QStringLiteral("Τύπος:"), false);
    addExemptionBox(strip, QStringLiteral("Εξαίρεση ΦΠΑ:"));
    // The strip's drop-downs take what their chosen entries need where the
    // window has room (TDropDownFitting), and give way down to a few letters,
    // so that the header fits a laptop's screen.
    for (QComboBox* box : {m_series, m_branch, m_type, m_exemption}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(6);
    }
    addDocumentMarks(strip);
    m_goods = new QLabel(QStringLiteral("Διακίνηση Αγαθών"), strip.widget);
    m_goods->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold"));
    strip.row->addWidget(m_goods);
    strip.row->addStretch(1);
    return strip.widget;
}

QWidget* TfrNewInv::buildGeneralTab()
{
    Database& db = m_context.db;
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    layout->addLayout(top);

    // The counterparty.
    auto* customer = new QGroupBox(page);
    auto* cform = new QFormLayout(customer);
    m_vat = new QLineEdit(customer);
    m_vat->setToolTip(QStringLiteral("Πιέστε * και Enter για αναζήτηση με ΑΦΜ"));
    m_name = new QLineEdit(customer);
    m_name->setToolTip(QStringLiteral("Πιέστε * και Enter για αναζήτηση με Επωνυμία"));
    m_custCode = new QLineEdit(customer);
    m_custCode->setToolTip(QStringLiteral("Πιέστε * και Enter για αναζήτηση με Κωδικό πελάτη"));
    cform->addRow(QStringLiteral("Α.Φ.Μ.:"), m_vat);
    cform->addRow(QStringLiteral("Επωνυμία:"), m_name);
    cform->addRow(QStringLiteral("Κωδικός:"), m_custCode);
    const std::pair<QLineEdit*, CustomerField> customerFields[] = {
        {m_vat, CustomerField::Vat}, {m_name, CustomerField::Name}, {m_custCode, CustomerField::Code}};
    for (const auto& [edit, field] : customerFields) {
        connect(edit, &QLineEdit::editingFinished, this, [this, edit = edit, field = field] {
            if (m_loading || m_closing || edit->isReadOnly() || !edit->isEnabled())
                return;
            const TInvHeader& h = m_data.doc().header();
            const QString stored = field == CustomerField::Vat ? h.VatNum : field == CustomerField::Name ? h.CustName : h.CustCode;
            if (edit->text().trimmed().isEmpty() || edit->text() == stored)
                return;
            lookUpCustomer(field);
        });
    }
    m_loaders << [this] {
        const TInvHeader& h = m_data.doc().header();
        m_vat->setText(h.VatNum);
        m_name->setText(h.CustName);
        m_custCode->setText(h.CustCode);
    };

    m_payment = new QComboBox(customer);
    FillCombo(m_payment, ReadLookup(db, QStringLiteral("SELECT PaymentID, Name FROM PAYMENT ORDER BY PaymentID")));
    cform->addRow(QStringLiteral("Τρόπος πληρωμής:"), m_payment);
    connect(m_payment, &QComboBox::activated, this, [this] {
        run([this] { m_data.doc().headerForEdit().PaymentID = ChosenKey(m_payment); });
    });
    m_lowVat = new QComboBox(customer);
    FillCombo(m_lowVat, ReadLookup(db, QStringLiteral("SELECT LowVat, LowVatDescription FROM VATSTATUS ORDER BY LowVat")));
    cform->addRow(QStringLiteral("Καθεστώς ΦΠΑ:"), m_lowVat);
    connect(m_lowVat, &QComboBox::activated, this, [this] {
        run([this] {
            m_data.doc().setLowVat(ChosenKey(m_lowVat));
            if (m_data.doc().pLowVatChanged())
                UserPrompt::current().inform(ChargesCleared);
        });
    });
    m_custBranch = new QComboBox(customer);
    auto* branchRow = new QHBoxLayout;
    branchRow->addWidget(m_custBranch, 1);
    m_more = new QPushButton(QStringLiteral("..."), customer);
    m_more->setMaximumWidth(30);
    branchRow->addWidget(m_more);
    cform->addRow(QStringLiteral("Υποκ. πελάτη:"), branchRow);
    connect(m_custBranch, &QComboBox::activated, this, [this] {
        run([this] { m_data.doc().setCustBranchID(ChosenKey(m_custBranch)); });
    });
    m_loaders << [this] {
        const TInvHeader& h = m_data.doc().header();
        SelectKey(m_payment, h.PaymentID);
        SelectKey(m_lowVat, h.LowVat);
        FillCombo(m_custBranch, ReadLookup(m_context.db,
                                           QStringLiteral("SELECT CUSTBRANCHID, TITLE FROM CUSTBRANCH WHERE CUSTID = ? "
                                                          "AND ISACTIVE = 1 ORDER BY CUSTBRANCHID"),
                                           {h.CustID.value_or(0)}));
        SelectKey(m_custBranch, h.CUSTBRANCHID);
    };
    m_headerControls << m_payment << m_lowVat << m_custBranch << m_custCode;
    top->addWidget(customer, 1);

    // Transport, or the guest of an accommodation business.
    m_general = new QGroupBox(page);
    auto* gform = new QFormLayout(m_general);
    textField(gform, QStringLiteral("Τρόπος αποστολής:"), &TInvHeader::Shipment, 50);
    m_purpose = new QComboBox(m_general);
    FillCombo(m_purpose, ReadLookup(db, QStringLiteral("SELECT MyData_movePerpose, MyData_movePerposeName "
                                                       "FROM AADE_MovePerpose ORDER BY MyData_movePerpose")));
    gform->addRow(QStringLiteral("Σκοπός διακίνησης:"), m_purpose);
    connect(m_purpose, &QComboBox::activated, this, [this] {
        run([this] { m_data.doc().headerForEdit().MyData_movePerpose = ChosenKey(m_purpose); });
    });
    m_loaders << [this] { SelectKey(m_purpose, m_data.doc().header().MyData_movePerpose); };
    m_headerControls << m_purpose;
    textField(gform, QStringLiteral("Τίτλος λοιπής αιτίας:"), &TInvHeader::otherMovePurposeTitle, 150);
    top->addWidget(m_general, 1);

    m_hotel = new QGroupBox(page);
    auto* hform = new QFormLayout(m_hotel);
    m_stayStart = stayDate(hform, QStringLiteral("Άφιξη:"), &TInvHeader::HotelStartDate);
    m_stayEnd = stayDate(hform, QStringLiteral("Αναχώρηση:"), &TInvHeader::HotelEndDate);
    connect(m_stayEnd, &TDateEdit::editingFinished, this, &TfrNewInv::stayEndLeft);
    textField(hform, QStringLiteral("Δωμάτιο:"), &TInvHeader::HotelRoom, 20);
    textField(hform, QStringLiteral("Όνομα φιλοξενούμενου:"), &TInvHeader::AltCustName, 200);
    textField(hform, QStringLiteral("Αρ. ταυτότητας:"), &TInvHeader::NationalID, 30);
    textField(hform, QStringLiteral("Διεύθυνση:"), &TInvHeader::AltCustAddress, 200);
    top->addWidget(m_hotel, 1);
    connect(m_more, &QPushButton::clicked, this, [this] {
        m_hotel->setVisible(!m_hotel->isVisible());
        m_general->setVisible(!m_hotel->isVisible());
        updateState();
    });

    m_reverse = new QGroupBox(page);
    auto* rform = new QFormLayout(m_reverse);
    m_reversePurpose = new QComboBox(m_reverse);
    const char* purposes[] = {"ΜΗ ΥΠΟΧΡΕΟΣ ΕΚΔΟΣΗΣ", "ΑΡΝΗΣΗ ΕΚΔΟΣΗΣ/ΕΚ ΠΑΡΑΔΡΟΜΗΣ ΜΗ ΕΚΔΟΣΗ", "ΕΝΔΟΚΟΙΝΟΤΙΚΗ ΑΠΟΚΤΗΣΗ",
                              "ΑΠΟΚΤΗΣΗ ΤΡΙΤΗ ΧΩΡΑ", "ΑΝΤΙΣΤΡΟΦΗ ΥΠΟΧΡΕΩΣΗΣ"};
    for (int i = 0; i < 5; ++i)
        m_reversePurpose->addItem(QString::fromUtf8(purposes[i]), i + 1);
    rform->addRow(QStringLiteral("Αντίστροφη Διακίνηση: Ναι"), m_reversePurpose);
    connect(m_reversePurpose, &QComboBox::activated, this, [this] {
        run([this] { m_data.doc().headerForEdit().ReverseDeliveryNotePurpose = ChosenKey(m_reversePurpose); });
    });
    m_loaders << [this] { SelectKey(m_reversePurpose, m_data.doc().header().ReverseDeliveryNotePurpose); };
    top->addWidget(m_reverse, 1);

    // The lines.
    buildLinesGrid(page);
    m_lines->setColumnWidth(TInvLinesModel::MtrlCode, 90);
    layout->addWidget(m_lines, 1);
    layout->addWidget(buildTotals());
    // The totals follow the line being typed at each change of it.
    connect(m_linesModel, &QAbstractItemModel::dataChanged, this, [this] {
        loadTotals();
        updateState();
    });
    return page;
}

// A day of the stay: empty until chosen, kept at midnight so that its nights
// are whole days.
TDateEdit* TfrNewInv::stayDate(QFormLayout* form, const QString& caption, QDateTime TInvHeader::*member)
{
    auto* edit = new TDateEdit(form->parentWidget());
    form->addRow(caption, edit);
    m_loaders << [this, edit, member] { edit->setDay((m_data.doc().header().*member).date()); };
    connect(edit, &TDateEdit::dayChanged, this, [this, member](const QDate& day) {
        if (m_loading || m_closing)
            return;
        const QDateTime value = day.isValid() ? QDateTime(day, QTime(0, 0)) : QDateTime();
        if (value == m_data.doc().header().*member)
            return;
        m_stayChanged = true;
        run([&] { m_data.doc().headerForEdit().*member = value; });
    });
    m_headerControls << edit;
    return edit;
}

// Leaving the end of a changed stay offers to give every line the nights.
void TfrNewInv::stayEndLeft()
{
    if (m_loading || m_closing || !m_stayChanged)
        return;
    m_stayChanged = false;
    TDocumentCalculator& doc = m_data.doc();
    if (doc.readOnly() || doc.lines().isEmpty() || doc.stayNights().value_or(0) < 1)
        return;
    if (UserPrompt::current().confirm(StayQuantity))
        run([&] { doc.setLinesQtyToStay(); });
}

QWidget* TfrNewInv::buildTotals()
{
    auto* panel = new QWidget(this);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    const auto column = [&]() {
        auto* box = new QGroupBox(panel);
        auto* form = new QFormLayout(box);
        row->addWidget(box, 1); // four panels of equal width, whatever the window's size
        return form;
    };
    QFormLayout* first = column();
    m_net = ReadOnlyBox(panel);
    m_qty = ReadOnlyBox(panel);
    first->addRow(QStringLiteral("Καθαρή αξία:"), m_net);
    first->addRow(QStringLiteral("Συν.Ποσότητα:"), m_qty);

    QFormLayout* second = column();
    m_discPerc = new QLineEdit(panel);
    m_discount = new QLineEdit(panel);
    m_discPerc->setAlignment(Qt::AlignRight);
    m_discount->setAlignment(Qt::AlignRight);
    second->addRow(QStringLiteral("Έκπτ.(%):"), m_discPerc);
    second->addRow(QStringLiteral("Αξία έκπτ.:"), m_discount);
    connect(m_discPerc, &QLineEdit::editingFinished, this, [this] {
        if (m_loading || m_discPerc->text() == Amount(m_data.doc().header().DiscPerc))
            return;
        run([this] { m_data.doc().setDiscPerc(TypedAmount(m_discPerc->text())); });
    });
    connect(m_discount, &QLineEdit::editingFinished, this, [this] {
        if (m_loading || m_discount->text() == Amount(m_data.doc().header().Discount))
            return;
        run([this] { m_data.doc().setDiscount(TypedAmount(m_discount->text())); });
    });
    for (QLineEdit* edit : {m_discPerc, m_discount})
        edit->installEventFilter(this);
    m_headerControls << m_discPerc << m_discount;

    QFormLayout* third = column();
    m_expences = ReadOnlyBox(panel);
    auto* buttons = new QHBoxLayout;
    m_taxButton = new QPushButton(QStringLiteral("Κρατήσεις %"), panel);
    m_expButton = new QPushButton(QStringLiteral("Μεταφορικά"), panel);
    buttons->addWidget(m_taxButton);
    buttons->addWidget(m_expButton);
    connect(m_taxButton, &QPushButton::clicked, this, &TfrNewInv::aInvTax);
    connect(m_expButton, &QPushButton::clicked, this, &TfrNewInv::aInvExpences);
    m_taxes = ReadOnlyBox(panel);
    third->addRow(QStringLiteral("Μεταφορικά:"), m_expences);
    third->addRow(buttons);
    third->addRow(QStringLiteral("Επιβαρύνσεις:"), m_taxes);

    QFormLayout* fourth = column();
    m_vatAmount = ReadOnlyBox(panel);
    m_total = ReadOnlyBox(panel);
    QFont bold = m_total->font();
    bold.setBold(true);
    m_total->setFont(bold);
    fourth->addRow(QStringLiteral("Φ.Π.Α.:"), m_vatAmount);
    fourth->addRow(QStringLiteral("Συνολική αξία:"), m_total);
    return panel;
}

QWidget* TfrNewInv::buildTransportTab()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* groups = new QHBoxLayout;
    layout->addLayout(groups);
    const auto place = [&](const QString& title, TPlaceInfo TInvHeader::*member, bool TInvHeader::*outOfLoc) {
        auto* box = new QGroupBox(title, page);
        auto* form = new QFormLayout(box);
        const std::pair<const char*, QString TPlaceInfo::*> fields[] = {
            {"Διεύθυνση:", &TPlaceInfo::Address}, {"Αριθμός:", &TPlaceInfo::StreetNumber},
            {"Τ.Κ.:", &TPlaceInfo::Zip}, {"Πόλη:", &TPlaceInfo::City}};
        for (const auto& [label, field] : fields) {
            auto* edit = new QLineEdit(box);
            form->addRow(QString::fromUtf8(label), edit);
            m_loaders << [this, edit, member, field = field] { edit->setText(m_data.doc().header().*member.*field); };
            connect(edit, &QLineEdit::editingFinished, this, [this, edit, member, field = field] {
                if (m_loading || edit->text() == m_data.doc().header().*member.*field)
                    return;
                run([&] { m_data.doc().headerForEdit().*member.*field = edit->text(); });
            });
            m_headerControls << edit;
        }
        auto* out = new QCheckBox(box);
        form->addRow(QStringLiteral("Εκτός έδρας:"), out);
        m_loaders << [this, out, outOfLoc] { out->setChecked(m_data.doc().header().*outOfLoc); };
        connect(out, &QCheckBox::clicked, this, [this, out, outOfLoc] {
            run([&] { m_data.doc().headerForEdit().*outOfLoc = out->isChecked(); });
        });
        m_headerControls << out;
        groups->addWidget(box);
        return form;
    };
    QFormLayout* start = place(QStringLiteral("   ΜΕΤΑΦΟΡΑ   "), &TInvHeader::Start, &TInvHeader::OutOfStartLoc);
    m_carrier = new QComboBox(page);
    fillCarriers();
    // A carrier saved meanwhile is offered at once.
    connect(&DataChangedBus::current(), &DataChangedBus::dataChanged, m_carrier, [this](int message) {
        if (message == Msg::WM_REFRESH_CARRIERS) {
            fillCarriers();
            SelectKey(m_carrier, m_data.doc().header().CarrierID);
        }
    });
    start->addRow(QStringLiteral("Μεταφορέας:"), m_carrier);
    connect(m_carrier, &QComboBox::activated, this, [this] {
        run([this] { m_data.doc().headerForEdit().CarrierID = ChosenKey(m_carrier); });
    });
    m_loaders << [this] { SelectKey(m_carrier, m_data.doc().header().CarrierID); };
    textField(start, QStringLiteral("Αρ. μεταφορικού μέσου:"), &TInvHeader::TruckNo, 50);

    QFormLayout* delivery = place(QStringLiteral("   ΠΑΡΑΔΟΣΗ   "), &TInvHeader::Dlv, &TInvHeader::OutOfDlvLoc);
    auto* dispatch = new TDateEdit(page);
    dispatch->setEmptyAllowed(false);
    auto* time = new QTimeEdit(page);
    time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    delivery->addRow(QStringLiteral("Ημ/νία αποστολής:"), dispatch);
    delivery->addRow(QStringLiteral("Ώρα αποστολής:"), time);
    m_loaders << [this, dispatch, time] {
        dispatch->setDate(m_data.doc().header().InvDispatchDate.date());
        time->setTime(m_data.doc().header().InvDispatchTime.time());
    };
    connect(dispatch, &TDateEdit::dateChanged, this, [this](const QDate& day) {
        if (m_loading || m_closing || day == m_data.doc().header().InvDispatchDate.date())
            return;
        run([&] {
            m_data.doc().headerForEdit().InvDispatchDate = QDateTime(day, QTime(0, 0));
            if (day < m_data.doc().header().InvDate.date())
                UserPrompt::current().warn(DispatchBefore);
        });
    });
    connect(time, &QTimeEdit::timeChanged, this, [this](const QTime& t) {
        if (m_loading)
            return;
        run([&] { m_data.doc().headerForEdit().InvDispatchTime = QDateTime(QDate(1899, 12, 30), t); });
    });
    m_headerControls << dispatch << time << m_carrier;
    auto* reverse = new QPushButton(QStringLiteral("Αντιστροφή Διευθύνσεων"), page);
    connect(reverse, &QPushButton::clicked, this, &TfrNewInv::aReverseAddresses);
    layout->addWidget(reverse, 0, Qt::AlignLeft);
    layout->addStretch(1);
    return page;
}

// Every carrier, deactivated ones too (a stored document keeps showing its
// own), named with its branch so that two branches of one carrier differ.
void TfrNewInv::fillCarriers()
{
    FillCombo(m_carrier, ReadLookup(m_context.db, QStringLiteral("SELECT CarrierID, Name || ' (ΥΠΟΚ ' || "
                                                                 "CAST(Branch AS VARCHAR(5)) || ')' FROM CARRIERS "
                                                                 "ORDER BY Name, Branch, CarrierID")));
}

QWidget* TfrNewInv::buildB2gTab()
{
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    textField(form, QStringLiteral("Κωδικός ΑΑΗΤ:"), &TInvHeader::AAITCode, 50);
    textField(form, QStringLiteral("ΑΔΑΜ:"), &TInvHeader::ADAMCode, 50);
    textField(form, QStringLiteral("ΑΔΑ:"), &TInvHeader::ADACode, 50);
    auto* budget = new QComboBox(page);
    budget->addItem(QStringLiteral("ΑΔΑ Ανάληψης Τακτικού προϋπολογισμού"), 1);
    budget->addItem(QStringLiteral("Κωδικοποιημένος Ενάριθμος e-PDE"), 2);
    budget->addItem(QStringLiteral("ΑΔΑ Ανάληψης λοιπών προϋπολογισμών"), 3);
    form->addRow(QStringLiteral("Τύπος προϋπολογισμού:"), budget);
    m_loaders << [this, budget] { SelectKey(budget, m_data.doc().header().BudgetType); };
    connect(budget, &QComboBox::activated, this, [this, budget] {
        run([&] { m_data.doc().headerForEdit().BudgetType = ChosenKey(budget); });
    });
    m_headerControls << budget;
    textField(form, QStringLiteral("Κωδικός οργανωτικής μονάδας:"), &TInvHeader::B2G_OrganizationalUnitCode, 50);
    textField(form, QStringLiteral("Οργανωτική μονάδα:"), &TInvHeader::B2G_OrganizationalUnitName, 200);
    textField(form, QStringLiteral("Επωνυμία φορέα:"), &TInvHeader::B2GPartyName, 200);
    return page;
}

QWidget* TfrNewInv::buildMyDataTab()
{
    m_myData = new TMyDataTab(this);
    return m_myData;
}

QWidget* TfrNewInv::buildPrepaymentsTab()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    m_searchPrepayments = new QPushButton(QStringLiteral("Αναζήτηση Προκαταβολών POS"), page);
    connect(m_searchPrepayments, &QPushButton::clicked, this, &TfrNewInv::aSearchPOSPayments);
    layout->addWidget(m_searchPrepayments, 0, Qt::AlignLeft);
    m_prepayments = ReadOnlyTable(page, {QStringLiteral("ID"), QStringLiteral("Παραστατικό"), QStringLiteral("Ημερομηνία"),
                                         QStringLiteral("M.A.R.K."), QStringLiteral("Αξία")});
    RestoreHeaderLayout(m_prepayments->horizontalHeader(), PrepaymentsLayout);
    m_prepayments->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_delPrepayment = new QAction(QStringLiteral("Διαγραφή επιλεγμένης γραμμής"), m_prepayments);
    m_prepayments->addAction(m_delPrepayment);
    connect(m_delPrepayment, &QAction::triggered, this, &TfrNewInv::aDelPOSCorrelLine);
    layout->addWidget(m_prepayments, 1);
    m_prepaymentsFooter = new TGridFooter(m_prepayments, page);
    layout->addWidget(m_prepaymentsFooter);
    return page;
}

QWidget* TfrNewInv::buildCorrelatedTab()
{
    m_correlated = ReadOnlyTable(this, {QStringLiteral("ID"), QStringLiteral("Παραστατικό"), QStringLiteral("Ημερομηνία"),
                                        QStringLiteral("M.A.R.K")});
    RestoreHeaderLayout(m_correlated->horizontalHeader(), CorrelatedLayout);
    return m_correlated;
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
            m_data.pEditInvo(request.invId, cmd);
            break;
        case tInvCmd::cmcopyInvo:
            m_data.pCopyInvo(request.invId, cmd);
            break;
        case tInvCmd::cmcancelInvo:
            m_data.pCancelInvo(request.invId, cmd);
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
    m_discPerc->setText(Amount(m_data.doc().header().DiscPerc));
    m_discount->setText(Amount(m_data.doc().header().Discount));
    m_expences->setText(Amount(m_data.doc().header().Expences));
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

void TfrNewInv::reloadCorrelated()
{
    const TInvHeader& h = m_data.doc().header();
    const QList<TCorrelatedDocument> docs = m_data.GetInvCorrelatedRecords(h.InvID, h.CustID.value_or(0));
    m_correlated->setRowCount(int(docs.size()));
    for (int i = 0; i < docs.size(); ++i)
        SetRow(m_correlated, i,
               {QString::number(docs[i].InvID), docs[i].InvCode, docs[i].FInvDate.toString(QStringLiteral("dd/MM/yyyy")),
                docs[i].MARK});
    const QList<TPOSCorrelated> paid = m_data.GetPOSCorrelatedRecords(h.CustID.value_or(0), h.InvID);
    m_prepayments->setRowCount(int(paid.size()));
    double sum = 0;
    for (int i = 0; i < paid.size(); ++i) {
        SetRow(m_prepayments, i,
               {QString::number(paid[i].POSPmntID), paid[i].POSPmntCode,
                paid[i].FPmntDate.toString(QStringLiteral("dd/MM/yyyy")), paid[i].MyData_invoiceMark,
                QLocale().toString(paid[i].POSPmntAmount, 'f', 2)});
        sum += paid[i].POSPmntAmount;
    }
    m_prepaymentsFooter->setText(kPrepaymentAmountColumn,
                                 QStringLiteral("Συν. ") + QLocale().toString(RoundAmount(sum), 'f', 2) + QStringLiteral(" €"));
}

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
                         && m_data.doc().header().MyData_invoiceTypeID.value_or(0) == kGoodsMovementType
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
}

// ---------------------------------------------------------------------------
// Commands

void TfrNewInv::aDelete()
{
    bool deleted = false;
    run([&] { deleted = m_flow->aDelete(); });
    if (deleted) {
        m_closed = true;
        accept();
    }
}

void TfrNewInv::lookUpCustomer(CustomerField field)
{
    QLineEdit* edit = field == CustomerField::Vat ? m_vat : field == CustomerField::Name ? m_name : m_custCode;
    const QString typed = edit->text().trimmed();
    TDocumentCalculator& doc = m_data.doc();
    if (doc.pCustNameCalc())
        return;
    run([&] {
        if (typed.isEmpty())
            throw Error(field == CustomerField::Vat ? NoCustVat : field == CustomerField::Name ? NoCustName : NoCustCode);
        TfrSearchInvCust search(m_context.db, this);
        if (field == CustomerField::Vat)
            search.setSrchCustVat(typed);
        else if (field == CustomerField::Name)
            search.setSrchCustName(typed);
        else
            search.setSrchCustCode(typed);
        const int result = search.run();
        if (result == TfrSearchInvCust::Chosen) {
            doc.getCustDetails(search.xSrchCustVat(), search.xSrchCustId());
        } else if (result == TfrSearchInvCust::NotFound && field != CustomerField::Code) {
            edit->clear();
            if (const auto added = AddMissingCustomer(this, m_context.db, m_context.dm,
                                                      field == CustomerField::Vat ? typed : QString()))
                doc.getCustDetails(added->first, added->second);
        } else {
            if (result == TfrSearchInvCust::NotFound)
                UserPrompt::current().inform(NoCustWithCode + typed);
            edit->clear();
            edit->setFocus();
        }
        if (doc.pLowVatChanged())
            UserPrompt::current().inform(ChargesCleared);
    });
    reloadCorrelated();
}

void TfrNewInv::aGetCustVat() { lookUpCustomer(CustomerField::Vat); }

void TfrNewInv::aGetCustName() { lookUpCustomer(CustomerField::Name); }

void TfrNewInv::aGetCustCode() { lookUpCustomer(CustomerField::Code); }

void TfrNewInv::aInvTax()
{
    TDocumentCalculator& doc = m_data.doc();
    const bool editable = m_flow->permissions().chargesEditable;
    TfrExpAnal dialog(m_context.db, doc, this);
    dialog.setReadOnly(!editable);
    if (editable && doc.charges().isEmpty()) {
        const QList<LookupItem> charges = ReadLookup(
            m_context.db, QStringLiteral("SELECT ExpID, ExpName FROM EXPENSES WHERE ExpIsActive = 1 AND ExpType <> 9999"));
        if (charges.size() == 1)
            dialog.addCharge(charges.first().key.toInt());
    }
    const int result = RunModal(dialog);
    run([&] {
        if (result == QDialog::Accepted)
            doc.RecalcExpAnal();
        doc.getInvTotals();
    });
}

void TfrNewInv::aSearchPOSPayments()
{
    commitLineEditor();
    run([this] { m_flow->aSearchPOSPayments(); });
}

void TfrNewInv::aDelPOSCorrelLine()
{
    const int row = m_prepayments->currentRow();
    if (row < 0 || !m_prepayments->item(row, kPrepaymentMarkColumn))
        return;
    const qint64 mark = m_prepayments->item(row, kPrepaymentMarkColumn)->text().toLongLong();
    run([&] { m_flow->aDelPOSCorrelLine(mark); });
}

// The window's place and its small grids' layouts are kept on this workstation.
void TfrNewInv::done(int result)
{
    SaveWindowPlacement(this, PlacementName);
    SaveHeaderLayout(m_prepayments->horizontalHeader(), PrepaymentsLayout);
    SaveHeaderLayout(m_correlated->horizontalHeader(), CorrelatedLayout);
    TInvEditorWindow::done(result);
}

void TfrNewInv::aReverseAddresses()
{
    const auto& series = m_data.doc().series();
    if (!series || !series->ReverseDeliveryNote)
        return;
    run([this] {
        TDocumentCalculator& doc = m_data.doc();
        if (doc.header().Start.Address.isEmpty())
            throw Error(NoStartAddress);
        if (doc.header().Dlv.Address.isEmpty())
            throw Error(NoDeliveryAddress);
        TInvHeader& h = doc.headerForEdit();
        std::swap(h.Start, h.Dlv);
    });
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
