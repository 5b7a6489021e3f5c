/*
 * Lets the user enter a document's charges and withholdings through three dialogs. Two of them
 * just collect values: a charge with its VAT position and net amount, or a description with a
 * percentage. Both report removal through a result code of their own, so a caller has to tell it
 * from accepting and cancelling. The third passes each addition, amount change and deletion
 * straight to the document's calculator and then rereads its rows, so closing it undoes nothing.
 * The command at the end fills the first dialog from the document's header, runs it, writes the
 * outcome back and lastly calls for the totals.
 */
#include "documents/ui/ChargeDialogs.h"

#include "documents/TDocumentCalculator.h"
#include "documents/ui/EditorWidgets.h"
#include "masterdata/Lookups.h"
#include "masterdata/ui/ModalDialogs.h"
#include "shell/core/Async.h"
#include "shell/core/Errors.h"
#include "shell/core/GreekFigures.h"
#include "shell/core/Rounding.h"
#include "shell/core/UserPrompt.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"
#include "shell/ui/LongTexts.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// A document's charges: "Έξοδα τιμολογίου", "Κρατήσεις τιμολογίου",
// "Επιβαρύνσεις Παραστατικού".

namespace qv {

using editorui::AddButton;
using editorui::AddButtonRow;

// ---------------------------------------------------------------------------
// TfrExpences

TfrExpences::TfrExpences(Database& db, QList<double> rates, QWidget* parent)
    : TfrBaseSearchForm(parent), m_rates(std::move(rates))
{
    setWindowTitle(QStringLiteral("Έξοδα τιμολογίου"));
    resize(360, 180);
    auto* layout = new QVBoxLayout(this);
    // The inputs share one panel so that setReadOnly can disable them together while the cancel
    // button stays usable.
    m_panel = new QWidget(this);
    auto* form = new QFormLayout(m_panel);
    m_name = new QLineEdit(QStringLiteral("Μεταφορικά"), m_panel);
    // This amount and the one without VAT are alternatives: btnOkClick refuses the entry when both
    // are filled or both are empty.
    m_withVat = new QLineEdit(m_panel);
    m_vat = new QComboBox(m_panel);
    m_withoutVat = new QLineEdit(m_panel);
    form->addRow(QStringLiteral("Έξοδο:"), m_name);
    form->addRow(QStringLiteral("Αξία με ΦΠΑ:"), m_withVat);
    form->addRow(QStringLiteral("Φ.Π.Α.:"), m_vat);
    form->addRow(QStringLiteral("Αξία χωρίς ΦΠΑ:"), m_withoutVat);
    layout->addWidget(m_panel);
    // Only the positions the caller has a rate for are offered.
    for (const DbRow& r : AllRows(db.exec(
             QStringLiteral("SELECT VatID, VatName FROM VAT WHERE EndDate IS NULL AND VatID < ? ORDER BY VatID"),
             {int(m_rates.size())})))
        m_vat->addItem(r.text("VatName"), r.integer("VatID"));
    // If position 3 is not among those offered, findData gives -1; nothing is then selected, and
    // btnOkClick asks for a choice.
    m_vat->setCurrentIndex(m_vat->findData(3));
    QHBoxLayout* buttons = AddButtonRow(layout);
    m_ok = AddButton(buttons, this, QStringLiteral("Καταχώρηση"));
    m_ok->setToolTip(QStringLiteral("Καταχώρηση εξόδων στο παραστατικό"));
    m_ok->setDefault(true);
    QPushButton* cancel = AddButton(buttons, this, QStringLiteral("Άκυρο"));
    m_remove = AddButton(buttons, this, QStringLiteral("Διαγραφή"));
    // Wrong input is signalled by exceptions, and Qt does not support letting them escape from a
    // slot. Since accept() was not reached, the dialog stays open with the typed values.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        try {
            btnOkClick();
        } catch (...) {
            ReportUnhandledException(std::current_exception());
        }
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Ends without going through btnOkClick, so a charge can be removed whatever the fields hold.
    connect(m_remove, &QPushButton::clicked, this, [this] { done(Removed); });
    m_name->setFocus();
}

// Only the amount without VAT is filled in. The other stays empty, so confirming an unchanged
// charge passes the check for a single amount. A charge with no name or a zero value leaves the
// default texts in place.
void TfrExpences::setExpences(const TExpRec& charge)
{
    m_charge = charge;
    if (!charge.ExpName.isEmpty() && charge.ExpValue != 0) {
        m_name->setText(charge.ExpName);
        // Written in the default locale because btnOkClick parses it with the same one.
        m_withoutVat->setText(QLocale().toString(charge.ExpValue, 'f', 2));
        m_vat->setCurrentIndex(m_vat->findData(charge.ExpVatCat));
    }
}

