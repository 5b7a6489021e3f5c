/*
 * Collects the criteria of a document search in one dialog and, in another, marks a document as a
 * transmission failure once a code has been checked. The search dialog stores no result: search()
 * reads the widgets afresh at each call, and accept() uses it as a check before closing. The
 * marking dialog gets its code through the CodeAsker handed to it, of which AdminCodeText() makes
 * one, and keeps the outcome in m_inserted.
 */
#include "documents/ui/DocumentListDialogs.h"

#include "documents/list/ListTransmission.h"
#include "mydata/MyDataState.h"
#include "shell/core/Async.h"
#include "shell/core/Clock.h"
#include "shell/core/UserPrompt.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"
#include "shell/ui/DateEdit.h"
#include "shell/ui/TAdminPassDlg.h"
#include "shell/ui/FilledBox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace {

TDateEdit* emptyDate(QWidget* parent, const char* name)
{
    auto* edit = new TDateEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

QLineEdit* line(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

} // namespace

TfrSearchInvoices::TfrSearchInvoices(Database& db, QWidget* parent) : TfrBaseSearchForm(parent)
{
    setObjectName(QStringLiteral("frSearchInvoices"));
    setWindowTitle(QStringLiteral("Αναζήτηση παραστατικού"));
    m_custName = line(this, "eCustName");
    m_vatNum = line(this, "eCustVatNum");
    m_from = emptyDate(this, "dpInvDateFrom");
    m_to = emptyDate(this, "dpInvDateTo");
    // Focus leaving this edit reaches eventFilter(), which may fill in a day; without the filter
    // toDateLeft() would not run.
    m_to->installEventFilter(this);
    m_series = new QListWidget(this);
    m_series->setObjectName(QStringLiteral("cbSeriesId"));
    // The series are read once, here, so the list shows those active when the dialog was made.
    // Each item carries its SeriesID under Qt::UserRole, where search() picks it up.
    for (const DbRow& r : AllRows(db.exec(QStringLiteral("SELECT SeriesID, SeriesName FROM SERIES WHERE IsActive = 1 "
                                                         "ORDER BY SeriesID")))) {
        auto* item = new QListWidgetItem(r.text("SeriesName"), m_series);
        item->setData(Qt::UserRole, r.integer("SeriesID"));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    m_truckNo = line(this, "eTruckNo");
    m_invNum = line(this, "eInvNum");
    m_state = new QComboBox(this);
    m_state->setObjectName(QStringLiteral("cbsInfo1"));
    // The blank entry at index 0 stands for no choice; search() counts on it being first.
    m_state->addItem(QString());
    for (const auto& [text, value] : MyDataStateChoices())
        m_state->addItem(text, value);

    auto* dates = new QHBoxLayout();
    dates->addWidget(new QLabel(QStringLiteral("Από:"), this));
    dates->addWidget(m_from);
    dates->addWidget(new QLabel(QStringLiteral("Έως:"), this));
    dates->addWidget(m_to);
    auto* form = new QFormLayout();
    form->addRow(QStringLiteral("Επωνυμία:"), m_custName);
    form->addRow(QStringLiteral("Α.Φ.Μ.:"), m_vatNum);
    form->addRow(QStringLiteral("Ημερομηνία:"), dates);
    form->addRow(QStringLiteral("Σειρά:"), m_series);
    form->addRow(QStringLiteral("Αρ. Αυτ/του:"), m_truckNo);
    form->addRow(QStringLiteral("Αριθμός:"), m_invNum);
    form->addRow(QStringLiteral("Κατάσταση myDATA:"), m_state);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("Αναζήτηση"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    buttons->addButton(QStringLiteral("Άκυρο"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrSearchInvoices::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// Throws when SearchedNumber() refuses the number, so a caller outside accept() must expect that
// too. With no series ticked, seriesIds gets no entries.
TDocumentSearch TfrSearchInvoices::search() const
{
    TDocumentSearch s;
    for (int i = 0; i < m_series->count(); ++i)
        if (m_series->item(i)->checkState() == Qt::Checked)
            s.seriesIds << m_series->item(i)->data(Qt::UserRole).toInt();
    s.invNum = SearchedNumber(m_invNum->text());
    s.custName = m_custName->text().trimmed();
    s.vatNum = m_vatNum->text().trimmed();
    s.truckNo = m_truckNo->text().trimmed();
    s.dateFrom = m_from->day();
    s.dateTo = m_to->day();
    // Index 0 is the blank entry and -1 means nothing is selected; both leave state as
    // TDocumentSearch sets it up.
    if (m_state->currentIndex() > 0)
        s.state = m_state->currentData().toInt();
    return s;
}

void TfrSearchInvoices::accept()
{
    // A number that is not one keeps the dialog open with its error.
    RunReportingErrors([this] {
        (void)search();
        // Reached when search() did not throw; its result is dropped because the call serves as a
        // check.
        TfrBaseSearchForm::accept();
    });
}

// The day is counted from today, not from the first date: on 10 March an empty end becomes 11
// March even when the start is 1 February. A day already entered is kept, and with no start the
// end stays empty.
void TfrSearchInvoices::toDateLeft()
{
    if (!m_from->isEmpty() && m_to->isEmpty())
        m_to->setDay(Clock::current().now().date().addDays(1));
}

bool TfrSearchInvoices::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_to && event->type() == QEvent::FocusOut)
        toDateLeft();
    return TfrBaseSearchForm::eventFilter(watched, event);
}

TfrAddTransFailureToDB::TfrAddTransFailureToDB(Database& db, int invId, const QString& invCode,
                                               const QString& custName, CodeAsker askCode, QWidget* parent)
    : TfrBaseSearchForm(parent), m_db(db), m_invId(invId), m_askCode(std::move(askCode))
{
    setObjectName(QStringLiteral("frAddTransFailureToDB"));
    setWindowTitle(QStringLiteral("Εισαγωγή Transmission Failure στο παραστατικό"));
    auto* code = line(this, "eInvCode");
    code->setText(invCode);
    code->setReadOnly(true);
    auto* customer = line(this, "eCustName");
    customer->setReadOnly(true);
    FillBox(customer, custName);
    m_add = new QPushButton(QStringLiteral("Εισαγωγή"), this);
    m_add->setObjectName(QStringLiteral("btnAddTransFailure"));
    // Qt does not support exceptions leaving a slot, so the click is wrapped;
    // btnAddTransFailureClick() called directly lets its errors through.
    connect(m_add, &QPushButton::clicked, this, [this] { RunReportingErrors([this] { btnAddTransFailureClick(); }); });
    auto* close = new QPushButton(QStringLiteral("Κλείσιμο"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* form = new QFormLayout();
    form->addRow(QStringLiteral("Παραστατικό:"), code);
    form->addRow(QStringLiteral("Πελάτης:"), customer);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(m_add);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

// The order matters: the code is asked for, checked and overwritten before the document is
// touched, and an exception from the check leaves it unmarked. After success the dialog stays
// open, and inserted() tells what the last call of Mark() returned.
void TfrAddTransFailureToDB::btnAddTransFailureClick()
{
    QString code = m_askCode(this);
    TransmissionFailureMark::CheckAdminCode(m_db, code);
    code.fill(QChar(0));
    m_inserted = TransmissionFailureMark::Mark(m_db, m_invId);
    if (!m_inserted)
        throw Error(TransmissionFailureMark::NotUpdated);
    UserPrompt::current().inform(TransmissionFailureMark::Updated);
}

// A cancelled dialog gives no value, which becomes an empty string here; btnAddTransFailureClick()
// still hands it to CheckAdminCode().
TfrAddTransFailureToDB::CodeAsker AdminCodeText()
{
    return [](QWidget* parent) { return AdminCodeDialog()(parent).value_or(QString()); };
}

} // namespace qv
