/*
 * Creates the widgets of the general editor and ties them to the document's header in both
 * directions. Loaders collected in m_loaders copy the header into the widgets, and signal handlers
 * write the user's changes back inside run(). Handlers of text boxes must tell a real edit from a
 * refill or a mere loss of focus, so they check m_loading and compare with the stored value.
 * Drop-downs listen to activated, which Qt sends only for a user's choice. Builders that fill
 * member pointers, such as addTypeBox() and buildLinesGrid(), have to run before the code that
 * uses those pointers.
 */
#include "documents/ui/TfrNewInv.h"

#include "documents/ui/EditorDialogs.h"
#include "documents/ui/EditorWidgets.h"
#include "documents/ui/TInvLinesModel.h"
#include "masterdata/Lookups.h"
#include "shell/core/Clock.h"
#include "shell/core/Errors.h"
#include "shell/core/UserPrompt.h"
#include "shell/db/Database.h"
#include "shell/ui/DateEdit.h"
#include "shell/ui/FilledBox.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// The editor's header strip, its general tab (the counterparty, transport or
// the guest, the reverse movement, the lines) and the totals under it.

namespace qv {

using namespace editorui;

namespace {

// Reads an amount in the user's locale first and in plain C notation second. Where the comma is
// the decimal sign and the dot groups thousands, 12,5 is read by the first attempt and 12.5 by the
// second, while 1.250 counts as 1250. Blank text gives no value, not zero. Other text throws, so
// callers invoke this inside run().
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

} // namespace

// Fills the strip in the order it is read: series, number, date and branch, then a second row from
// newRow() on. The series list is limited to active series, with no split between sales and
// cancellations.
QWidget* TfrNewInv::buildHeader()
{
    Database& db = m_context.db;
    // Two rows, so that on a laptop's screen the chosen series, the number and
    // the myDATA type read whole: the document's series, number, date and
    // branch; under them its myDATA type, exemption and marks.
    THeaderStrip strip = startHeaderStrip([this] { seriesChanged(); });
    fillSeries(QStringLiteral("IsActive = 1"));

    m_number = new QLineEdit(strip.widget);
    // As wide as the largest number a document can have, whatever the row's room.
    m_number->setFixedWidth(m_number->fontMetrics().horizontalAdvance(QStringLiteral("9999999999"))
                            + m_number->minimumSizeHint().width());
    m_numberLabel = strip.add(QStringLiteral("Αριθμός"), m_number);
    connect(m_number, &QLineEdit::editingFinished, this, [this] {
        if (m_loading || m_number->isReadOnly())
            return;
        const QString text = m_number->text().trimmed();
        const std::optional<int> number = text.isEmpty() ? std::nullopt : std::optional<int>(text.toInt());
        // An emptied box stands for no number, and two absent numbers compare equal, so leaving an
        // empty box untouched writes nothing to the header.
        if (number == m_data.doc().header().InvNum)
            return;
        run([&] { m_data.doc().headerForEdit().InvNum = number; });
    });
    m_loaders << [this] {
        m_number->setText(m_data.doc().header().InvNum ? QString::number(*m_data.doc().header().InvNum) : QString());
    };

    // The dispatch goes with the day; a day ahead of today is warned about.
    addDateBox(strip, QStringLiteral("Ημερομηνία:"), [this](const QDate& day) {
        // The dispatch is stored as midnight at the start of the chosen day. Today's date passes
        // without a warning, since only a later day is greater than the clock's date.
        m_data.doc().headerForEdit().InvDispatchDate = QDateTime(day, QTime(0, 0));
        if (day > Clock::current().now().date())
            UserPrompt::current().warn(DateAhead);
    });

    m_branch = new QComboBox(strip.widget);
    FillCombo(m_branch, ReadLookup(db, QStringLiteral("SELECT BRANCHID, TITLE FROM BRANCH WHERE ISACTIVE = 1 ORDER BY BRANCHID")));
    strip.add(QStringLiteral("Υποκατάστημα:"), m_branch);
    // Selecting a key from the loader does not emit activated, so a refill cannot write the branch
    // back into the document.
    connect(m_branch, &QComboBox::activated, this, [this] {
        run([this] { m_data.doc().setBranchID(ChosenKey(m_branch)); });
    });
    m_loaders << [this] { SelectKey(m_branch, m_data.doc().header().BRANCHID); };
    m_headerControls << m_branch;

    strip.newRow();
    addTypeBox(strip, QStringLiteral("Τύπος:"), false);
    addExemptionBox(strip, QStringLiteral("Εξαίρεση ΦΠΑ:"));
    // The strip's drop-downs take what their chosen entries need where the
    // window has room (TDropDownFitting), and give way down to a few letters
    // only where it has none.
    for (QComboBox* box : {m_series, m_branch, m_type, m_exemption}) {
        // This loop has to follow addTypeBox() and addExemptionBox(), which supply m_type and
        // m_exemption.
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

// Places up to four panels side by side, the counterparty, transport, the guest and the reverse
// movement, with the lines and the totals below. Transport and guest share one place, swapped by
// the small button beside the customer's branch.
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
    // The three boxes behave alike and differ only in the field they search by, so one handler
    // serves them all.
    const std::pair<QLineEdit*, CustomerField> customerFields[] = {
        {m_vat, CustomerField::Vat}, {m_name, CustomerField::Name}, {m_custCode, CustomerField::Code}};
    for (const auto& [edit, field] : customerFields) {
        // The captures are written as initialisers because names from a structured binding cannot
        // be captured plainly before C++20. They are copies, so the handler stays valid after the
        // loop and the array are gone.
        connect(edit, &QLineEdit::editingFinished, this, [this, edit = edit, field = field] {
            // The signal also arrives when the focus leaves during a refill, while the window is
            // closing, or from a box the user may not change; none of these may open a search.
            if (m_loading || m_closing || edit->isReadOnly() || !edit->isEnabled())
                return;
            const TInvHeader& h = m_data.doc().header();
            const QString stored = field == CustomerField::Vat ? h.VatNum : field == CustomerField::Name ? h.CustName : h.CustCode;
            // Text equal to the stored value means the user only passed through. An emptied box
            // starts no search either and leaves the document's customer in place.
            if (edit->text().trimmed().isEmpty() || edit->text() == stored)
                return;
            lookUpCustomer(field);
        });
    }
    m_loaders << [this] {
        const TInvHeader& h = m_data.doc().header();
        FillBox(m_vat, h.VatNum);
        FillBox(m_name, h.CustName);
        FillBox(m_custCode, h.CustCode);
    };

    // A change here can clear the charges just as a change of customer can, so the user gets the
    // same notice as in lookUpCustomer().
    addPaymentAndVatStatus(cform, customer, QStringLiteral("Τρόπος πληρωμής:"), QStringLiteral("Καθεστώς ΦΠΑ:"), [this] {
        if (m_data.doc().pLowVatChanged())
            UserPrompt::current().inform(ChargesCleared);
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
    // The list depends on the document's customer, so it is read again at each refill, before the
    // stored branch is selected in it. With no customer the query is bound to 0.
    m_loaders << [this] {
        const TInvHeader& h = m_data.doc().header();
        FillCombo(m_custBranch, ReadLookup(m_context.db,
                                           QStringLiteral("SELECT CUSTBRANCHID, TITLE FROM CUSTBRANCH WHERE CUSTID = ? "
                                                          "AND ISACTIVE = 1 ORDER BY CUSTBRANCHID"),
                                           {h.CustID.value_or(0)}));
        SelectKey(m_custBranch, h.CUSTBRANCHID);
    };
    m_headerControls << m_custBranch << m_custCode;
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
    // The departure date has a further step of its own when the user leaves it; the arrival date
    // has none here.
    connect(m_stayEnd, &TDateEdit::editingFinished, this, &TfrNewInv::stayEndLeft);
    textField(hform, QStringLiteral("Δωμάτιο:"), &TInvHeader::HotelRoom, 20);
    textField(hform, QStringLiteral("Όνομα φιλοξενούμενου:"), &TInvHeader::AltCustName, 200);
    textField(hform, QStringLiteral("Αρ. ταυτότητας:"), &TInvHeader::NationalID, 30);
    textField(hform, QStringLiteral("Διεύθυνση:"), &TInvHeader::AltCustAddress, 200);
    top->addWidget(m_hotel, 1);
    // Exactly one of the two panels is visible after a click. With the guest panel hidden, the
    // first line shows it and the second, reading the new state, hides transport; the next click
    // reverses both. updateState() then adjusts the controls to the new layout.
    connect(m_more, &QPushButton::clicked, this, [this] {
        m_hotel->setVisible(!m_hotel->isVisible());
        m_general->setVisible(!m_hotel->isVisible());
        updateState();
    });

    m_reverse = new QGroupBox(page);
    auto* rform = new QFormLayout(m_reverse);
    m_reversePurpose = new QComboBox(m_reverse);
    // The order of this array is data: each text is stored under its position plus one, so the
    // first has key 1 and the last key 5. Moving or inserting an entry would change the meaning of
    // ReverseDeliveryNotePurpose in saved documents. A new purpose belongs at the end, with the
    // loop's limit raised to match.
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
    // The grid alone takes the spare height, so enlarging the window shows more lines while the
    // totals keep their size.
    layout->addWidget(m_lines, 1);
    layout->addWidget(buildTotals());
    // The totals follow the line being typed at each change of it.
    connect(m_linesModel, &QAbstractItemModel::dataChanged, this, [this] {
        loadTotals();
        updateState();
    });
    return page;
}

// Lays out four panels: net value and quantity, the document discount, the charges, and VAT with
// the total. Only the two discount boxes accept typing; the rest are read-only and show what was
// calculated elsewhere.
QWidget* TfrNewInv::buildTotals()
{
    auto* panel = new QWidget(this);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    // Adds one panel to the row and hands back its form, so calls must be made in left-to-right
    // order.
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
    // The typed text is compared with the stored percentage as AmountText() formats it, so leaving
    // the box unchanged does not set the discount again. Emptying the box passes no value to
    // setDiscPerc(), which is not the same as passing 0.
    connect(m_discPerc, &QLineEdit::editingFinished, this, [this] {
        if (m_loading || m_discPerc->text() == AmountText(m_data.doc().header().DiscPerc))
            return;
        run([this] { m_data.doc().setDiscPerc(TypedAmount(m_discPerc->text())); });
    });
    connect(m_discount, &QLineEdit::editingFinished, this, [this] {
        if (m_loading || m_discount->text() == AmountText(m_data.doc().header().Discount))
            return;
        // TypedAmount() is called inside run() so that text which is no number is reported there,
        // and setDiscount() is then never reached.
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

} // namespace qv
