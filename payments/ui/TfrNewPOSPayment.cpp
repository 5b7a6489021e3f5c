/*
 * Shows one card-payment receipt and passes the work on it to m_run, which holds the receipt while
 * the widgets are its view. User edits go through a common wrapper into the setters of m_run and
 * are followed by showState(). Larger steps, such as posting, choosing a terminal or sending
 * again, end in load(), which writes the receipt back into the widgets, and m_loading keeps that
 * writing from being taken for edits. Printing, PDF and e-mail share m_printer. The window ends
 * through aCancel() or closeEvent(), and m_closed keeps the closing work from running twice.
 */
#include "payments/ui/TfrNewPOSPayment.h"

#include "mail/ui/TfrSendEmail.h"
#include "masterdata/ui/ModalDialogs.h"
#include "payments/PosDriverFamilies.h"
#include "payments/print/POSReceiptPrint.h"
#include "payments/ui/PaymentDialogs.h"
#include "printing/ReportOutput.h"
#include "purchases/ui/PostingWindows.h"
#include "shell/app/TDmMain.h"
#include "shell/core/Async.h"
#include "shell/core/DataChangedBus.h"
#include "shell/core/Errors.h"
#include "shell/core/GreekFigures.h"
#include "shell/core/StandardQuestions.h"
#include "shell/core/UserPrompt.h"
#include "shell/ui/DateEdit.h"
#include "shell/ui/FormKeys.h"
#include "shell/ui/ReceiptToolBar.h"
#include "shell/ui/LongTexts.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace qv {

namespace {

// The position of a text is its code: buildGeneral() stores the index as the item's data and
// load() looks the receipt's type up by it. The order must therefore stay, and the loop there
// counts exactly these ten.
const char* const TransactionTypes[] = {
    "0 - Sale",        "1 - Refund",        "2 - Pre-authorisation", "3 - Pre-authorisation completion",
    "4 - Mail order/Telephone order",       "5 - Cash advance",      "6 - Card payment",
    "7 - Bill payment", "8 - Other payment", "9 - Pre-payment"};

// Writes only the decimals a value needs, in the locale's style: 100 stays 100, and 12.50 ends
// after the 5.
QString GeneralNumber(double v) { return QLocale().toString(v, 'f', QLocale::FloatingPointShortest); }

// The amount as typed: the workstation's decimal separator, or a comma.
double TypedAmount(const QString& text)
{
    // The locale reads the text first. Only if it cannot are commas turned into points and the
    // text read again, so 12,5 becomes 12.5 there. Text that neither reading accepts, the empty
    // one included, counts as 0.
    bool ok = false;
    double v = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        v = QLocale::c().toDouble(QString(text.trimmed()).replace(QLatin1Char(','), QLatin1Char('.')), &ok);
    return ok ? v : 0;
}

// The receipt with the workstation's logo, on the workstation's printer.
std::unique_ptr<TPOSReceiptPrint> WorkstationReceiptPrint(Database& db, TDmMain& dm)
{
    // The parameters are read once, when the window is built, so a logo or printer changed later
    // is picked up by the next window.
    const DbRow params = dm.Params();
    return std::make_unique<TPOSReceiptPrint>(db, params.text("LogoPath"), params.text("PrinterNoSig"));
}

} // namespace

