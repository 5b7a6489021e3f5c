/*
 * Shows the movements of one counterparty for a period, with their sums. Control runs in two
 * steps: choose turns a period into dates in the two date fields, and load reads those fields,
 * fetches the ledger through the data module and fills the grid and the sums from it. The fetched
 * ledger stays in m_ledger, so footer and the accessors answer for the last load, even when other
 * dates have been chosen since. The constructor and showToday run both steps for today.
 */
#include "masterdata/ui/TCustLedgerPanel.h"

#include "masterdata/CustomerEdit.h"
#include "shell/core/Clock.h"
#include "shell/core/GreekFigures.h"
#include "shell/ui/DateEdit.h"
#include "shell/ui/LongTexts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qv {

namespace {
// The value serves only to colour the text: -12.5 turns red, 0 keeps the normal colour. Text cells
// leave it at its default. The grid takes ownership of the item in setItem.
QTableWidgetItem* cell(const QString& text, bool number, double value = 0)
{
    auto* item = new QTableWidgetItem(text);
    if (number) {
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (value < 0)
            item->setForeground(Qt::red);
    }
    return item;
}

} // namespace

// The data module is kept by reference, so it must outlive the panel.
TCustLedgerPanel::TCustLedgerPanel(TCustNewDM& data, CounterpartyKind kind, QWidget* parent)
    : QWidget(parent), m_data(data), m_kind(kind)
{
    // Keeps the object names of the customer and supplier panels apart, for example cbPeriodCust
    // and cbPeriodSupl.
    const QString suffix = kind == CounterpartyKind::Customer ? QStringLiteral("Cust") : QStringLiteral("Supl");
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout();
    m_chooser = new QComboBox(this);
    m_chooser->setObjectName(QStringLiteral("cbPeriod") + suffix);
    m_chooser->addItems(LedgerPeriodTexts());
    m_fromLabel = new QLabel(QStringLiteral("από:"), this);
    m_from = new TDateEdit(this);
    m_from->setObjectName(QStringLiteral("dtFrom") + suffix);
    m_toLabel = new QLabel(QStringLiteral("έως:"), this);
    m_to = new TDateEdit(this);
    m_to->setObjectName(QStringLiteral("dtTo") + suffix);
    m_fromLabel->setBuddy(m_from);
    m_toLabel->setBuddy(m_to);
    m_load = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("Εμφάνιση"), this);
    m_load->setObjectName(QStringLiteral("btnLoad") + suffix);
    bar->addWidget(m_chooser);
    bar->addWidget(m_fromLabel);
    bar->addWidget(m_from);
    bar->addWidget(m_toLabel);
    bar->addWidget(m_to);
    bar->addWidget(m_load);
    bar->addStretch(1);
    layout->addLayout(bar);

    m_grid = new QTableWidget(0, 5, this);
    m_grid->setObjectName(QStringLiteral("grdMoves") + suffix);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Ημερ/νία"), QStringLiteral("Χρέωση"), QStringLiteral("Πίστωση"),
                                       QStringLiteral("Υπόλοιπο"), QStringLiteral("Αιτιολογία")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setAlternatingRowColors(true);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    KeepWholeTextInTip(m_grid); // a long reason reads whole in its tip
    layout->addWidget(m_grid, 1);

    auto* sums = new QHBoxLayout();
    sums->addStretch(1);
    auto sum = [&](const char* caption) {
        sums->addWidget(new QLabel(QString::fromUtf8(caption), this));
        auto* label = new QLabel(this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setMinimumWidth(90);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        sums->addWidget(label);
        return label;
    };
    m_sumDebit = sum("Χρέωση:");
    m_sumCredit = sum("Πίστωση:");
    m_sumBalance = sum("Υπόλοιπο:");
    layout->addLayout(sums);

    // The index is cast straight to LedgerPeriod, so the texts of LedgerPeriodTexts must stand in
    // the order of that enum. The activated signal comes only from the user's choice, so
    // setCurrentIndex in choose does not call back here.
    connect(m_chooser, &QComboBox::activated, this, [this](int index) { choose(LedgerPeriod(index)); });
    connect(m_load, &QPushButton::clicked, this, &TCustLedgerPanel::load);
    choose(LedgerPeriod::Today);
    load();
}

// The dates are counted from the current day of Clock, so the same period gives other dates on
// another day.
void TCustLedgerPanel::choose(LedgerPeriod period)
{
    m_chooser->setCurrentIndex(int(period));
    const LedgerRange range = LedgerPeriodRange(period, Clock::current().now().date());
    m_from->setDay(range.from);
    m_to->setDay(range.to);
    const bool custom = period == LedgerPeriod::Custom;
    // The from field is not in this list and stays visible; a period that hides its dates leaves
    // that field alone, without its label. The casts give the list one element type, which a
    // range-for over braces needs.
    for (QWidget* w : {static_cast<QWidget*>(m_fromLabel), static_cast<QWidget*>(m_toLabel), static_cast<QWidget*>(m_to)})
        w->setVisible(range.datesShown);
    m_from->setReadOnly(!custom);
    m_to->setReadOnly(!custom);
}

void TCustLedgerPanel::load()
{
    // An empty from-date is the empty date itself, before every movement.
    m_ledger = m_data.GetCustMoves(m_kind, m_to->day(), m_from->date());
    // Going through zero rows deletes the old items first, so no cell of the former period is left
    // behind.
    m_grid->setRowCount(0);
    m_grid->setRowCount(int(m_ledger.rows.size()));
    for (int i = 0; i < m_ledger.rows.size(); ++i) {
        const TCustLedgerRow& r = m_ledger.rows[i];
        // A row without a valid date gets an empty date cell.
        m_grid->setItem(i, 0, cell(r.TakingsDate.isValid() ? r.TakingsDate.toString(QStringLiteral("dd/MM/yyyy")) : QString(), false));
        m_grid->setItem(i, 1, cell(GreekFigure(r.TkngsDebit), true, r.TkngsDebit));
        m_grid->setItem(i, 2, cell(GreekFigure(r.TkngsCredit), true, r.TkngsCredit));
        m_grid->setItem(i, 3, cell(GreekFigure(r.LnTotBalance), true, r.LnTotBalance));
        m_grid->setItem(i, 4, cell(r.Remarks, false));
    }
    if (!m_ledger.rows.isEmpty())
        m_grid->setCurrentCell(0, 0);
    const QStringList sums = footer();
    m_sumDebit->setText(sums[0]);
    m_sumCredit->setText(sums[1]);
    m_sumBalance->setText(sums[2]);
    QPalette palette = m_sumBalance->palette();
    // The normal colour comes from the panel, not from the label, whose own palette may still be
    // red from an earlier load with a negative balance.
    palette.setColor(QPalette::WindowText, m_ledger.balance() < 0 ? QColor(Qt::red) : this->palette().color(QPalette::WindowText));
    m_sumBalance->setPalette(palette);
}

void TCustLedgerPanel::showToday()
{
    choose(LedgerPeriod::Today);
    load();
}

QStringList TCustLedgerPanel::footer() const
{
    // The order debit, credit, balance is fixed, as load takes the texts by index.
    return {GreekFigure(m_ledger.SumDebit), GreekFigure(m_ledger.SumCredit), GreekFigure(m_ledger.balance())};
}

} // namespace qv