void TfrExpences::setReadOnly(bool on)
{
    m_panel->setEnabled(!on);
    m_ok->setEnabled(!on);
    m_remove->setEnabled(!on);
}

// Nothing is stored until every check has passed, so a refused entry leaves the earlier charge in
// m_charge intact.
void TfrExpences::btnOkClick()
{
    const QString withVat = m_withVat->text().trimmed();
    const QString withoutVat = m_withoutVat->text().trimmed();
    if (!withVat.isEmpty() && !withoutVat.isEmpty())
        throw Error(BothAmounts);
    if (withVat.isEmpty() && withoutVat.isEmpty())
        throw Error(NoAmount);
    if (m_vat->currentIndex() < 0) {
        m_vat->setFocus();
        throw Error(NoVat);
    }
    const int position = m_vat->currentData().toInt();
    const QString typed = withVat.isEmpty() ? withoutVat : withVat;
    bool ok = false;
    const double amount = QLocale().toDouble(typed, &ok);
    if (!ok)
        throw Error(NotANumber.arg(typed));
    // The VAT position doubles as the index into the rates, so the list given to the constructor
    // has to be ordered by VatID from 0.
    const double rate = m_rates.value(position);
    // An amount with VAT is brought back to net and rounded to the cent: 50 at 13% is 50 / 1.13 =
    // 44.2478, stored as 44.25. An amount typed without VAT is kept as entered.
    const double net = withVat.isEmpty() ? amount : RoundValue(amount / (1 + rate / 100.0), -2);
    if (net < 0)
        throw Error(Negative);
    m_charge.ExpName = m_name->text();
    m_charge.ExpVatCat = position;
    m_charge.ExpValue = net;
    m_rate = rate;
    accept();
}

// ---------------------------------------------------------------------------
// TfrTaxes

TfrTaxes::TfrTaxes(QWidget* parent) : TfrBaseSearchForm(parent)
{
    setWindowTitle(QStringLiteral("Κρατήσεις τιμολογίου"));
    resize(340, 130);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_desc = new QLineEdit(QStringLiteral("Παρακράτηση φόρου"), this);
    m_percent = new QLineEdit(QStringLiteral("20"), this);
    m_percent->setAlignment(Qt::AlignRight);
    form->addRow(QStringLiteral("Περιγραφή:"), m_desc);
    form->addRow(QStringLiteral("Ποσοστό:"), m_percent);
    layout->addLayout(form);
    QHBoxLayout* buttons = AddButtonRow(layout);
    QPushButton* ok = AddButton(buttons, this, QStringLiteral("Καταχώρηση"));
    ok->setToolTip(QStringLiteral("Καταχώρηση κράτησης στο παραστατικό"));
    ok->setDefault(true);
    QPushButton* cancel = AddButton(buttons, this, QStringLiteral("Άκυρο"));
    cancel->setToolTip(QStringLiteral("Ακύρωση"));
    QPushButton* remove = AddButton(buttons, this, QStringLiteral("Διαγραφή"));
    remove->setToolTip(QStringLiteral("Διαγραφή"));
    // Accepts without looking at the percentage; text that is no number comes to light when
    // xTaxAmnt() is called.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(remove, &QPushButton::clicked, this, [this] { done(Removed); });
    m_desc->setFocus();
}

QString TfrTaxes::xTaxDesc() const { return m_desc->text(); }

void TfrTaxes::setXTaxDesc(const QString& text) { m_desc->setText(text); }

// Parses the field anew on each call and throws when it holds no number, so a caller has to be
// ready for the exception even after the dialog was accepted.
double TfrTaxes::xTaxAmnt() const
{
    bool ok = false;
    const double percent = QLocale().toDouble(m_percent->text().trimmed(), &ok);
    if (!ok)
        throw Error(TfrExpences::NotANumber.arg(m_percent->text().trimmed()));
    return percent;
}

// The general format with 15 digits keeps the text short: 20 shows as 20 without padded decimals,
// and 0.1 shows no binary remainder.
void TfrTaxes::setXTaxAmnt(double percent) { m_percent->setText(QLocale().toString(percent, 'g', 15)); }