TfrNewPOSPayment::TfrNewPOSPayment(TPOSPaymentWindowContext context, int aPOSPmntID, QWidget* parent)
    : QDialog(parent),
      m_context(std::move(context)),
      m_run(m_context.db, m_context.dm,
            m_context.chooseTerminal ? m_context.chooseTerminal : TerminalDialogChooser(m_context.db, this),
            StandardPosDrivers(), BusyCursor()),
      m_printer(WorkstationReceiptPrint(m_context.db, m_context.dm))
{
    setObjectName(QStringLiteral("TfrNewPOSPayment"));
    // Opened before the tabs are built, because the series and customer boxes are filled from
    // m_run. An exception here leaves the constructor and is reported by OpenPOSPayment().
    m_run.Open(aPOSPmntID);

    const TReceiptToolBar tools = AddReceiptToolBar(this, {QStringLiteral("aPrintPOSPayment"),
                                                           QStringLiteral("aPOSPaymentToPdf"),
                                                           QStringLiteral("aPOSPaymentToEmail")});
    QToolBar* toolbar = tools.bar;
    m_post = tools.post;
    m_cancel = tools.cancel;
    m_print = tools.print;
    m_pdf = tools.pdf;
    m_email = tools.email;
    connect(m_post, &QAction::triggered, this, [this] { aPostRecord(); });
    connect(m_cancel, &QAction::triggered, this, [this] { aCancel(); });
    connect(m_print, &QAction::triggered, this, [this] { aPrintPOSPayment(); });
    connect(m_pdf, &QAction::triggered, this, [this] { aPOSPaymentToPdf(); });
    connect(m_email, &QAction::triggered, this, [this] { aPOSPaymentToEmail(); });

    m_tabs = new QTabWidget(this);
    // load() at the end writes to the widgets of both tabs, so both have to be built before it.
    m_tabs->addTab(buildGeneral(), QStringLiteral("Γενικά στοιχεία"));
    m_tabs->addTab(buildCorrelated(), QStringLiteral("Συσχ.Παραστατικά"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolbar);
    layout->addWidget(m_tabs);
    setFixedSize(696, 677);
    // Depends on the Open() above, which settles whether the receipt is new.
    setWindowTitle(m_run.IsNew() ? NewCaption : Caption);
    load();
}

// Defaulted here, where the full type of the receipt printer is known, as deleting it through an
// owning pointer requires.
TfrNewPOSPayment::~TfrNewPOSPayment() = default;

QWidget* TfrNewPOSPayment::buildGeneral()
{
    auto* page = new QWidget(this);
    m_series = new QComboBox(page);
    for (const TPOSSeriesRow& s : m_run.Series())
        m_series->addItem(s.POSSeriesName, s.POSSeriesID);
    m_transType = new QComboBox(page);
    for (int i = 0; i < 10; ++i)
        m_transType->addItem(QString::fromUtf8(TransactionTypes[i]), i);
    // The transaction type is for display only: it stays disabled here and has no handler, and
    // showState() leaves it out of its list.
    m_transType->setEnabled(false);
    m_payType = new QComboBox(page);
    m_payType->addItem(QStringLiteral("Πληρωμή με Κάρτα"), 0);
    m_payType->addItem(QStringLiteral("Πληρωμή IRIS"), 1);
    m_number = new QLineEdit(page);
    m_number->setReadOnly(true);
    m_number->setFocusPolicy(Qt::NoFocus);
    m_date = new TDateEdit(page);
    m_date->setEmptyAllowed(false);
    m_customer = new QComboBox(page);
    for (const LookupItem& c : m_run.Data().Customers())
        m_customer->addItem(c.text, c.key.toInt());
    m_customer->setMinimumWidth(420);
    KeepWholeTextInTip(m_customer); // a long name with its address may not fit
    m_search = new QToolButton(page);
    m_search->setText(QStringLiteral("…"));
    m_search->setObjectName(QStringLiteral("aSearchCustm"));
    m_search->setToolTip(QStringLiteral("Αναζήτηση πελάτη"));
    m_prev = new QLabel(QStringLiteral("0"), page);
    m_newBalance = new QLabel(QStringLiteral("0"), page);
    m_remarks = new QLineEdit(page);
    m_amount = new QLineEdit(page);
    m_amount->setAlignment(Qt::AlignRight);
    m_chooseTerminal = new QPushButton(QStringLiteral("Επιλέξτε POS"), page);
    m_comments = new QPlainTextEdit(page);
    m_pick = new QPushButton(QStringLiteral("Επιλογή Παραστατικών"), page);
    m_pick->setObjectName(QStringLiteral("aShowCorrelatedForm"));
    // Hidden at first; showState() brings it into view when PickShown() allows it.
    m_pick->hide();
    m_resend = new QPushButton(QStringLiteral("Αποστολή μη Διαβιβασμένου"), page);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Τύπος:"), m_series);
    form->addRow(QStringLiteral("Τύπος Συναλλαγής:"), m_transType);
    form->addRow(QStringLiteral("Τύπος Πληρωμής:"), m_payType);
    form->addRow(QStringLiteral("Αριθμός:"), m_number);
    form->addRow(QStringLiteral("Ημερομηνία:"), m_date);
    auto* customerRow = new QHBoxLayout;
    customerRow->addWidget(m_customer, 1);
    customerRow->addWidget(m_search);
    form->addRow(QStringLiteral("Πελάτης:"), customerRow);
    auto* balances = new QHBoxLayout;
    balances->addWidget(new QLabel(QStringLiteral("Προήγ. Υπολ.:"), page));
    balances->addWidget(m_prev);
    balances->addSpacing(24);
    balances->addWidget(new QLabel(QStringLiteral("Νέο Υπολ.:"), page));
    balances->addWidget(m_newBalance);
    balances->addStretch();
    form->addRow(QString(), balances);
    form->addRow(QStringLiteral("Αιτιολογία:"), m_remarks);
    auto* amountRow = new QHBoxLayout;
    amountRow->addWidget(m_amount);
    amountRow->addWidget(m_chooseTerminal);
    amountRow->addStretch();
    form->addRow(QStringLiteral("Ποσό:"), amountRow);
    form->addRow(QStringLiteral("Παρατηρήσεις:"), m_comments);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pick);
    buttons->addStretch();
    buttons->addWidget(m_resend);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // These controls pass their events through eventFilter(), which gives them the Enter key
    // handling and adds the wheel rule of the series box and the key check of the amount.
    for (QWidget* control : std::initializer_list<QWidget*>{m_series, m_payType, m_date, m_customer, m_remarks,
                                                             m_amount, m_comments})
        control->installEventFilter(this);

    // The common path of a user's edit. It does nothing while load() fills the widgets, reports an
    // exception so that none escapes the slot, and renews the button states whether the change was
    // accepted or not.
    const auto edit = [this](auto change) {
        if (m_loading)
            return;
        RunReportingErrors([&] { change(); });
        showState();
    };
    // activated fires only on a user's choice, not when load() sets the index, so the load() here
    // does not call itself again. It is needed because the whole receipt is shown anew after a
    // change of series, also when the change was refused.
    connect(m_series, &QComboBox::activated, this, [this, edit] {
        edit([this] { m_run.ChooseSeries(m_series->currentData().toInt()); });
        load();
    });
    connect(m_payType, &QComboBox::activated, this,
            [this, edit] { edit([this] { m_run.setPaymentType(m_payType->currentData().toInt()); }); });
    // dateChanged also fires when load() sets the date, which m_loading stops. Only the day is
    // replaced: a receipt of 14:30 moved to another day remains at 14:30.
    connect(m_date, &QDateEdit::dateChanged, this, [this, edit](const QDate& date) {
        edit([this, date] { m_run.setDate(QDateTime(date, m_run.Payment().POSPmntDate.time())); });
    });
    connect(m_customer, &QComboBox::activated, this, [this, edit] {
        edit([this] { m_run.setCustomer(m_customer->currentData().toInt()); });
        showBalance();
    });
    connect(m_remarks, &QLineEdit::textEdited, this,
            [this, edit](const QString& text) { edit([this, text] { m_run.setRemarks(text); }); });
    // textEdited reports typing but not setText(), so the formatting done by load() is not read
    // back as an amount. The new balance depends on the amount and follows each keystroke.
    connect(m_amount, &QLineEdit::textEdited, this, [this, edit](const QString& text) {
        edit([this, text] { m_run.setAmount(TypedAmount(text)); });
        showBalance();
    });
    // textChanged fires for changes made by code as well, so this handler also relies on
    // m_loading.
    connect(m_comments, &QPlainTextEdit::textChanged, this,
            [this, edit] { edit([this] { m_run.setComments(m_comments->toPlainText()); }); });
    connect(m_search, &QToolButton::clicked, this, [this] { aSearchCustm(); });
    connect(m_chooseTerminal, &QPushButton::clicked, this, [this] { btnPOSTerminalClick(); });
    connect(m_pick, &QPushButton::clicked, this, [this] { aShowCorrelatedForm(); });
    connect(m_resend, &QPushButton::clicked, this, [this] { btnReSendClick(); });
    return page;
}

