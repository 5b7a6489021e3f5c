/*
 * Keeps a period box and two date edits in step. Every choice, by the user or by code, ends in
 * choose, which takes the dates from LedgerPeriodRange and the current day of Clock; range() reads
 * them back from the edits.
 */
#include "masterdata/ui/LedgerPeriodRow.h"

#include "shell/core/Clock.h"
#include "shell/ui/DateEdit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace qv {

TLedgerPeriodRow::TLedgerPeriodRow(QWidget* parent)
    : QWidget(parent), m_choice(new QComboBox(this)), m_fromLabel(new QLabel(QStringLiteral("από:"), this)),
      m_from(new TDateEdit(this)), m_toLabel(new QLabel(QStringLiteral("έως:"), this)), m_to(new TDateEdit(this))
{
    m_choice->setObjectName(QStringLiteral("cbDateSelect"));
    m_from->setObjectName(QStringLiteral("dpDateFrom"));
    m_to->setObjectName(QStringLiteral("dpDateTo"));
    // The position of a text is cast to LedgerPeriod, so the texts must keep the order of that
    // enumeration. They are added before the signal is connected, so filling the box does not call
    // choose.
    m_choice->addItems(LedgerPeriodTexts());
    auto* caption = new QLabel(QStringLiteral("Ημερομηνία:"), this);
    caption->setBuddy(m_choice);
    m_fromLabel->setBuddy(m_from);
    m_toLabel->setBuddy(m_to);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(caption);
    layout->addWidget(m_choice);
    layout->addWidget(m_fromLabel);
    layout->addWidget(m_from);
    layout->addWidget(m_toLabel);
    layout->addWidget(m_to);
    layout->addStretch(1);
    connect(m_choice, &QComboBox::currentIndexChanged, this, [this](int index) { choose(LedgerPeriod(index)); });
    choose(LedgerPeriod::Today);
}

// Called with a period the box does not show, it only moves the box; the signal calls it again
// with the two equal, and that second call sets the dates. The dates are thus set once.
void TLedgerPeriodRow::choose(LedgerPeriod period)
{
    if (m_choice->currentIndex() != int(period)) {
        m_choice->setCurrentIndex(int(period)); // comes back here
        return;
    }
    const LedgerRange range = LedgerPeriodRange(period, Clock::current().now().date());
    m_from->setDay(range.from);
    m_to->setDay(range.to);
    m_from->setReadOnly(!range.datesEditable);
    m_to->setReadOnly(!range.datesEditable);
    // The from-date is not in this list, as it stays visible for every period.
    for (QWidget* w : {static_cast<QWidget*>(m_fromLabel), static_cast<QWidget*>(m_toLabel), static_cast<QWidget*>(m_to)})
        w->setVisible(range.datesShown);
}

LedgerRange TLedgerPeriodRow::range() const
{
    // isVisibleTo gives the right answer even before the row itself is on screen.
    return {m_from->day(), m_to->isVisibleTo(this) ? m_to->day() : QDate()};
}

} // namespace qv
