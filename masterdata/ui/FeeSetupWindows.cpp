/*
 * Builds the windows that add a fee's missing charge and item rows through the shared m_fees. The
 * base lays out the text, a place for the steps and the close button; each derived constructor
 * then adds its steps and asks which rows are missing. A click passes through RunReportingErrors
 * into a handler that adds the row, retires the button with done and informs the user, in that
 * order. Showing or activating the window asks again, so the buttons follow the stored rows and
 * not the clicks made.
 */
#include "masterdata/ui/FeeSetupWindows.h"

#include "shell/core/Async.h"
#include "shell/core/UserPrompt.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

// m_steps starts without a parent and is owned by the window once addLayout takes it. It is still
// empty at that point: its place above the close button is reserved here, and the derived
// constructors fill it later through addStep.
TfrFeeSetupBase::TfrFeeSetupBase(Database& db, const QString& caption, const QStringList& text, QWidget* parent)
    : TfrBaseSearchForm(parent), m_fees(db), m_steps(new QVBoxLayout)
{
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    auto* memo = new QPlainTextEdit(text.join(QLatin1Char('\n')), this);
    memo->setObjectName(QStringLiteral("Memo1"));
    memo->setReadOnly(true);
    // Read-only text can still take the keyboard focus; without this it would be a tab stop ahead
    // of the step buttons.
    memo->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(memo, 1);
    layout->addLayout(m_steps);
    auto* close = new QPushButton(QStringLiteral("Κλείσιμο"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setToolTip(QStringLiteral("Ακύρωση"));
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(close);
    layout->addLayout(bottom);
    resize(460, 360);
}

// Rows stack in the order of the calls, so a derived constructor decides the order of the steps by
// the order in which it adds them.
QPushButton* TfrFeeSetupBase::addStep(const char* name, const QString& number, const QString& caption,
                                      std::function<void()> run)
{
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(number, this);
    auto* button = new QPushButton(caption, this);
    button->setObjectName(QLatin1String(name));
    label->setBuddy(button);
    row->addWidget(label);
    row->addWidget(button, 1);
    m_steps->addLayout(row);
    // The step is moved into the connection, which keeps it for as long as the button lives. A
    // step that throws never reaches its own call of done, so its button stays for another try.
    connect(button, &QPushButton::clicked, this, [run = std::move(run)] { RunReportingErrors(run); });
    return button;
}

// Sets the same two states as showMissingRows but without asking the database. The next show or
// activation asks again and brings the button back if its row is still missing.
void TfrFeeSetupBase::done(QPushButton* button)
{
    button->setEnabled(false);
    button->setVisible(false);
}

// Runs before the base class handles the event, so the buttons are already right when the window
// appears. Coming back from another window counts too, as rows may have been added meanwhile. The
// event is passed on in every case, and the query is wrapped because Qt does not support
// exceptions leaving an event handler.
bool TfrFeeSetupBase::event(QEvent* event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::WindowActivate)
        RunReportingErrors([this] { showMissingRows(); });
    return TfrBaseSearchForm::event(event);
}

// ---- the bag fee -------------------------------------------------------------------

TfrSetBagTax::TfrSetBagTax(Database& db, QWidget* parent)
    : TfrFeeSetupBase(db, QStringLiteral("Εισαγωγή Περιβαλλοντικού Τέλους"),
                      {QStringLiteral("Αν δεν υπάρχει καταχωρημένο το είδος ή η αντίστοιχη "),
                       QStringLiteral("επιβάρυνση για το ΠΕΡΙΒΑΛΛΟΝΤΙΚΟ ΤΕΛΟΣ "),
                       QStringLiteral("πιέστε το αντίστοιχο κουμπί ώστε να "),
                       QStringLiteral("εισαχθούν το είδος ή η επιβάρυνση."), QStringLiteral(" "),
                       QStringLiteral("Το είδος θα έχει τιμή 0."), QString(),
                       QStringLiteral("ΠΡΟΣΟΧΗ!!! Η ΕΡΓΑΣΙΑ ΠΡΕΠΕΙ ΝΑ ΕΚΤΕΛΕΣΤΕΙ ΜΟΝΟ"), QStringLiteral("ΜΙΑ ΦΟΡΑ.")},
                      parent)
{
    setObjectName(QStringLiteral("frSetBagTax"));
    m_charge = addStep("btnImportExpn", QStringLiteral("1."), QStringLiteral("Εισαγωγή Επιβάρυνσης"),
                       [this] { btnImportExpnClick(); });
    m_item = addStep("btnImportMtrl", QStringLiteral("2."), QStringLiteral("Εισαγωγή Είδους"),
                     [this] { btnImportMtrlClick(); });
    // Called here and not in the base constructor: there the method is still pure virtual, and it
    // needs m_charge and m_item, which addStep has only just answered.
    showMissingRows();
}

void TfrSetBagTax::showMissingRows()
{
    m_charge->setVisible(!m_fees.BagChargeExists());
    // isVisibleTo(this) tells whether the button would show if the window did. The constructor
    // gets here while the window is still hidden, when isVisible would be false and would leave a
    // needed button disabled.
    m_charge->setEnabled(m_charge->isVisibleTo(this));
    m_item->setVisible(!m_fees.BagItemExists());
    m_item->setEnabled(m_item->isVisibleTo(this));
}

// If adding the row throws, neither the button goes nor the message appears, so a success message
// always follows a completed call.
void TfrSetBagTax::btnImportExpnClick()
{
    m_fees.AddBagCharge();
    done(m_charge);
    UserPrompt::current().inform(TFeeSetup::ChargeAdded);
}

void TfrSetBagTax::btnImportMtrlClick()
{
    m_fees.AddBagItem();
    done(m_item);
    UserPrompt::current().inform(TFeeSetup::ItemAdded);
}

// ---- the climate-resilience fee ----------------------------------------------------

TfrSetAcmdnTax::TfrSetAcmdnTax(Database& db, QWidget* parent)
    : TfrFeeSetupBase(db, QStringLiteral("Εισαγωγή Φόρου Διαμονής"),
                      {QStringLiteral("Αν δεν υπάρχει καταχωρημένο το είδος ή η αντίστοιχη "),
                       QStringLiteral("επιβάρυνση για το ΦΟΡΟ ΔΙΑΜΟΝΗΣ πιέστε το αντίστοιχο "),
                       QStringLiteral("κουμπί ώστε να εισαχθούν το είδος ή η επιβάρυνση."), QStringLiteral(" "),
                       QStringLiteral("Το είδος θα έχει τιμή 0."), QString(),
                       QStringLiteral("ΜΕΤΑ ΤΗΝ ΕΙΣΑΓΩΓΗ ΠΡΕΠΕΙ ΝΑ ΕΙΣΑΓΕΤΕ "),
                       QStringLiteral("ΤΗΝ ΤΙΜΗ ΤΟΥ ΕΞΟΔΟΥ ΣΤΟ ΕΙΔΟΣ."), QString(),
                       QStringLiteral("ΠΡΟΣΟΧΗ!!! Η ΕΡΓΑΣΙΑ ΠΡΕΠΕΙ ΝΑ ΕΚΤΕΛΕΣΤΕΙ ΜΟΝΟ"), QStringLiteral("ΜΙΑ ΦΟΡΑ.")},
                      parent),
      m_category(new QComboBox(this))
{
    setObjectName(QStringLiteral("frSetAcmdnTax"));
    m_category->setObjectName(QStringLiteral("cbMyData_ExpCatId"));
    // The id travels as the item's data, where category() reads it back; the position in the box
    // has no meaning of its own.
    for (const TFeeSetup::Category& c : TFeeSetup::ClimateCategories())
        m_category->addItem(c.text, c.id);
    // Adding the first item to an empty box selects it. Going back to -1 makes the user choose,
    // and category() answers nothing until then.
    m_category->setCurrentIndex(-1);
    // The opened list may be wider than the box itself: 530 pixels against the window's initial
    // 460, which leaves room for long category texts.
    m_category->view()->setMinimumWidth(530);
    auto* label = new QLabel(QStringLiteral("Επιλογή Κατηγορίας Φόρου:"), this);
    label->setBuddy(m_category);
    // Label and box enter the steps' layout before any addStep call, so the choice stands above
    // the buttons that depend on it.
    stepsLayout()->addWidget(label);
    stepsLayout()->addWidget(m_category);
    m_charge = addStep("btnImportExpn", QStringLiteral("1."), QStringLiteral("Εισαγωγή Επιβάρυνσης"),
                       [this] { btnImportExpnClick(); });
    m_item = addStep("btnImportMtrl", QStringLiteral("2."), QStringLiteral("Εισαγωγή Είδους"),
                     [this] { btnImportMtrlClick(); });
    showMissingRows();
}

// The index is tested first because the data of no selection converts to 0, which a caller could
// not tell from a chosen id.
std::optional<int> TfrSetAcmdnTax::category() const
{
    return m_category->currentIndex() < 0 ? std::nullopt : std::optional<int>(m_category->currentData().toInt());
}

void TfrSetAcmdnTax::showMissingRows()
{
    m_charge->setVisible(!m_fees.ClimateChargeExists());
    m_charge->setEnabled(m_charge->isVisibleTo(this));
    m_item->setVisible(!m_fees.ClimateItemExists());
    m_item->setEnabled(m_item->isVisibleTo(this));
}

// A false answer ends the step with nothing changed here: the button stays, no message appears and
// m_added is not set, so closing brings no reminder on its account.
void TfrSetAcmdnTax::btnImportExpnClick()
{
    if (!m_fees.AddClimateCharge(category()))
        return;
    m_added = true;
    done(m_charge);
    UserPrompt::current().inform(TFeeSetup::ChargeAdded);
}

void TfrSetAcmdnTax::btnImportMtrlClick()
{
    if (!m_fees.AddClimateItem(category()))
        return;
    m_added = true;
    done(m_item);
    UserPrompt::current().inform(TFeeSetup::ItemAdded);
}

// The reminder to enter the item's value appears if either step added a row in this window. The
// flag is reset before the prompt, so a further close does not repeat it. Clearing the box also
// drops the choice, after which category() answers nothing.
void TfrSetAcmdnTax::closeEvent(QCloseEvent* event)
{
    m_category->clear();
    if (m_added) {
        m_added = false;
        UserPrompt::current().inform(TFeeSetup::EnterItemValue);
    }
    TfrFeeSetupBase::closeEvent(event);
}

// ---- the credit VAT ----------------------------------------------------------------

TfrSetCreditVatItems::TfrSetCreditVatItems(Database& db, QWidget* parent)
    : TfrFeeSetupBase(db, QStringLiteral("Εισαγωγή Ειδών Πιστωτικού ΦΠΑ"),
                      {QStringLiteral("Αν δεν υπάρχει καταχωρημένο το είδος για το "),
                       QStringLiteral("ΠΙΣΤΩΤΙΚΟ ΦΠΑ πιέστε το κουμπί ώστε να εισαχθεί το "), QStringLiteral("είδος."),
                       QStringLiteral(" "), QString(), QStringLiteral("ΠΡΟΣΟΧΗ!!! Η ΕΡΓΑΣΙΑ ΠΡΕΠΕΙ ΝΑ ΕΚΤΕΛΕΣΤΕΙ ΜΟΝΟ"),
                       QStringLiteral("ΜΙΑ ΦΟΡΑ.")},
                      parent)
{
    setObjectName(QStringLiteral("frSetCreditVatItems"));
    // The only step has no number, so its label is empty.
    m_items = addStep("btnImportMtrl", QString(), QStringLiteral("Εισαγωγή Είδους"),
                      [this] { btnImportMtrlClick(); });
    showMissingRows();
}

void TfrSetCreditVatItems::showMissingRows()
{
    m_items->setVisible(!m_fees.CreditVatItemsExist());
    m_items->setEnabled(m_items->isVisibleTo(this));
}

void TfrSetCreditVatItems::btnImportMtrlClick()
{
    // As with the climate steps, false leaves the button in place and shows no success message.
    if (!m_fees.AddCreditVatItems())
        return;
    done(m_items);
    UserPrompt::current().inform(TFeeSetup::CreditVatAdded);
}

} // namespace qv
