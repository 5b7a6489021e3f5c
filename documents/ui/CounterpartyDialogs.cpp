/*
 * Finds the counterparty an editor asks for, or adds one that is missing. TfrSearchInvCust gathers
 * search texts in m_search, reloads its list after each one and answers run() from the row the
 * grid stands on. AddMissingCustomer is the other way in: it shows TfrAddCust, which opens the
 * customer window and passes it the shared last-added record. What was saved comes back through
 * that record, not through a dialog result, and the record is cleared before the function is left.
 */
#include "documents/ui/CounterpartyDialogs.h"

#include "documents/ui/EditorWidgets.h"
#include "masterdata/ui/CustomerWindows.h"
#include "masterdata/ui/MasterListModel.h"
#include "masterdata/ui/ModalDialogs.h"
#include "shell/app/TDmMain.h"
#include "shell/core/LastAddedCustomer.h"
#include "shell/db/Database.h"
#include "shell/ui/GridModel.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// The editors' counterparty: the search by VAT number, name or code, and the
// dialog that adds one the search did not find.

namespace qv {

using editorui::AddButton;
using editorui::AddButtonRow;

// ---------------------------------------------------------------------------
// TfrSearchInvCust

TfrSearchInvCust::TfrSearchInvCust(Database& db, QWidget* parent)
    : TfrBaseSearchForm(parent), m_db(db), m_list(std::make_unique<MasterList>(db, InvCustSearchSpec()))
{
    // The list is not opened here; search() opens it. Set at least one search text before calling
    // run().
    const editorui::TSearchList list =
        editorui::AddSearchList(this, QStringLiteral("Αναζήτηση συναλλασσόμενου"), {760, 380}, *m_list);
    m_model = list.model;
    m_grid = list.grid;
    QHBoxLayout* buttons = list.buttons;
    QPushButton* choose = AddButton(buttons, this, QStringLiteral("Επιλογή"));
    choose->setDefault(true);
    QPushButton* cancel = AddButton(buttons, this, QStringLiteral("Άκυρο"));
    connect(choose, &QPushButton::clicked, this, [this] { done(Chosen); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(Aborted); });
    connect(m_grid, &QTableView::doubleClicked, this, [this] { done(Chosen); });
}

// The grid is a child widget, so it is destroyed after the members, and m_list is one of them. Its
// model must be let go here, while the list behind it still exists.
TfrSearchInvCust::~TfrSearchInvCust() { ReleaseGridModel(m_grid); }

// Each setter replaces one field of m_search and leaves the others, so a VAT number followed by a
// name searches with both.
void TfrSearchInvCust::setSrchCustVat(const QString& text)
{
    m_search.vatNum = text;
    search();
}

void TfrSearchInvCust::setSrchCustName(const QString& text)
{
    m_search.name = text;
    search();
}

void TfrSearchInvCust::setSrchCustCode(const QString& text)
{
    m_search.code = text;
    search();
}

void TfrSearchInvCust::search()
{
    // Closing, filtering and reopening happen inside the model's reset, so the grid is not left
    // reading rows of a closed list.
    m_model->reset([&] {
        m_list->close();
        m_list->setFilter(InvCustSearchFilter(m_db, m_search));
        m_list->open();
    });
    // A current row is needed from the start: the default button closes with Chosen at once, and
    // chosen() reads the current row.
    if (m_list->rowCount() > 0)
        SelectListRow(m_grid, *m_model, *m_list, 0);
}

int TfrSearchInvCust::rowCount() const { return m_list->rowCount(); }

int TfrSearchInvCust::run()
{
    if (m_list->rowCount() == 0)
        return NotFound;
    const int result = RunModal(*this);
    // Chosen and QDialog::Accepted are both 1. Escape or the window's close button gives
    // QDialog::Rejected, 0, which falls through to Aborted.
    if (result == Chosen || result == QDialog::Accepted)
        return Chosen;
    return result == NotFound ? NotFound : Aborted;
}

QVariant TfrSearchInvCust::chosen(const QString& field) const
{
    // Without a valid current row this is an empty QVariant, so the id reads as 0, the VAT number
    // as empty and the name as " ()".
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid() || current.row() >= m_list->rowCount())
        return {};
    return m_list->value(current.row(), field);
}