// ---------------------------------------------------------------------------
// TfrExpAnal

// The charge rows of the document: the charge's name, its amount (typed for
// a charge given on the document), its VAT and its kind.
class TfrExpAnal::Model : public QAbstractTableModel {
public:
    // Keeps no rows of its own: each call reads the calculator's list, which therefore has to
    // outlive the model. After any change to that list reload() must be called, or the view goes
    // on with an old row count.
    Model(TDocumentCalculator& doc, QObject* parent) : QAbstractTableModel(parent), m_doc(doc) {}

    // A table's cells have no children, so a valid parent has to give 0 here and in columnCount.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_doc.charges().size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 4; }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        static const QStringList titles = {QStringLiteral("Περιγραφή"), QStringLiteral("Αξία"), QStringLiteral("Αξία ΦΠΑ"),
                                           QStringLiteral("Τύπος Επιβάρυνσης")};
        return o == Qt::Horizontal && role == Qt::DisplayRole ? titles.value(section) : QVariant();
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        const TInvCharge& row = m_doc.charges()[index.row()];
        switch (index.column()) {
        case 0: return row.ExpName;
        // The editor receives the plain number, for which Qt's standard delegate opens a numeric
        // field, while the display gets formatted text.
        case 1: return role == Qt::EditRole ? QVariant(row.ExpVal) : QVariant(GreekFigure(row.ExpVal));
        case 2: return GreekFigure(row.ExpVatVal);
        case 3: return TfrExpAnal::TypeText(row.ExpType);
        default: return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // The amount is the one column that can be typed; the other columns follow from the charge
        // and the calculator.
        if (!readOnly && index.column() == 1)
            f |= Qt::ItemIsEditable;
        return f;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::EditRole || index.column() != 1)
            return false;
        bool ok = false;
        // A numeric editor hands over a double, which is taken directly; anything else is read as
        // text in the default locale.
        const double amount = value.typeId() == QMetaType::Double ? value.toDouble(&ok)
                                                                  : QLocale().toDouble(value.toString(), &ok);
        if (!ok)
            return false;
        try {
            // The charge keeps its ExpID and just the amount changes. An exception is reported
            // here, since it must not pass through Qt's delegate code.
            m_doc.editCharge(index.row(), m_doc.charges()[index.row()].ExpID, amount);
        } catch (...) {
            ReportUnhandledException(std::current_exception());
        }
        // Runs after a failure too, so the grid shows what the calculator really holds and not
        // what was typed.
        reload();
        return true;
    }
    // Resets the whole model instead of naming changed cells, since one change may touch several
    // rows. The view loses its current cell by this, so addCharge selects one only afterwards.
    void reload()
    {
        beginResetModel();
        endResetModel();
    }
    bool readOnly = false;

private:
    TDocumentCalculator& m_doc;
};

// The type number is the position in the list, so the order must not change: 2 gives "Φόρος". A
// number outside 0 to 6 gives empty text.
QString TfrExpAnal::TypeText(int expType)
{
    static const QStringList texts = {QStringLiteral("Κράτηση"),    QStringLiteral("Κράτηση Ελευθέριων Επαγγελμάτων"),
                                      QStringLiteral("Φόρος"),      QStringLiteral("Χαρτόσημο"),
                                      QStringLiteral("Τέλος"),      QStringLiteral("Τέλος Πλαστικής Σακούλας"),
                                      QStringLiteral("Λοιπές Παρακρατήσεις")};
    return texts.value(expType);
}

