/*
 * Windows for entering, finding and listing customer collections and supplier payments;
 * AccountKind picks which of the two a list or entry window serves. The list opens on the current
 * week, keeps its filter in m_current and creates the entry window for a new or chosen record. The
 * entry window moves values between its controls and the data module's row with fillFromRow() and
 * readIntoRow(), and a save, a balance or a test for changes starts by reading the controls. Both
 * search windows share one flow, search(), and differ in what picked() and notPicked() do with its
 * outcome.
 */
#include "purchases/ui/PostingWindows.h"

#include "mail/ui/TfrSendEmail.h"
#include "masterdata/ListExport.h"
#include "masterdata/ui/GridFooter.h"
#include "masterdata/ui/LedgerPeriodRow.h"
#include "masterdata/ui/MasterListModel.h"
#include "masterdata/ui/ModalDialogs.h"
#include "printing/ReportOutput.h"
#include "shell/core/GreekFigures.h"
#include "shell/ui/FilledBox.h"
#include "shell/ui/HeaderLayout.h"
#include "shell/ui/ReceiptToolBar.h"
#include "purchases/PostingLists.h"
#include "purchases/print/ReceiptPrint.h"
#include "shell/core/Async.h"
#include "shell/core/Clock.h"
#include "shell/core/DataChangedBus.h"
#include "shell/core/StandardQuestions.h"
#include "shell/core/UserPrompt.h"
#include "shell/db/Database.h"
#include "shell/db/LockWaits.h"
#include "shell/ui/DateEdit.h"
#include "shell/ui/FormKeys.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv::purchases {

namespace {

// The runners and the chooser are function-local statics: each is built at its first use and
// shared by all windows of its class, so a setter affects windows already open too. An empty one
// means the normal dialog is used where the code tests for it.
TfrNewCredit::PdfChooser& pdfChooser()
{
    static TfrNewCredit::PdfChooser chooser;
    return chooser;
}
TfrNewCredit::MailRunner& mailRunner()
{
    static TfrNewCredit::MailRunner runner;
    return runner;
}
TfrCreditList::SearchRunner& searchRunner()
{
    static TfrCreditList::SearchRunner runner;
    return runner;
}

QString balanceText(double v) { return GreekFigure(v); }

// Shows a failure of a user's action and keeps the window as it was.
void showError(const std::exception& e) { UserPrompt::current().error(errorText(e)); }

} // namespace

// ---- counterparty picker ----