QWidget* TfrNewPOSPayment::buildCorrelated()
{
    auto* page = new QWidget(this);
    m_grid = new QTableWidget(0, 6, page);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("A/A"), QStringLiteral("ID"), QStringLiteral("Παραστατικό"),
                                       QStringLiteral("Ημερομηνία"), QStringLiteral("M.A.R.K."),
                                       QStringLiteral("Αξία")});
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With sorting on, the row of a document can change, which is why loadCorrelated() switches it
    // off while it fills the grid.
    m_grid->setSortingEnabled(true);
    m_grid->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    m_sum = new QLabel(page);
    m_sum->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_grid);
    layout->addWidget(m_sum);
    return page;
}

void TfrNewPOSPayment::load()
{
    // Covers the date and the comments, whose signals also fire when code sets them. It must be
    // cleared before the end, or later edits would be ignored.
    m_loading = true;
    const TPOSPayment& p = m_run.Payment();
    m_series->setCurrentIndex(m_series->findData(p.POSSeriesID));
    // A missing type becomes -1, which no item carries. findData() then returns -1 as well, and
    // the box shows no choice instead of a wrong one. The other boxes turn out blank in the same
    // way for an unknown id.
    m_transType->setCurrentIndex(m_transType->findData(p.TransactionType.value_or(-1)));
    m_payType->setCurrentIndex(m_payType->findData(p.PaymentType));
    m_number->setText(p.POSPmntNum ? QString::number(*p.POSPmntNum) : QString());
    m_date->setDate(p.POSPmntDate.date());
    m_customer->setCurrentIndex(m_customer->findData(p.CustID));
    // Left alone while the user is in the field, so that a reload does not disturb the typing.
    if (!m_remarks->hasFocus())
        m_remarks->setText(p.Remarks);
    // A focused amount is rewritten only if its value differs from the receipt's. With 12,5 typed
    // and 12.5 stored the text stays as typed; once the focus is elsewhere, a load shows it with
    // two decimals. Zero is shown as an empty field.
    if (!m_amount->hasFocus() || p.POSPmntAmount != TypedAmount(m_amount->text()))
        m_amount->setText(p.POSPmntAmount != 0 ? QLocale().toString(p.POSPmntAmount, 'f', 2) : QString());
    // Setting the same text again would move the cursor to the start and clear the undo history.
    if (m_comments->toPlainText() != p.Comments)
        m_comments->setPlainText(p.Comments);
    m_loading = false;
    showBalance();
    loadCorrelated();
    showState();
}

