/*
 * Looks up a firm by its VAT number in a registry and lets the user confirm copying what was
 * found. lookup() has TAfmGsis1DM prepare the credentials, makes the call through Async::Wait and
 * fills the read-only fields. m_found holds an entry only after a successful lookup, and update()
 * goes by it alone. The dialog copies nothing itself: its answer is whether it closes accepted or
 * rejected.
 */
#include "masterdata/ui/TfrAfmGsis1.h"

#include "shell/core/Async.h"
#include "shell/core/Errors.h"
#include "shell/core/StandardQuestions.h"
#include "shell/core/UserPrompt.h"
#include "shell/security/SecretBox.h"
#include "shell/ui/FormKeys.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qv {

TfrAfmGsis1::TfrAfmGsis1(Database& db, QWidget* parent) : TfrBaseSearchForm(parent), m_data(db)
{
    setObjectName(QStringLiteral("frAfmGsis1"));
    setWindowTitle(QStringLiteral("Μητρώο μη φυσικών προσώπων"));
    auto* layout = new QVBoxLayout(this);

    auto* ask = new QHBoxLayout();
    auto* afmLabel = new QLabel(QStringLiteral("Α.Φ.Μ.:"), this);
    m_afm = new QLineEdit(this);
    m_afm->setObjectName(QStringLiteral("eAfm"));
    m_afm->setMaxLength(30);
    afmLabel->setBuddy(m_afm);
    m_check = new QPushButton(QStringLiteral("Έλεγχος ΑΦΜ"), this);
    m_check->setObjectName(QStringLiteral("bGetGsis"));
    // Buttons in a dialog are auto-default, so Enter in a field would press one of them. It is
    // turned off for all three buttons, and eventFilter() decides what Enter does in the number
    // field.
    m_check->setAutoDefault(false);
    ask->addWidget(afmLabel);
    ask->addWidget(m_afm, 1);
    ask->addWidget(m_check);
    layout->addLayout(ask);

    auto* form = new QFormLayout();
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Makes one read-only field. Its object name must be the one showEntry() looks for, and its
    // place in m_results is what gets it emptied by clearResult().
    auto result = [&](const char* name, const char* label) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setReadOnly(true);
        // Leaves the field out of the Tab order, yet a click still lets its text be selected and
        // copied.
        edit->setFocusPolicy(Qt::ClickFocus);
        m_results << edit;
        form->addRow(QString::fromUtf8(label), edit);
        return edit;
    };
    m_active = new QCheckBox(this);
    m_active->setObjectName(QStringLiteral("cbActive"));
    m_active->setEnabled(false);
    auto* activeRow = new QHBoxLayout();
    activeRow->addWidget(m_active);
    auto* activeDesc = new QLineEdit(this);
    activeDesc->setObjectName(QStringLiteral("eActiveDesc"));
    activeDesc->setReadOnly(true);
    activeDesc->setFocusPolicy(Qt::ClickFocus);
    // Made by hand because it shares its row with the check box, so it has to be added to the
    // fields to clear here.
    m_results << activeDesc;
    activeRow->addWidget(activeDesc, 1);
    form->addRow(QStringLiteral("Απενεργοποιημένο:"), activeRow);
    result("eTitle", "Τίτλος:");
    result("eName", "Επωνυμία:");
    result("eDoyKod", "Δ.Ο.Υ.:");
    result("eDoyName", "Περιγραφή Δ.Ο.Υ.:");
    result("eStartDate", "Έναρξη:");
    result("eStopDate", "Διακοπή:");
    result("eStreetName", "Οδός / Αριθμός:");
    result("eZip", "Τ.Κ.:");
    result("eCity", "Πόλη:");
    m_natural = new QCheckBox(this);
    m_natural->setObjectName(QStringLiteral("cbINiFlagDescr"));
    m_natural->setEnabled(false);
    form->addRow(QStringLiteral("Φυσικό πρόσωπο:"), m_natural);
    result("efirmFlagDescr", "Ένδειξη:");
    result("eLegalStatusDescr", "Νομική μορφή:");
    layout->addLayout(form);

    layout->addWidget(new QLabel(QStringLiteral("Δραστηριότητα:"), this));
    // The four columns stand in the order of the texts array in showEntry(); change both together.
    m_acts = new QTableWidget(0, 4, this);
    m_acts->setObjectName(QStringLiteral("wwActsGrid"));
    m_acts->setHorizontalHeaderLabels({QStringLiteral("Τύπος"), QStringLiteral("Περιγρ. Τύπου"), QStringLiteral("Κωδικός Δραστ."),
                                       QStringLiteral("Δραστηριότητα")});
    m_acts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_acts->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_acts->verticalHeader()->setVisible(false);
    m_acts->horizontalHeader()->setStretchLastSection(true);
    // Only the first column sorts.
    connect(m_acts->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        // Sorting on request, not setSortingEnabled(), keeps rows from moving while showEntry()
        // fills them. Each click sorts upwards and as text, so "10" comes before "2".
        if (section == 0)
            m_acts->sortItems(0);
    });
    layout->addWidget(m_acts, 1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_update = new QPushButton(QStringLiteral("Ενημέρωση"), this);
    m_update->setObjectName(QStringLiteral("bUpdCust"));
    m_cancel = new QPushButton(QStringLiteral("Ακύρωση"), this);
    m_cancel->setObjectName(QStringLiteral("bCancelCmd"));
    for (QPushButton* b : {m_update, m_cancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    connect(m_check, &QPushButton::clicked, this, &TfrAfmGsis1::lookup);
    connect(m_update, &QPushButton::clicked, this, &TfrAfmGsis1::update);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_afm->installEventFilter(this);
    m_afm->setFocus();
    resize(560, 600);
}

// Only fills in the number; the lookup still waits for Enter or the button. The field cuts a text
// longer than 30 characters.
void TfrAfmGsis1::setCustAfm(const QString& afm) { m_afm->setText(afm); }

QString TfrAfmGsis1::afm() const { return m_afm->text(); }

bool TfrAfmGsis1::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the VAT number runs the lookup.
    if (watched == m_afm && event->type() == QEvent::KeyPress && IsPlainEnter(static_cast<QKeyEvent*>(event))) {
        // The focus leaves the field first, because lookup() may send it back for an empty or
        // invalid number. After any other refusal it stays on the button.
        m_check->setFocus();
        lookup();
        return true;
    }
    return TfrBaseSearchForm::eventFilter(watched, event);
}

void TfrAfmGsis1::clearResult()
{
    // The entry goes together with the fields, so update() cannot offer a firm that is no longer
    // shown.
    m_found.reset();
    for (QLineEdit* e : m_results)
        e->clear();
    m_active->setChecked(false);
    m_natural->setChecked(false);
    m_acts->setRowCount(0);
}

void TfrAfmGsis1::lookup()
{
    const QString afm = m_afm->text();
    TGsisCredentials credentials;
    try {
        // Done before anything is cleared: when it refuses, the result of the last lookup stays on
        // show and can still be used.
        credentials = m_data.prepare(afm);
    } catch (const std::exception& e) {
        // Only an empty or invalid number is for the user to correct in the field; other errors
        // leave the focus where it is.
        if (afm.isEmpty() || errorText(e) == StandardQuestions::InvalidAfm)
            m_afm->setFocus();
        UserPrompt::current().error(errorText(e));
        return;
    }
    clearResult();
    // The call gets the client and the credentials by reference and the number as a copy. The
    // references hold because Wait hands back the outcome, so these locals outlive the call.
    const TGsisRegistryClient& client = m_client;
    const TGsisLookupOutcome outcome = Async::Wait<TGsisLookupOutcome>(
        WaitText, [&client, &credentials, afm] { return TAfmGsis1DM::call(client, credentials, afm); });
    // The password serves this one call, so it is wiped before the outcome is looked at.
    WipeSecret(credentials.Password);
    if (outcome.kind == TGsisLookupOutcome::Kind::Found) {
        showEntry(outcome.info);
        m_found = outcome.info;
    } else {
        UserPrompt::current().error(outcome.message);
    }
    // The focus goes here after a failed call too; with nothing found, the button simply closes
    // the dialog.
    m_update->setFocus();
}

void TfrAfmGsis1::showEntry(const TGsisCompanyInfo& info)
{
    // Finds the field by the object name the constructor gave it, so a name changed in one place
    // must be changed in the other.
    auto set = [this](const char* name, const QString& text) { findChild<QLineEdit*>(QLatin1String(name))->setText(text); };
    set("eTitle", info.Title);
    set("eName", info.Name);
    set("eDoyKod", info.DoyCode);
    set("eDoyName", info.DoyName);
    // In spite of the member's name, a tick means deactivated, as the label beside the box says.
    m_active->setChecked(info.Deactivated);
    set("eActiveDesc", info.ActiveDesc);
    m_natural->setChecked(info.NaturalPerson);
    set("eLegalStatusDescr", info.LegalStatus);
    set("efirmFlagDescr", info.FirmFlag);
    // Day first with leading zeros: 5 March 2020 shows as 05/03/2020. A missing date leaves its
    // field empty.
    const QString format = QStringLiteral("dd/MM/yyyy");
    set("eStartDate", info.RegistDate.isValid() ? info.RegistDate.toString(format) : QString());
    set("eStopDate", info.StopDate.isValid() ? info.StopDate.toString(format) : QString());
    set("eStreetName", info.Street);
    set("eZip", info.Zip);
    set("eCity", info.City);
    // The rows must exist before setItem() can place anything in them. The table then owns the
    // items.
    m_acts->setRowCount(int(info.Activities.size()));
    for (int i = 0; i < info.Activities.size(); ++i) {
        const TGsisActivity& a = info.Activities[i];
        const QString texts[] = {a.Kind, a.KindDescr, a.Code, a.Descr};
        for (int c = 0; c < 4; ++c)
            m_acts->setItem(i, c, new QTableWidgetItem(texts[c]));
    }
    if (!info.Activities.isEmpty())
        m_acts->setCurrentCell(0, 0);
}

void TfrAfmGsis1::update()
{
    // Without an entry the button works like cancel.
    if (!m_found) {
        reject();
        return;
    }
    const QString refusal = TAfmGsis1DM::copyRefusal(*m_found);
    // A refusal leaves the dialog open, so another number can be tried.
    if (!refusal.isEmpty()) {
        UserPrompt::current().error(refusal);
        return;
    }
    // Answering no also closes the dialog, as rejected, and does not lead back to the result.
    if (UserPrompt::current().confirm(TAfmGsis1DM::AskCopy))
        accept();
    else
        reject();
}

} // namespace qv
