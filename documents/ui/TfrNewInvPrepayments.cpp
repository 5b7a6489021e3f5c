/*
 * Builds two read-only grids of the document editor, the card prepayments and the correlated
 * documents, and fills both in one reload from the open document's header. The reload writes to
 * both grids and to the prepayments' footer, so both tabs must have been built before it is
 * called. Searching and removing prepayments are handed to m_flow through run(); neither slot here
 * touches the grid's rows itself.
 */
#include "documents/ui/TfrNewInv.h"

#include "documents/ui/EditorWidgets.h"
#include "masterdata/ui/GridFooter.h"
#include "shell/core/GreekFigures.h"
#include "shell/core/Rounding.h"
#include "shell/ui/HeaderLayout.h"

#include <QAction>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// The editor's card prepayments ("Προκαταβολές POS": found, listed, taken
// off) and the documents correlated with it.

namespace qv {

using namespace editorui;

namespace {

// Zero-based positions in the prepayments grid. They must follow the header list in
// buildPrepaymentsTab() and the cell order in reloadCorrelated(): ID is 0, so the mark is 3 and
// the amount 4.
constexpr int kPrepaymentMarkColumn = 3;
constexpr int kPrepaymentAmountColumn = 4;

} // namespace

QWidget* TfrNewInv::buildPrepaymentsTab()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    m_searchPrepayments = new QPushButton(QStringLiteral("Αναζήτηση Προκαταβολών POS"), page);
    connect(m_searchPrepayments, &QPushButton::clicked, this, &TfrNewInv::aSearchPOSPayments);
    layout->addWidget(m_searchPrepayments, 0, Qt::AlignLeft);
    m_prepayments = ReadOnlyTable(page, {QStringLiteral("ID"), QStringLiteral("Παραστατικό"), QStringLiteral("Ημερομηνία"),
                                         QStringLiteral("M.A.R.K."), QStringLiteral("Αξία")});
    KeepHeaderLayout(m_prepayments, PrepaymentsLayout);
    // With this policy Qt builds the context menu from the table's own actions, so adding the
    // action below is enough to show it.
    m_prepayments->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_delPrepayment = new QAction(QStringLiteral("Διαγραφή επιλεγμένης γραμμής"), m_prepayments);
    m_prepayments->addAction(m_delPrepayment);
    connect(m_delPrepayment, &QAction::triggered, this, &TfrNewInv::aDelPOSCorrelLine);
    layout->addWidget(m_prepayments, 1);
    m_prepaymentsFooter = new TGridFooter(m_prepayments, page);
    layout->addWidget(m_prepaymentsFooter);
    return page;
}

QWidget* TfrNewInv::buildCorrelatedTab()
{
    m_correlated = ReadOnlyTable(this, {QStringLiteral("ID"), QStringLiteral("Παραστατικό"), QStringLiteral("Ημερομηνία"),
                                        QStringLiteral("M.A.R.K")});
    KeepHeaderLayout(m_correlated, CorrelatedLayout);
    return m_correlated;
}

void TfrNewInv::reloadCorrelated()
{
    const TInvHeader& h = m_data.doc().header();
    // The two reads take the document and the customer in opposite order. A header without a
    // customer is looked up with customer 0.
    const QList<TCorrelatedDocument> docs = m_data.GetInvCorrelatedRecords(h.InvID, h.CustID.value_or(0));
    // Setting the count first also drops rows left from a longer earlier load.
    m_correlated->setRowCount(int(docs.size()));
    for (int i = 0; i < docs.size(); ++i)
        SetRow(m_correlated, i,
               {QString::number(docs[i].InvID), docs[i].InvCode, docs[i].FInvDate.toString(QStringLiteral("dd/MM/yyyy")),
                docs[i].MARK});
    const QList<TPOSCorrelated> paid = m_data.GetPOSCorrelatedRecords(h.CustID.value_or(0), h.InvID);
    m_prepayments->setRowCount(int(paid.size()));
    double sum = 0;
    for (int i = 0; i < paid.size(); ++i) {
        SetRow(m_prepayments, i,
               {QString::number(paid[i].POSPmntID), paid[i].POSPmntCode,
                paid[i].FPmntDate.toString(QStringLiteral("dd/MM/yyyy")), paid[i].MyData_invoiceMark,
                GreekFigure(paid[i].POSPmntAmount)});
        sum += paid[i].POSPmntAmount;
    }
    // The total adds the amounts as read, not the formatted cells: 10.50 and 4.50 give 15. With no
    // prepayments the footer is still rewritten, from a sum of 0, so an old total does not linger.
    m_prepaymentsFooter->setText(kPrepaymentAmountColumn,
                                 QStringLiteral("Συν. ") + GreekFigure(sum) + QStringLiteral(" €"));
}

void TfrNewInv::aSearchPOSPayments()
{
    commitLineEditor();
    run([this] { m_flow->aSearchPOSPayments(); });
}

void TfrNewInv::aDelPOSCorrelLine()
{
    const int row = m_prepayments->currentRow();
    // The current row is -1 when nothing is chosen, and a cell that was never filled has no item.
    if (row < 0 || !m_prepayments->item(row, kPrepaymentMarkColumn))
        return;
    // The flow identifies a prepayment by its mark, not by the ID in the first column. The mark is
    // read back from the cell's text, so that column must go on showing plain digits.
    const qint64 mark = m_prepayments->item(row, kPrepaymentMarkColumn)->text().toLongLong();
    run([&] { m_flow->aDelPOSCorrelLine(mark); });
}

} // namespace qv
