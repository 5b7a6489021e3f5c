/*
 * Asks the user for the details of a card payment, and after it whether to print the document or
 * save it as PDF. Callers reach the dialogs through functions: TerminalDialogChooser and
 * BusyCursor return callables that the payment step can run later, while ChoosePdfAfterCardPayment
 * shows its dialog at once. The terminal dialog stores a choice only after TTerminalChoiceCheck
 * has accepted the fields, so its choice is meaningful only after OK. The busy cursor lasts as
 * long as the object that stands for it.
 */
#include "payments/ui/PaymentDialogs.h"

#include "masterdata/ui/ModalDialogs.h"
#include "payments/TNewPOSPaymentDM.h"
#include "shell/core/Async.h"
#include "shell/core/Errors.h"
#include "shell/ui/FormKeys.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qv {

TfrPOSSelection::TfrPOSSelection(QList<std::pair<int, QString>> terminals, const TTerminalRequest& request,
                                 QWidget* parent)
    : QDialog(parent),
      m_request(request),
      m_terminal(new QComboBox(this)),
      m_amount(new QLineEdit(this)),
      m_tip(new QLineEdit(this)),
      m_instalments(new QLineEdit(this)),
      m_pay(new QPushButton(QStringLiteral("Πληρωμή"), this))
{
    setObjectName(QStringLiteral("TfrPOSSelection"));
    setWindowTitle(Caption);
    m_terminal->setObjectName(QStringLiteral("cbTerminalId"));
    m_amount->setObjectName(QStringLiteral("ePayAmount"));
    m_tip->setObjectName(QStringLiteral("eTipAmount"));
    m_instalments->setObjectName(QStringLiteral("eInstalments"));
    m_pay->setObjectName(QStringLiteral("btnDoPay"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then start
    // the payment. With this off, Enter only moves between the fields.
    m_pay->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    form->addRow(QStringLiteral("Τερματικό POS:"), m_terminal);
    form->addRow(QStringLiteral("Ποσό πληρωμης:"), m_amount);
    form->addRow(QStringLiteral("Φιλοδώρημα:"), m_tip);
    form->addRow(QStringLiteral("Δόσεις:"), m_instalments);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pay);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    m_terminal->setMinimumWidth(300);
    // The window keeps to the size its layout asks for, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setTabOrder(m_terminal, m_amount);
    setTabOrder(m_amount, m_tip);
    setTabOrder(m_tip, m_instalments);
    setTabOrder(m_instalments, m_pay);

    // An IRIS payment has neither tip nor instalments.
    if (request.paymentType == 1) {
        // Both fields stay visible but empty, so btnDoPayClick passes empty text for the tip and
        // the instalments.
        m_tip->setReadOnly(true);
        m_instalments->setReadOnly(true);
    }
    m_amount->setText(TTerminalChoiceCheck::Proposed(request.invoiceAmount));
    m_amount->setReadOnly(request.amountReadOnly);
    if (!request.buttonCaption.isEmpty())
        m_pay->setText(request.buttonCaption);
    // The box shows the name and carries the POS id as item data, which btnDoPayClick reads back.
    // Adding the first item to an empty box selects it, so the index is reset after the loop and
    // not before.
    for (const auto& [posId, name] : terminals)
        m_terminal->addItem(name, posId);
    m_terminal->setCurrentIndex(-1); // the user picks the terminal

    for (QWidget* w : {static_cast<QWidget*>(m_terminal), static_cast<QWidget*>(m_amount),
                       static_cast<QWidget*>(m_tip), static_cast<QWidget*>(m_instalments)})
        w->installEventFilter(this);
    connect(m_pay, &QPushButton::clicked, this, &TfrPOSSelection::btnDoPayClick);
}

void TfrPOSSelection::btnDoPayClick()
{
    // A refusal from Read is thrown, so accept is not reached, m_choice keeps its former value and
    // the dialog stays open with the message shown.
    RunReportingErrors([this] {
        // With nothing selected, currentData().toInt() would give 0, which looks like an id. The
        // empty optional lets the check tell "no terminal" from a real one.
        const std::optional<int> posId =
            m_terminal->currentIndex() >= 0 ? std::optional<int>(m_terminal->currentData().toInt()) : std::nullopt;
        m_choice = TTerminalChoiceCheck::Read(posId, m_amount->text(), m_tip->text(), m_instalments->text(),
                                              m_request.invoiceAmount);
        accept();
    });
}

bool TfrPOSSelection::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true swallows the key press once the focus has moved, so neither the field nor the
    // dialog handles the same Enter again. Other events go to the base class.
    if (QWidget* control = EnterPressedIn(this, watched, event)) {
        FocusNextInForm(this, control);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

TfrPrintInvWithPOSPmnt::TfrPrintInvWithPOSPmnt(QWidget* parent) : QDialog(parent), m_printTo(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("TfrPrintInvWithPOSPmnt"));
    setWindowTitle(Caption);
    auto* group = new QGroupBox(QStringLiteral("Επιλέξτε"), this);
    auto* radios = new QVBoxLayout(group);
    const char* texts[] = {"Εκτύπωση", "Αποθήκευση σε PDF"};
    for (int i = 0; i < 2; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf8(texts[i]), group);
        // The button's id is its place in the list, and this is the number that printTo returns
        // and setPrintTo expects: 0 for print, 1 for PDF. Reordering the texts changes what
        // callers get.
        m_printTo->addButton(radio, i);
        radios->addWidget(radio);
    }
    // One button is checked from the start and the group is exclusive, so checkedId does not
    // return -1 for "none".
    m_printTo->button(0)->setChecked(true);
    auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(ok, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(ok);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

int TfrPrintInvWithPOSPmnt::printTo() const { return m_printTo->checkedId(); }

// The index must be 0 or 1, the only ids in the group, because button() returns null for others.
void TfrPrintInvWithPOSPmnt::setPrintTo(int index) { m_printTo->button(index)->setChecked(true); }

// Qt keeps override cursors on a stack, so each one set here needs exactly one restore. That is
// why the class cannot be copied, and why nested objects work.
TTempCursor::TTempCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

TTempCursor::~TTempCursor()
{
    // The object may outlive the application object, and then there is no cursor left to restore.
    if (QApplication::instance())
        QApplication::restoreOverrideCursor();
}

BusyIndicator BusyCursor()
{
    // The shared_ptr<void> still runs the TTempCursor destructor when its last copy goes. The
    // caller must hold the returned pointer for the whole wait, since dropping it restores the
    // cursor at once.
    return [] { return std::shared_ptr<void>(std::make_shared<TTempCursor>()); };
}

TerminalChooser TerminalDialogChooser(Database& db, QWidget* parent)
{
    // The terminals are read at each call, so a terminal activated since the last payment is
    // offered. The database is captured by reference and must outlive the returned function.
    return [&db, parent](const TTerminalRequest& request) -> std::optional<TTerminalChoice> {
        const QList<std::pair<int, QString>> terminals = TNewPOSPaymentDM(db, TMyDataRec()).ActiveTerminals();
        TfrPOSSelection dialog(terminals, request, parent ? parent : QApplication::activeModalWidget());
        // Throwing inside RunReportingErrors shows the message without leaving the function. The
        // dialog still opens afterwards, with an empty terminal box.
        if (terminals.isEmpty())
            RunReportingErrors([] { throw Error(TTerminalChoiceCheck::NoActiveTerminals); });
        if (RunModal(dialog) != QDialog::Accepted)
            return std::nullopt;
        return dialog.choice();
    };
}

bool ChoosePdfAfterCardPayment(QWidget* parent)
{
    TfrPrintInvWithPOSPmnt dialog(parent ? parent : QApplication::activeModalWidget());
    RunModal(dialog);
    // How the dialog was closed is not looked at: the marked button counts even when the window is
    // dismissed. Left untouched, it gives 0 and so false, which means print.
    return dialog.printTo() == 1;
}

} // namespace qv
