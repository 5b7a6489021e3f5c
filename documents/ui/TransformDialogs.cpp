/*
 * Holds two dialogs around turning one document into another. The first offers the target series
 * of a document and keeps the chosen one for its caller to read after the dialog is accepted. The
 * second lists the documents that a document came from and opens the current one through a
 * callback given by the caller. Both read their rows once, in the constructor, and do not refresh
 * them while open.
 */
#include "documents/ui/TransformDialogs.h"

#include "shell/core/Errors.h"
#include "shell/core/UserPrompt.h"
#include "shell/ui/HeaderLayout.h"
#include "shell/ui/LongTexts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qv {

TfrPrepareTrfInvo::TfrPrepareTrfInvo(Database& db, int seriesId, const QString& invCode, const QString& seriesCode,
                                     QWidget* parent)
    : QDialog(parent)
{
    // Read before the widgets are made: if it raises, the constructor ends here and no dialog
    // appears.
    const QList<TTransformTarget> targets = TransformTargets(db, seriesId, seriesCode);
    setWindowTitle(QStringLiteral("Μετασχηματισμός παραστατικού") + invCode);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_targets = new QComboBox(this);
    // The target series travels as the item's data, which btnExecuteClick() reads back; the
    // position in the list carries no meaning.
    for (const TTransformTarget& target : targets)
        m_targets->addItem(target.DropDownList, target.SeriesTrfTo);
    m_targets->setCurrentIndex(-1); // nothing is chosen until the user picks a series
    form->addRow(QStringLiteral("Σειρά:"), m_targets);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* execute = new QPushButton(QStringLiteral("Εκτέλεση"), this);
    buttons->addWidget(execute);
    layout->addLayout(buttons);
    connect(execute, &QPushButton::clicked, this, &TfrPrepareTrfInvo::btnExecuteClick);
}

void TfrPrepareTrfInvo::btnExecuteClick()
{
    // Pressing the button without a choice closes the dialog as rejected, and TrfSeries() stays 0.
    if (m_targets->currentIndex() < 0) {
        UserPrompt::current().inform(NoChoice);
        reject();
        return;
    }
    // Stored before accept(), which ends the dialog and lets the caller read TrfSeries().
    m_trfSeries = m_targets->currentData().toInt();
    accept();
}

TfrTransferredFrom::TfrTransferredFrom(Database& db, int invId, DocumentOpener openDocument, QWidget* parent)
    : QDialog(parent), m_rows(TransferredFrom(db, invId)), m_openDocument(std::move(openDocument))
{
    setObjectName(QStringLiteral("frTransferredFrom"));
    setWindowTitle(QStringLiteral("Προήλθε από"));
    resize(720, 320);
    auto* layout = new QVBoxLayout(this);
    m_grid = new QTableWidget(int(m_rows.size()), 4, this);
    m_grid->setObjectName(QStringLiteral("dbgTransferredFrom"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Ημερομηνία"), QStringLiteral("Παραστατικό"),
                                       QStringLiteral("Τύπος παραστ."), QStringLiteral("Πελάτης")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setAlternatingRowColors(true);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // Grid row i shows m_rows[i], and aGetInvoice() relies on it to find the document. Letting the
    // user sort the grid would break that match.
    for (int i = 0; i < m_rows.size(); ++i) {
        const TTransferredFrom& r = m_rows[i];
        const QStringList cells = {r.InvDate.date().toString(QStringLiteral("dd/MM/yyyy")), r.InvCode, r.PrintName, r.CustName};
        for (int c = 0; c < cells.size(); ++c)
            m_grid->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
    // The first row is made current so that the show button has a document to open at once.
    if (!m_rows.isEmpty())
        m_grid->setCurrentCell(0, 0);
    KeepHeaderLayout(m_grid, LayoutName);
    KeepWholeTextInTip(m_grid);
    layout->addWidget(m_grid, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* show = new QPushButton(QStringLiteral("Προβολή"), this);
    buttons->addWidget(show);
    layout->addLayout(buttons);
    connect(show, &QPushButton::clicked, this, &TfrTransferredFrom::aGetInvoice);
    // The signal's row and column are dropped; the double click has already made its row the
    // current one, which the slot reads.
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &TfrTransferredFrom::aGetInvoice);
    // The user is told while the dialog is still being constructed; the dialog is made all the
    // same, with an empty grid.
    if (m_rows.isEmpty())
        UserPrompt::current().inform(NoRows);
}

// accept(), reject() and closing the window all end in done(), so saving the columns here covers
// each way out.
void TfrTransferredFrom::done(int result)
{
    SaveHeaderLayout(m_grid->horizontalHeader(), LayoutName);
    QDialog::done(result);
}

void TfrTransferredFrom::aGetInvoice()
{
    const int row = m_grid->currentRow();
    // An empty callback is tested too, since calling an empty std::function throws.
    if (row < 0 || row >= m_rows.size() || !m_openDocument)
        return;
    // The dialog passes itself as the parent and stays open, so further documents can be opened
    // from the list.
    m_openDocument(this, m_rows[row].InvID);
}

} // namespace qv