// The balances come from m_run and not from the labels, so a failed calculation is reported and
// the former figures stay.
void TfrNewPOSPayment::showBalance()
{
    RunReportingErrors([this] {
        const TPOSPaymentBalance b = m_run.CalcBalance();
        m_prev->setText(GeneralNumber(b.prev));
        m_newBalance->setText(GeneralNumber(b.next));
    });
}

void TfrNewPOSPayment::loadCorrelated()
{
    const QList<TPOSCorrelatedDocument> rows = m_run.Correlated();
    // With sorting on, each setItem() could move the row being filled, and the next cells would
    // land in another document's row.
    m_grid->setSortingEnabled(false);
    m_grid->setRowCount(int(rows.size()));
    double sum = 0;
    for (int i = 0; i < rows.size(); ++i) {
        const TPOSCorrelatedDocument& d = rows[i];
        // The texts must keep the order of the six grid headers. A document with no mark gets an
        // empty cell, not a zero.
        const QStringList texts = {QString::number(i + 1),
                                   QString::number(d.InvID),
                                   d.InvCode,
                                   d.FInvDate.toString(QStringLiteral("dd/MM/yyyy")),
                                   d.MyData_invoiceMark ? QString::number(*d.MyData_invoiceMark) : QString(),
                                   GreekFigure(d.TotAmount)};
        for (int c = 0; c < texts.size(); ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            if (c == 0 || c == 1 || c == 5)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_grid->setItem(i, c, item);
        }
        // Adds the amounts themselves and not their formatted texts: 10.00 and 15.50 give 25.50
        // under the grid.
        sum += d.TotAmount;
    }
    m_grid->setSortingEnabled(true);
    m_sum->setText(QStringLiteral("Συν. ") + GreekFigure(sum) + QStringLiteral(" €"));
}