TfrExpAnal::TfrExpAnal(Database& db, TDocumentCalculator& doc, QWidget* parent) : QDialog(parent), m_doc(doc)
{
    setWindowTitle(QStringLiteral("Επιβαρύνσεις Παραστατικού"));
    resize(640, 300);
    auto* layout = new QVBoxLayout(this);
    auto* add = new QHBoxLayout;
    m_newCharge = new QComboBox(this);
    for (const DbRow& r : AllRows(db.exec(QStringLiteral(
             "SELECT ExpID, ExpName FROM EXPENSES WHERE ExpIsActive = 1 AND ExpType <> 9999 ORDER BY ExpName"))))
        m_newCharge->addItem(r.text("ExpName"), r.integer("ExpID"));
    // No entry is selected at the start, so the placeholder shows and the first charge is not
    // taken for a choice.
    m_newCharge->setCurrentIndex(-1);
    m_newCharge->setPlaceholderText(QStringLiteral("Επιβάρυνση"));
    add->addWidget(new QLabel(QStringLiteral("Επιβάρυνση:"), this));
    add->addWidget(m_newCharge, 1);
    layout->addLayout(add);
    m_model = new Model(doc, this);
    m_grid = new QTableView(this);
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    KeepWholeTextInTip(m_grid);
    // The grid builds its context menu from its own actions, the same list that setReadOnly walks
    // through; an action added later is covered by both.
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* remove = new QAction(QStringLiteral("Διαγραφή Εγγραφής"), m_grid);
    m_grid->addAction(remove);
    connect(remove, &QAction::triggered, this, &TfrExpAnal::deleteCurrent);
    layout->addWidget(m_grid, 1);
    auto* sign = new QLabel(SignNote, this);
    sign->setObjectName(QStringLiteral("lblExpSign"));
    sign->setWordWrap(true);
    layout->addWidget(sign);
    QHBoxLayout* buttons = AddButtonRow(layout);
    m_ok = AddButton(buttons, this, QStringLiteral("OK"));
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    // The signal comes from the user's choice and not from setCurrentIndex, so clearing the box
    // inside the handler does not call it again. Clearing it also leaves the box ready for the
    // next charge.
    connect(m_newCharge, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            addCharge(m_newCharge->itemData(index).toInt());
        m_newCharge->setCurrentIndex(-1);
    });
}

// Each way of changing rows is shut separately: the model's flag stops typing in cells, the box
// stops additions and the actions stop deletion. OK is disabled as well, so the dialog is left by
// closing it.
void TfrExpAnal::setReadOnly(bool on)
{
    m_model->readOnly = on;
    m_newCharge->setEnabled(!on);
    m_ok->setEnabled(!on);
    for (QAction* a : m_grid->actions())
        a->setEnabled(!on);
}

// Ends on the amount cell of the last row, ready for typing. With no rows at all the index is
// invalid, which merely clears the current cell.
void TfrExpAnal::addCharge(int expId, double value)
{
    try {
        m_doc.appendCharge(expId, value);
    } catch (...) {
        ReportUnhandledException(std::current_exception());
    }
    m_model->reload();
    m_grid->setCurrentIndex(m_model->index(m_model->rowCount() - 1, 1));
}

void TfrExpAnal::deleteCurrent()
{
    const QModelIndex current = m_grid->currentIndex();
    // The test for a valid cell covers an empty grid and the time after a reset, when no cell is
    // current.
    if (m_model->readOnly || !current.isValid())
        return;
    try {
        // The grid has no sorting or proxy model, so its row number is also the position in the
        // calculator's list.
        m_doc.deleteCharge(current.row());
    } catch (...) {
        ReportUnhandledException(std::current_exception());
    }
    m_model->reload();
}

// ---------------------------------------------------------------------------
// The editors' commands

void EditDocumentCharge(QWidget* parent, Database& db, TDocumentCalculator& doc, bool editable)
{
    // The index in this list is the VAT category, and its length limits what the dialog offers:
    // five rates allow VatID 0 to 4.
    QList<double> rates;
    for (int vatCat = 0; vatCat < 5; ++vatCat)
        rates << doc.vatPercent(vatCat);
    TfrExpences dialog(db, rates, parent);
    const TInvHeader& h = doc.header();
    // The header's charge is handed over only when description, amount and category are all
    // present; otherwise the dialog opens with its defaults.
    if (!h.ExpDesc.isEmpty() && h.Expences && h.ExpVatCat)
        dialog.setExpences(TExpRec{h.ExpDesc, *h.Expences, *h.ExpVatCat});
    dialog.setReadOnly(!editable);
    const int result = RunModal(dialog);
    if (result == QDialog::Accepted) {
        // The amount passed on is always the net one, however it was typed. getInvTotals() comes
        // last so that it works on the complete charge. Cancelling matches neither branch and
        // leaves the document untouched.
        doc.setExpDesc(dialog.expences().ExpName);
        doc.setExpences(dialog.expences().ExpValue);
        doc.setExpVatCat(dialog.expences().ExpVatCat);
        doc.getInvTotals();
    } else if (result == TfrExpences::Removed) {
        // All three fields are emptied together, so the next opening finds no charge and starts
        // from the defaults.
        doc.setExpDesc(QString());
        doc.setExpences(std::nullopt);
        doc.setExpVatCat(std::nullopt);
        doc.getInvTotals();
    }
}

} // namespace qv