TfrPickCounterparty::TfrPickCounterparty(Database& db, const QString& text, bool byVat, QWidget* parent)
    : TfrBaseSearchForm(parent), m_grid(new QTableWidget(this))
{
    setWindowTitle(QStringLiteral("Αναζήτηση Πελάτη"));
    // A search by VAT number also looks in CustAmka and CustName, joined with OR, so one box finds
    // a customer by any of the three; a search by name looks in CustName only. The text goes in
    // through f.values(), not into the SQL string built here.
    SqlFilter f = ContainsText(db, byVat ? QStringLiteral("VatNum") : QStringLiteral("CustName"), text);
    if (byVat) {
        f.add(ContainsText(db, QStringLiteral("CustAmka"), text), QStringLiteral(" OR "));
        f.add(ContainsText(db, QStringLiteral("CustName"), text), QStringLiteral(" OR "));
    }
    // CustID settles the order of customers with the same name, so the same search lists them the
    // same way each time.
    const auto rows = AllRows(db.exec(QStringLiteral("SELECT CustID, CustName, Address, VatNum FROM CUSTOMERS WHERE ")
                                          + f.where(QStringLiteral(" OR ")) + QStringLiteral(" ORDER BY CustName, CustID"),
                                      f.values()));
    m_grid->setColumnCount(3);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Επωνυμία"), QStringLiteral("Διεύθυνση"), QStringLiteral("Α.Φ.Μ.")});
    m_grid->setRowCount(int(rows.size()));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int i = 0; i < int(rows.size()); ++i) {
        auto* name = new QTableWidgetItem(rows[size_t(i)].text("CustName"));
        // The id travels with the name's cell, as no column shows it; pick() reads it back from
        // there. The grid takes ownership of the items.
        name->setData(Qt::UserRole, rows[size_t(i)].integer("CustID"));
        m_grid->setItem(i, 0, name);
        m_grid->setItem(i, 1, new QTableWidgetItem(rows[size_t(i)].text("Address")));
        m_grid->setItem(i, 2, new QTableWidgetItem(rows[size_t(i)].text("VatNum")));
    }
    // The name takes the room; the address and the VAT number what they need
    // (the VAT number, last, took all the width left, the name cut to two
    // lines of a hundred pixels).
    FitColumnsToContent(m_grid);
    KeepWholeTextInTip(m_grid);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Επιλογή"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Άκυρο"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { pick(m_grid->currentRow()); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { pick(row); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addWidget(buttons);
    resize(560, 320);
}

int TfrPickCounterparty::rowCount() const { return m_grid->rowCount(); }

// Takes the row's values into the picker before accept() closes it, as the caller reads them
// afterwards. A row out of range is ignored and the window stays open: with no current row the
// grid gives -1, so the choice button then does nothing.
void TfrPickCounterparty::pick(int row)
{
    if (row < 0 || row >= m_grid->rowCount())
        return;
    m_picked = m_grid->item(row, 0)->data(Qt::UserRole).toInt();
    const QString address = m_grid->item(row, 1)->text();
    // The address follows the name in brackets, which tells customers of the same name apart:
    // "Alpha" at "Main 5" becomes "Alpha (Main 5)".
    m_pickedName = m_grid->item(row, 0)->text() + QStringLiteral(" (") + address + QLatin1Char(')');
    m_pickedVat = m_grid->item(row, 2)->text();
    accept();
}

// With no rows the window is not shown at all and the result is Rejected, the same as when the
// user cancels it.
int TfrPickCounterparty::run() { return rowCount() == 0 ? int(QDialog::Rejected) : RunModal(*this); }

// ---- customer search of the entry window ----

TfrCreditCustSearch::TfrCreditCustSearch(Database& db, QWidget* parent)
    : TfrBaseSearchForm(parent), m_db(db), m_name(new QLineEdit(this)), m_vat(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Αναζήτηση Πελάτη"));
    auto* form = new QFormLayout;
    // Pairs a box with its "…" button. The search is passed as a member pointer, so one helper
    // serves both rows.
    auto row = [this](QLineEdit* edit, void (TfrCreditCustSearch::*search)()) {
        auto* box = new QHBoxLayout;
        auto* button = new QToolButton(this);
        button->setText(QStringLiteral("…"));
        connect(button, &QToolButton::clicked, this, search);
        box->addWidget(edit, 1);
        box->addWidget(button);
        return box;
    };
    form->addRow(QStringLiteral("Επωνυμία:"), row(m_name, &TfrCreditCustSearch::searchByName));
    form->addRow(QStringLiteral("Α.Φ.Μ.:"), row(m_vat, &TfrCreditCustSearch::searchByVat));
    layOutWithChoice(form);
}

void TfrCreditCustSearch::searchByName() { search(false); }
void TfrCreditCustSearch::searchByVat() { search(true); }

// One flow for both buttons. Blank text is stopped here, before the picker would query with it.
// The outcome goes to picked() or notPicked(), which TfrCreditSearch replaces with its own.
void TfrCreditCustSearch::search(bool byVat)
{
    QLineEdit* edit = byVat ? m_vat : m_name;
    if (edit->text().trimmed().isEmpty()) {
        UserPrompt::current().warn(byVat ? NoVat : NoName);
        return;
    }
    TfrPickCounterparty picker(m_db, edit->text().trimmed(), byVat, this);
    const int result = picker.run();
    // An accepted picker must also hold an id above 0; otherwise the outcome is handled as nothing
    // picked.
    if (result == QDialog::Accepted && picker.pickedId() > 0)
        picked(picker, byVat);
    else
        notPicked(result, byVat);
}

// Fills both boxes whichever one was searched, so the name and VAT number shown belong to the same
// customer as the id kept in xSCreditCustID.
void TfrCreditCustSearch::picked(TfrPickCounterparty& picker, bool)
{
    FillBox(m_name, picker.pickedName());
    FillBox(m_vat, picker.pickedVat());
    xSCreditCustID = picker.pickedId();
}

// Only the box that was searched is emptied, and the focus returns to it for another try.
void TfrCreditCustSearch::notPicked(int result, bool byVat)
{
    QLineEdit* edit = byVat ? m_vat : m_name;
    if (result != QDialog::Rejected)
        UserPrompt::current().warn(NotFound);
    edit->clear();
    edit->setFocus();
}

// ---- the entry window ----

void TfrNewCredit::setPdfChooser(PdfChooser chooser) { pdfChooser() = std::move(chooser); }
void TfrNewCredit::setMailRunner(MailRunner runner) { mailRunner() = std::move(runner); }

// The order of the steps matters: the record is opened first, the drop-downs are filled next, then
// fillFromRow() selects in them, and only after that are the change signals connected.
TfrNewCredit::TfrNewCredit(Database& db, AccountKind kind, int takingsId, TReceiptSettings settings, QWidget* parent)
    : QDialog(parent), m_db(db), m_dm(db, kind), m_printer(std::make_unique<TReceiptPrint>(db, std::move(settings))),
      m_date(new TDateEdit(this)), m_customer(new QComboBox(this)), m_search(new QToolButton(this)),
      m_typeLabel(new QLabel(QStringLiteral("Τύπος:"), this)), m_type(new QComboBox(this)), m_amount(new QLineEdit(this)),
      m_reason(new QLineEdit(this)), m_notes(new QPlainTextEdit(this)), m_prev(new QLabel(this)), m_new(new QLabel(this)),
      m_notice(new QLabel(this))
{
    const bool supplier = kind == AccountKind::Supplier;
    // Opened before the rest, as the lists, the title and the locked controls below all depend on
    // the record. The list window passes -1 for a new one.
    m_dm.open(takingsId);

    const TReceiptToolBar tools = AddReceiptToolBar(
        this, {QStringLiteral("aPrintTaking"), QStringLiteral("aPrintTakingToPdf"), QStringLiteral("aPrintTakingToEmail")});
    auto* toolbar = tools.bar;
    m_post = tools.post;
    m_cancel = tools.cancel;
    m_print = tools.print;
    m_pdf = tools.pdf;
    m_email = tools.email;
    connect(m_post, &QAction::triggered, this, [this] { aPostRecord(); });
    connect(m_cancel, &QAction::triggered, this, [this] { aCancel(); });
    connect(m_print, &QAction::triggered, this, [this] { aPrintTaking(); });
    connect(m_pdf, &QAction::triggered, this, [this] { aPrintTakingToPdf(); });
    connect(m_email, &QAction::triggered, this, [this] { aPrintTakingToEmail(); });

    m_date->setEmptyAllowed(false);
    // Each item carries its key as data; fillFromRow() and aSearchCustm() select by that key, not
    // by position or text.
    for (const LookupItem& c : m_dm.Customers())
        m_customer->addItem(c.text, c.key);
    m_customer->setMinimumWidth(550);
    m_customer->setEditable(false);
    KeepWholeTextInTip(m_customer); // a long name with its address may not fit
    m_search->setText(QStringLiteral("…"));
    m_search->setObjectName(QStringLiteral("aSearchCustm"));
    connect(m_search, &QToolButton::clicked, this, [this] { aSearchCustm(); });
    for (const TTakingType& t : m_dm.Types())
        m_type->addItem(t.TKTypeName, t.TKTypeID);
    // Enter moves to the next control (in the notes too); the amount takes numbers only.
    for (QWidget* control : std::initializer_list<QWidget*>{m_date, m_customer, m_type, m_amount, m_reason, m_notes})
        control->installEventFilter(this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Ημερομηνία:"), m_date);
    auto* customerRow = new QHBoxLayout;
    customerRow->addWidget(m_customer, 1);
    customerRow->addWidget(m_search);
    form->addRow(supplier ? QStringLiteral("Προμηθευτής") : QStringLiteral("Πελάτης:"), customerRow);
    form->addRow(m_typeLabel, m_type);
    form->addRow(QStringLiteral("Αξία:"), m_amount);
    form->addRow(QStringLiteral("Αιτιολογία:"), m_reason);
    form->addRow(QStringLiteral("Παρατηρήσεις:"), m_notes);
    // Room for any balance, so the labels do not jump as they change.
    for (QLabel* balance : {m_prev, m_new}) {
        // Measured on a wide negative figure in the same format the labels use, with 8 pixels to
        // spare.
        balance->setMinimumWidth(balance->fontMetrics().horizontalAdvance(balanceText(-99999999.99)) + 8);
        balance->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    auto* balances = new QHBoxLayout;
    balances->addWidget(new QLabel(QStringLiteral("Προήγ. Υπολ."), this));
    balances->addWidget(m_prev);
    balances->addSpacing(24);
    balances->addWidget(new QLabel(QStringLiteral("Νέο Υπολ."), this));
    balances->addWidget(m_new);
    balances->addStretch();
    m_notice->setObjectName(QStringLiteral("readOnlyNotice"));
    m_notice->setWordWrap(true);
    m_notice->hide();
    auto* layout = new QVBoxLayout(this);
    // As the layout's menu bar, the toolbar sits above the contents and outside their margins.
    layout->setMenuBar(toolbar);
    layout->addWidget(m_notice);
    layout->addLayout(form);
    layout->addLayout(balances);

    // Must run before the change signals below are connected. Otherwise, for a new entry, setting
    // the date would call followEntry(), which reads the still empty amount and reason back into
    // the row before they have been shown.
    fillFromRow();
    if (m_dm.isNew()) {
        setWindowTitle(supplier ? QStringLiteral("Nέα Πλήρωμη") : QStringLiteral("Nέα Είσπραξη"));
        move(20, 30);
    } else {
        setWindowTitle(supplier ? QStringLiteral("Πληρωμή") : QStringLiteral("Είσπραξη"));
        // In a saved entry the date, customer, amount and type are fixed; the reason and the notes
        // can still be changed, unless showReadOnly() locks them too.
        m_date->setEnabled(false);
        m_customer->setEnabled(false);
        m_amount->setReadOnly(true);
        m_search->setEnabled(false);
        m_type->hide();
        m_typeLabel->hide();
        // Only a saved entry shows its balances at once. A new one has empty labels until a first
        // change reaches followEntry().
        showBalances();
        if (m_dm.readOnly())
            showReadOnly();
    }
    // The balances follow the customer, the day, the type and the amount as
    // they are typed, before the entry is saved.
    connect(m_customer, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0)
            followEntry();
    });
    connect(m_date, &TDateEdit::dateChanged, this, [this] { followEntry(); });
    connect(m_type, &QComboBox::currentIndexChanged, this, [this] { followEntry(); });
    connect(m_amount, &QLineEdit::textChanged, this, [this] { followEntry(); });
    setTabOrder(m_date, m_customer);
    setTabOrder(m_customer, m_type);
    setTabOrder(m_type, m_amount);
    setTabOrder(m_amount, m_reason);
    setTabOrder(m_reason, m_notes);
}

// Defined here, where TReceiptPrint is a complete type, as the unique_ptr needs that to delete it.
TfrNewCredit::~TfrNewCredit() = default;

// For rows that come from card payments or documents, which this window shows but does not change.
// The notice says which of the two it is. Cancel stays enabled, so the window can still be left by
// its toolbar.
void TfrNewCredit::showReadOnly()
{
    m_notice->setText(m_dm.source() == LedgerRowSource::CardPayment ? CardPaymentsRow : DocumentsRow);
    m_notice->show();
    m_reason->setReadOnly(true);
    m_notes->setReadOnly(true);
    for (QAction* action : {m_post, m_print, m_pdf, m_email})
        action->setEnabled(false);
}

void TfrNewCredit::fillFromRow()
{
    const TTaking& r = m_dm.row();
    m_date->setDate(r.TakingsDate.date());
    // findData() gives -1 for a key that is not in the list, which leaves the drop-down with
    // nothing selected.
    m_customer->setCurrentIndex(m_customer->findData(r.CustID));
    m_type->setCurrentIndex(r.TKTypeID ? m_type->findData(*r.TKTypeID) : -1);
    // Two decimals in the user's locale, without group separators: in a Greek locale 1234.5 shows
    // as "1234,50", not "1.234,50". The amount box refuses a typed group separator, so none is put
    // there either. No amount gives an empty box.
    m_amount->setText(m_dm.Amount ? QLocale().toString(*m_dm.Amount, 'f', 2).remove(QLocale().groupSeparator()) : QString());
    m_reason->setText(r.Remarks);
    m_notes->setPlainText(r.Comments);
}

// The reverse of fillFromRow(). It validates nothing: a missing customer becomes 0, and a missing
// type or an amount that does not parse becomes an empty optional, so that post() can judge the
// entry as a whole.
void TfrNewCredit::readIntoRow()
{
    TTaking& r = m_dm.row();
    // The entry is dated at midnight, as the window offers a day and no time.
    r.TakingsDate = QDateTime(m_date->date(), QTime(0, 0));
    r.CustID = m_customer->currentIndex() >= 0 ? m_customer->currentData().toInt() : 0;
    // A saved entry's type box is hidden, so the stored type is left alone, even when it is not
    // among the offered types and the box has nothing selected.
    if (m_type->isVisible() || m_dm.isNew())
        r.TKTypeID = m_type->currentIndex() >= 0 ? std::optional<int>(m_type->currentData().toInt()) : std::nullopt;
    bool ok = false;
    // Read in the same locale fillFromRow() writes in, so "1234,50" comes back as 1234.5 in a
    // Greek locale. Empty text fails to parse and leaves no amount.
    const double amount = QLocale().toDouble(m_amount->text().trimmed(), &ok);
    m_dm.Amount = ok ? std::optional<double>(amount) : std::nullopt;
    r.Remarks = m_reason->text();
    r.Comments = m_notes->toPlainText();
}

// Writes the controls into the row before comparing, so a call changes m_dm even when the answer
// is false.
bool TfrNewCredit::modified()
{
    // Against the entry as it was opened: a new entry's balances read what
    // is typed into the row as it is typed.
    readIntoRow();
    return m_dm.changed();
}

void TfrNewCredit::followEntry()
{
    if (!m_dm.isNew())
        return; // a saved entry keeps the balances of its place
    // The balances are computed from the row, so what was typed must be there first;
    // showBalances() then only displays the result.
    readIntoRow();
    m_dm.computeBalances();
    showBalances();
}

void TfrNewCredit::showBalances()
{
    m_prev->setText(balanceText(m_dm.prevBalance));
    m_new->setText(balanceText(m_dm.newBalance));
}

// Saves, offers to print, then closes. On a failure it returns false with the window open and the
// typed values kept; closeEvent() relies on that answer to stop the close.
bool TfrNewCredit::aPostRecord()
{
    readIntoRow();
    try {
        // A database another holds is waited for on the panel, stoppably: the
        // save is one transaction, tried again whole.
        RunWhenUnlocked(m_db, [this] { m_dm.post(); });
    } catch (const FieldError& e) {
        (e.field() == QLatin1String("CustID") ? static_cast<QWidget*>(m_customer) : m_amount)->setFocus();
        // The focus was moved first: to the customer when that field was refused, otherwise to the
        // amount. The message then names the reason.
        showError(e);
        return false;
    } catch (const std::exception& e) {
        showError(e);
        return false;
    }
    // The controls are filled again from the row after the save, so the window shows the entry as
    // m_dm now holds it while the print question is open.
    fillFromRow();
    showBalances();
    // Asked only after the save, so a receipt is printed for a stored entry; answering no, or a
    // failed print, leaves the entry saved.
    if (UserPrompt::current().confirm(TNewCreditDM::AskPrint))
        aPrintTaking();
    // Set before done(), so that a close event it leads to does not ask about saving again.
    m_closing = true;
    done(QDialog::Accepted);
    return true;
}

void TfrNewCredit::aCancel()
{
    // Asked only when something was typed: a receipt opened to be printed
    // again closes as it was. A close already asked (the dialog's close ends
    // here through reject).
    if (!m_closing && !m_dm.readOnly() && modified() && ConfirmSave()) {
        // A successful save closes the window itself; a failed one leaves it open. Either way
        // nothing is left to do here, and going on would end the dialog as rejected.
        aPostRecord();
        return;
    }
    m_closing = true;
    done(QDialog::Rejected);
}

// Closing offers three answers. Cancel keeps the window, Yes saves and keeps the window if the
// save fails, and No falls through and drops the changes. An unchanged or read-only entry closes
// without a question.
void TfrNewCredit::closeEvent(QCloseEvent* event)
{
    if (!m_closing && !m_dm.readOnly() && modified()) {
        const PromptButton answer = AskSave();
        if (answer == PromptButton::Cancel || (answer == PromptButton::Yes && !aPostRecord())) {
            event->ignore();
            return;
        }
    }
    m_closing = true;
    QDialog::closeEvent(event);
}

void TfrNewCredit::aPrintTaking()
{
    RunReportingErrors([this] { m_printer->Print(m_dm, ReportOutput::current()); });
}

TReceiptPdfSteps TfrNewCredit::pdfSteps()
{
    // The steps are functions, so each works on the entry as it is when the step runs. In order:
    // write the e-mail's file, propose a name, write to a chosen path; the chooser comes last.
    return {[this] { return m_printer->WriteEmailPdf(m_dm); },
            [this] {
                // Checked before a name is proposed, so an entry that cannot be printed is refused
                // at this step and not first when the file is written.
                m_dm.checkPrintable();
                return m_dm.ProposedPdfName();
            },
            [this](const QString& path) { m_printer->WritePdf(m_dm, path); }, pdfChooser()};
}

void TfrNewCredit::aPrintTakingToPdf() { m_pdfOrEmail.toPdf(this, pdfSteps()); }

void TfrNewCredit::aPrintTakingToEmail()
{
    // The customer is passed as a function and read from the row when asked for, not when the
    // command starts.
    m_pdfOrEmail.toEmail(this, pdfSteps(), m_db, [this] { return m_dm.row().CustID; }, [](TfrSendEmail& mail) {
        if (mailRunner())
            mailRunner()(mail);
        else
            mail.exec();
    });
}

void TfrNewCredit::aSearchCustm()
{
    TfrCreditCustSearch search(m_db, this);
    // -1 means that no customer was picked, and the current selection then stays. Setting the
    // index fires the change signal, so a new entry's balances follow the picked customer as if
    // chosen by hand.
    if (RunModal(search) == QDialog::Accepted && search.xSCreditCustID != -1)
        m_customer->setCurrentIndex(m_customer->findData(search.xSCreditCustID));
}

// Returning true swallows the event and false lets the control have it. Enter is handled first, so
// it never reaches the amount's check on characters.
bool TfrNewCredit::eventFilter(QObject* watched, QEvent* event)
{
    if (QWidget* control = EnterPressedIn(this, watched, event)) {
        FocusNextInForm(this, control);
        return true;
    }
    // Without this, scrolling over the form could change the customer or type unnoticed. For a
    // control without focus the result is true, and the event ends here.
    if (event->type() == QEvent::Wheel && (watched == m_customer || watched == m_type))
        return !static_cast<QWidget*>(watched)->hasFocus(); // the wheel moves only a focused drop-down
    // The amount's check looks at the characters typed into it; a saved
    // entry's amount is read-only, so its keys never meet it.
    if (watched == m_amount && event->type() == QEvent::KeyPress && !m_amount->isReadOnly()) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Esc (which closes), Enter, Tab, the editing keys and shortcuts such
        // as Ctrl+A type nothing; a paste would put any text in, so it is
        // checked as a character that is no digit.
        const bool paste = key->matches(QKeySequence::Paste);
        if (!paste && !TypesACharacter(*key))
            return false;
        // A paste is given a null character, which is no digit, decimal sign or minus, so it drops
        // through to the warning at the end. at(0) relies on the check above having let only keys
        // with text through.
        const QChar c = paste ? QChar() : key->text().at(0);
        const QString decimal = QLocale().decimalPoint();
        // isDigit() also accepts digits of other scripts, so the range is limited to ASCII 0 to 9.
        if (c.isDigit() && c.unicode() < 128)
            return false;
        // The decimal sign is the locale's own: with a comma in use, a typed point gets the
        // numbers-only warning. With "12" in the box and the cursor after it, a minus is refused
        // with its own message; at position 0 it is let through.
        if (QString(c) == decimal || c == QLatin1Char('-')) {
            if (m_amount->text().contains(c))
                return true; // a second one is dropped silently
            if (c == QLatin1Char('-') && m_amount->cursorPosition() != 0) {
                UserPrompt::current().warn(MinusOnlyFirst.arg(c));
                return true;
            }
            return false;
        }
        UserPrompt::current().warn(OnlyNumbers);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---- the list search ----

TfrCreditSearch::TfrCreditSearch(Database& db, QWidget* parent)
    : TfrCreditCustSearch(db, parent), m_period(new TLedgerPeriodRow(this))
{
    setWindowTitle(QStringLiteral("Αναζήτηση Είσπραξης"));
    // Index 0 puts the period above the boxes built by the base class. The cast holds only while
    // the base form lays itself out in a QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_period);
}

QComboBox* TfrCreditSearch::periodBox() const { return m_period->choice(); }
TDateEdit* TfrCreditSearch::fromEdit() const { return m_period->fromEdit(); }
TDateEdit* TfrCreditSearch::toEdit() const { return m_period->toEdit(); }
LedgerRange TfrCreditSearch::period() const { return m_period->range(); }

// Unlike the entry window's search, fills only the box that was searched; the id kept is what
// narrows the list.
void TfrCreditSearch::picked(TfrPickCounterparty& picker, bool byVat)
{
    FillBox(byVat ? m_vat : m_name, byVat ? picker.pickedVat() : picker.pickedName());
    xSCreditCustID = picker.pickedId();
}

// Warns whatever the picker's result was, a cancelled one included, and leaves the focus where it
// is.
void TfrCreditSearch::notPicked(int, bool byVat)
{
    UserPrompt::current().warn(NotFound);
    (byVat ? m_vat : m_name)->clear();
}

// ---- the lists ----

void TfrCreditList::setSearchRunner(SearchRunner runner) { searchRunner() = std::move(runner); }

namespace {

// One configuration for both lists. The kind decides the names, the caption and whether a refresh
// happens in place; the commands, shortcuts and message are common.
ListWindowConfig creditListConfig(AccountKind kind)
{
    const bool supplier = kind == AccountKind::Supplier;
    ListWindowConfig c;
    c.className = supplier ? QStringLiteral("TfrDebitList") : QStringLiteral("TfrCreditList");
    c.caption = supplier ? QStringLiteral("Πληρωμές Προμηθευτών") : QStringLiteral("Εισπράξεις Πελατών");
    c.gridName = supplier ? QStringLiteral("dbgDebit") : QStringLiteral("dbgCredit");
    c.newRecord = ListCommand(QStringLiteral("Νέα εγγραφή"), QStringLiteral("Εισαγωγή νέας είσπραξης"));
    c.newRecord.shortcut = QKeySequence(Qt::Key_Insert);
    c.edit = ListCommand(QStringLiteral("Επεξεργασία"), QStringLiteral("Επεξεργασία στοιχείων επιλεγμένης είσπραξης"));
    c.copy.offered = false;
    c.search = ListCommand(QStringLiteral("Αναζήτηση"), QStringLiteral("Αναζήτηση είσπραξης στη βάση δεδομένων"));
    c.search.shortcut = QKeySequence(Qt::CTRL | Qt::Key_F);
    c.remove = ListCommand(QStringLiteral("Διαγραφή"), QStringLiteral("Διαγραφή είσπραξης"));
    c.refresh = ListCommand(QStringLiteral("Λίστα εισπράξεων"), QStringLiteral("Ανανέωση λίστας εισπράξεων"));
    c.refresh.shortcut = QKeySequence(Qt::Key_F5);
    c.toExcel = ListCommand(QStringLiteral("Εξαγωγή σε Excel"), QStringLiteral("Εξαγωγή λίστας εισπράξεων σε Excel"));
    c.toCsv.offered = false;
    c.messageId = Msg::WM_REFRESH_TAKINGS;
    // The key of no record. createEditor() takes a negative id as a request for a new entry.
    c.emptyKey = ListKey{-1};
    c.refreshInPlace = supplier; // the payments keep their search and order
    return c;
}

} // namespace

TfrCreditList::TfrCreditList(Database& db, AccountKind kind, TReceiptSettings settings, QWidget* parent)
    : TMasterListWindow(db, PostingListSpec(kind), creditListConfig(kind), parent), m_db(db), m_kind(kind),
      m_settings(std::move(settings)), m_footer(new TGridFooter(grid(), this))
{
    m_footer->setObjectName(m_kind == AccountKind::Supplier ? QStringLiteral("dbgDebitFooter")
                                                            : QStringLiteral("dbgCreditFooter"));
    addBelowGrid(m_footer);
    move(40, 40);
    // Last, as load() writes the total into the footer, which must exist by then.
    load(PostingListFilter(m_kind, CurrentWeek()));
}

// Makes a filter the current one. It is stored because the total and the reload after a deletion
// use it again; the order the user had chosen is dropped.
void TfrCreditList::load(const SqlFilter& filter)
{
    m_current = filter;
    list().resetOrder();
    applyFilter(filter);
    showTotal();
}

// Looked up by field name on each call, as the field depends on the kind and its position on the
// model's columns. -1 means that the model has no such column.
int TfrCreditList::amountColumn()
{
    for (int c = 0; c < model().columnCount(); ++c)
        if (model().fieldOf(c) == AmountField(m_kind))
            return c;
    return -1;
}

void TfrCreditList::showTotal()
{
    // Cleared first, so an empty list or a missing amount column shows no total left over from
    // before.
    m_footer->clear();
    const int column = amountColumn();
    // The total is asked from the database with the list's own filter, not added up from the grid,
    // so m_current must be the filter on show.
    if (list().rowCount() > 0 && column >= 0)
        m_footer->setText(column, ListDisplayText(model().columnAt(column), PostingsTotal(m_db, m_kind, m_current)));
}

// Leaves any search and returns to the current week in the default order.
void TfrCreditList::refresh() { load(PostingListFilter(m_kind, CurrentWeek())); }

void TfrCreditList::onDataChanged(int messageId)
{
    if (messageId != Msg::WM_REFRESH_TAKINGS)
        return;
    const int row = list().currentRow();
    // Remembered by name before the reload, as the row number may belong to another entry
    // afterwards. With no current row the name is empty and nothing is selected again.
    const QString name = row >= 0 && row < list().rowCount() ? list().value(row, QStringLiteral("CustName")).toString() : QString();
    if (m_kind == AccountKind::Supplier) {
        TMasterListWindow::onDataChanged(messageId); // keeps its search and order
        showTotal();
    } else {
        refresh(); // the collections go back to the current week
    }
    // Back on the counterparty the user was on, at its first row.
    if (!name.isEmpty())
        RunReportingErrors([&] {
            // The counterparty may have no entry in the reloaded list; the selection is then left
            // as the reload made it.
            if (const std::optional<int> found = list().indexOfValue(QStringLiteral("CustName"), name))
                selectRow(*found);
        });
}

void TfrCreditList::searchRecords()
{
    TfrCreditSearch search(m_db, this);
    // A runner, when set, takes the place of exec() and its answer counts as the user's.
    const bool accepted = searchRunner() ? searchRunner()(search) : search.exec() == QDialog::Accepted;
    if (!accepted)
        return;
    // The period and the customer are applied together as one filter, which replaces the previous
    // search.
    load(PostingListFilter(m_kind, search.period(), search.chosenCustomer()));
}

void TfrCreditList::deleteCurrent()
{
    const int row = list().currentRow();
    // The row is checked before the question, so the user is not asked to confirm deleting
    // nothing.
    if (row < 0 || row >= list().rowCount() || !ConfirmDelete())
        return;
    try {
        const int takingsId = list().value(row, QStringLiteral("TakingsId")).toInt();
        RunWhenUnlocked(m_db, [&] { DeletePosting(m_db, takingsId); });
        // Applies the stored filter directly and not through load(), which would reset the user's
        // order. The total is then asked again without the deleted entry.
        applyFilter(m_current);
        showTotal();
    } catch (const std::exception& e) {
        showError(e);
    }
}

// The key alone tells a new entry from a saved one: an empty or negative key gives -1. The mode is
// not looked at. The editor gets its own copy of the settings and has the list as its parent.
QDialog* TfrCreditList::createEditor(OpenMode, const ListKey& key)
{
    const int id = key.isEmpty() ? -1 : key.first().toInt();
    return new TfrNewCredit(m_db, m_kind, id < 0 ? -1 : id, m_settings, this);
}

} // namespace qv::purchases