// Derives what the user may do from m_run alone, so it can be called after any change. The locked
// state covers the same fields that have the event filter; the buttons each follow a rule of their
// own.
void TfrNewPOSPayment::showState()
{
    const bool locked = m_run.Locked();
    for (QWidget* control : std::initializer_list<QWidget*>{m_series, m_payType, m_date, m_customer, m_remarks,
                                                             m_amount, m_comments})
        control->setEnabled(!locked);
    m_chooseTerminal->setEnabled(m_run.TerminalChoiceEnabled());
    m_resend->setVisible(m_run.ResendShown());
    m_pick->setVisible(m_run.PickShown());
    // A numbered receipt went to the provider with the documents it settles.
    const bool numbered = m_run.Payment().POSPmntNum.has_value();
    // Picking needs both a picker in the context and a receipt without a number. The tooltip gives
    // the reason only in the numbered case.
    m_pick->setEnabled(bool(m_context.pickCorrelated) && !numbered);
    m_pick->setToolTip(numbered ? NumberedReceiptPick : QString());
    m_post->setEnabled(m_run.Modified());
}

void TfrNewPOSPayment::aPostRecord()
{
    RunReportingErrors([this] {
        // The focused field hands over what was typed in it.
        if (m_amount->hasFocus())
            m_run.setAmount(TypedAmount(m_amount->text()));
        m_run.PostRecord();
    });
    // Stands outside the error wrapper, so the widgets and buttons show the state of m_run after a
    // failed posting as well.
    load();
}

void TfrNewPOSPayment::btnPOSTerminalClick()
{
    RunReportingErrors([this] { m_run.ChooseTerminal(); });
    // As with posting, the receipt is shown again whether the step succeeded or was reported as an
    // error.
    load();
}

void TfrNewPOSPayment::btnReSendClick()
{
    RunReportingErrors([this] { m_run.Resend(); });
    load();
}

void TfrNewPOSPayment::aShowCorrelatedForm()
{
    RunReportingErrors([this] { m_run.PickCorrelated(m_context.pickCorrelated); });
    load();
}

void TfrNewPOSPayment::aSearchCustm()
{
    RunReportingErrors([this] {
        // showState() does not disable the search button, so the check is made here, before the
        // dialog opens; if it throws, no dialog is shown.
        m_run.CheckEditable();
        purchases::TfrCreditCustSearch search(m_context.db, this);
        // An accepted dialog may still carry no customer, which is the -1; the receipt then keeps
        // the one it has.
        if (RunModal(search) == QDialog::Accepted && search.xSCreditCustID != -1) {
            m_run.setCustomer(search.xSCreditCustID);
            load();
        }
    });
}

void TfrNewPOSPayment::aPrintPOSPayment()
{
    RunReportingErrors([this] { m_printer->Print(m_run, ReportOutput::current()); });
}

// Hands the PDF and e-mail routes their steps as callbacks: write the file for the mail, prepare
// the receipt and propose a name, write to a given path, and choose the file. The first three use
// this window's receipt and printer, so they must not be called after the window is gone.
TReceiptPdfSteps TfrNewPOSPayment::pdfSteps()
{
    return {[this] { return m_printer->WriteEmailPdf(m_run); },
            [this] {
                m_printer->Prepare(m_run);
                return TPOSReceiptPrint::ProposedPdfName(m_run.Payment());
            },
            [this](const QString& path) { m_printer->WritePdf(m_run, path); }, m_context.choosePdfFile};
}

void TfrNewPOSPayment::aPOSPaymentToPdf() { m_pdfOrEmail.toPdf(this, pdfSteps()); }

void TfrNewPOSPayment::aPOSPaymentToEmail()
{
    // The customer is asked for through a callback, so the id is read from the receipt when it is
    // needed and not when the command starts.
    m_pdfOrEmail.toEmail(this, pdfSteps(), m_context.db, [this] { return m_run.Payment().CustID; },
                         [](TfrSendEmail& mail) { RunModal(mail); });
}

bool TfrNewPOSPayment::amountKeyAllowed(const QString& text)
{
    // The text must not be empty; eventFilter() asks only about keys that type a character.
    const QChar c = text.at(0);
    // isDigit() also accepts digits of other scripts, so the bound of 128 keeps to 0 to 9.
    if (c.isDigit() && c.unicode() < 128)
        return true;
    const QString decimal = QLocale().decimalPoint();
    if (QString(c) == decimal)
        return !m_amount->text().contains(decimal); // a second separator is dropped
    // Accepted where the locale's separator is another character, since TypedAmount() can read a
    // comma as the decimal sign. Where the comma is the separator, the test above has already
    // decided.
    if (c == QLatin1Char(','))
        return true;
    UserPrompt::current().warn(OnlyNumbers);
    return false;
}