int TfrSearchInvCust::xSrchCustId() const { return chosen(QStringLiteral("CustId")).toInt(); }

QString TfrSearchInvCust::xSrchCustVat() const { return chosen(QStringLiteral("VatNum")).toString(); }

// TfrSearchDaToInv::btnSearchCustClick recognises a chosen customer by the bracket in this text;
// keep the two in step.
QString TfrSearchInvCust::xSrchCreditCustName() const
{
    return chosen(QStringLiteral("CustName")).toString() + QStringLiteral(" (")
           + chosen(QStringLiteral("Address")).toString() + QLatin1Char(')');
}

// ---------------------------------------------------------------------------
// TfrAddCust

TfrAddCust::TfrAddCust(Database& db, TCustomerSettings settings, TLastAddedCustomer& handOff, QWidget* parent)
    : QDialog(parent), m_db(db), m_settings(std::move(settings)), m_handOff(handOff)
{
    setWindowTitle(QStringLiteral("Προσθήκη νέου πελάτη"));
    auto* layout = new QVBoxLayout(this);
    m_message = new QLabel(this);
    layout->addWidget(m_message);
    QHBoxLayout* buttons = AddButtonRow(layout);
    QPushButton* gsis = AddButton(buttons, this, QStringLiteral("Ενημέρωση μέσω internet"));
    gsis->setToolTip(QStringLiteral("Καταχώρηση νέου πελάτη μέσω internet (Γ.Γ.Π.Σ.)"));
    QPushButton* add = AddButton(buttons, this, QStringLiteral("Καταχώρηση νέου πελάτη"));
    connect(gsis, &QPushButton::clicked, this, &TfrAddCust::aAddGsisCust);
    connect(add, &QPushButton::clicked, this, &TfrAddCust::aAddCust);
}

void TfrAddCust::setMessage(const QString& text) { m_message->setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))); }

void TfrAddCust::aAddGsisCust() { openCustomer(true); }

void TfrAddCust::aAddCust() { openCustomer(false); }

void TfrAddCust::openCustomer(bool gsis)
{
    // Tells AddMissingCustomer that one of the two buttons was used. It does not mean that a
    // customer was saved.
    m_handOff.Pending = true;
    {
        TfrCustNew window(m_db, m_settings, -1, gsis, m_afm, &m_handOff, this);
        RunModal(window);
    }
    // The prompt closes even if the customer window was left without saving, so the caller has to
    // look into the record.
    accept();
}

// ---------------------------------------------------------------------------
// The editors' commands

std::optional<std::pair<QString, int>> AddMissingCustomer(QWidget* parent, Database& db, TDmMain& dm, const QString& afm)
{
    TLastAddedCustomer& added = LastAddedCustomer();
    // Clears the shared record on every way out, exceptions included, so the next call starts
    // without an old customer. The returned pair is built before this destructor runs.
    struct Reset {
        TLastAddedCustomer& record;
        ~Reset() { record.clear(); }
    } reset{added};
    TfrAddCust prompt(db, TCustomerSettings::from(dm), added, parent);
    prompt.setMessage(TfrAddCust::NotFoundText);
    if (!afm.isEmpty())
        prompt.setCustAfm(afm);
    RunModal(prompt);
    // Pending is unset when the prompt was closed without a button; an empty VAT number means that
    // no customer was handed back.
    if (!added.Pending || added.VatNum.isEmpty())
        return std::nullopt;
    return std::make_pair(added.VatNum, added.CustId);
}

} // namespace qv