bool TfrNewPOSPayment::eventFilter(QObject* watched, QEvent* event)
{
    // Comes first, so Enter moves to the next field in each of the watched controls and does not
    // reach the checks below.
    if (QWidget* control = EnterPressedIn(this, watched, event)) {
        FocusNextInForm(this, control);
        return true;
    }
    if (watched == m_series && event->type() == QEvent::Wheel) {
        // A turn of the wheel moves a focused series box by one, and nothing else.
        if (m_series->hasFocus()) {
            const bool down = static_cast<QWheelEvent*>(event)->angleDelta().y() < 0;
            // The key press takes the same path as the arrow keys and so triggers activated, which
            // makes m_run change the series. The wheel event is consumed even without focus, so
            // scrolling over the box cannot change the receipt.
            QKeyEvent key(QEvent::KeyPress, down ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
            QCoreApplication::sendEvent(m_series, &key);
        }
        return true;
    }
    // The amount's check looks at the characters typed into it: Esc (which
    // closes), Ctrl+A and the other keys that type nothing pass it; a paste
    // would put any text in, so it is refused as a character that is no digit.
    if (watched == m_amount && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Paste)) {
            UserPrompt::current().warn(OnlyNumbers);
            return true;
        }
        // True swallows the key. A 7 is allowed and goes on to the field; an x brings the warning
        // and is swallowed; a second decimal separator is swallowed without a word.
        return TypesACharacter(*key) && !amountKeyAllowed(key->text());
    }
    return QDialog::eventFilter(watched, event);
}

// QDialog calls this for Esc and from its own closeEvent(), so both ways out share the toolbar's
// cancel.
void TfrNewPOSPayment::reject() { aCancel(); }

void TfrNewPOSPayment::aCancel()
{
    // Closing the window ends here too (the dialog's close rejects it), after the close did the work.
    if (!m_closed) {
        RunReportingErrors([this] { m_run.Cancel(); });
        // Set even if Cancel() reported an error, so that cancelling still closes the window and
        // the work is not tried again during done().
        m_closed = true;
        if (m_run.Data().NeedRefresh())
            BroadcastFormMessage(Msg::WM_REFRESH_POSPAYMENTS);
    }
    done(QDialog::Rejected);
}

void TfrNewPOSPayment::closeEvent(QCloseEvent* event)
{
    // A close event that comes after the work is finished goes straight through; otherwise the
    // user could be asked to save again.
    if (m_closed) {
        QDialog::closeEvent(event);
        return;
    }
    // Stays false for an unchanged receipt, which is closed without a question. Yes turns it true,
    // No leaves it false, and Cancel keeps the window open.
    bool post = false;
    if (m_run.Modified()) {
        const PromptButton answer = AskSave();
        if (answer == PromptButton::Cancel) {
            event->ignore();
            return;
        }
        post = answer == PromptButton::Yes;
    }
    bool refresh = false;
    // If closing fails, the event is refused and m_closed stays false, so the receipt remains on
    // screen and the user can try again.
    if (!RunReportingErrors([&] { refresh = m_run.Close(post); })) {
        event->ignore();
        return;
    }
    // Must be set before QDialog::closeEvent(), which rejects the dialog and so enters aCancel();
    // with the flag on, only done() is left to run there.
    m_closed = true;
    if (refresh)
        BroadcastFormMessage(Msg::WM_REFRESH_POSPAYMENTS);
    QDialog::closeEvent(event);
}

void OpenPOSPayment(QWidget* parent, TPOSPaymentWindowContext context, int aPOSPmntID)
{
    std::unique_ptr<TfrNewPOSPayment> window;
    // Opening the receipt happens in the constructor and may throw. The error is then reported, no
    // window exists and nothing is shown. The context is moved in, so it serves this one window;
    // the pointer destroys the window after the modal run.
    if (!RunReportingErrors([&] { window = std::make_unique<TfrNewPOSPayment>(std::move(context), aPOSPmntID, parent); }))
        return;
    RunModal(*window);
}

} // namespace qv
