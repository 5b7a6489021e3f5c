/*
 * Lets the user choose a period, either from a list of ready choices or by typing the dates when
 * the choice allows it. The constructor sets up the state of the first choice by hand; after that
 * each change of the list goes through cbDateSelectChange, which refills both date fields. The
 * fields themselves hold the period, and from() and to() read it from there.
 */
#include "mydata/ui/PeriodPicker.h"

#include "mydata/MyDataSubmitFilter.h"
#include "shell/core/Clock.h"
#include "shell/ui/DateEdit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace qv {

namespace {

TDateEdit* datePicker(QWidget* parent, const char* name)
{
    auto* edit = new TDateEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

QLabel* label(const QString& text, QWidget* parent, const char* name)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

} // namespace

TPeriodPicker::TPeriodPicker(QWidget* parent) : QWidget(parent)
{
    auto* lbDateSel = label(QStringLiteral("Ημερομηνία:"), this, "lbDateSel");
    cbDateSelect = new QComboBox(this);
    cbDateSelect->setObjectName(QStringLiteral("cbDateSelect"));
    cbDateSelect->addItems(MyDataDateChoices());
    lbDateFrom = label(QStringLiteral("από:"), this, "lbDateFrom");
    dpExpDateFrom = datePicker(this, "dpExpDateFrom");
    lbDateTo = label(QStringLiteral("έως:"), this, "lbDateTo");
    dpExpDateTo = datePicker(this, "dpExpDateTo");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : std::initializer_list<QWidget*>{lbDateSel, cbDateSelect, lbDateFrom, dpExpDateFrom, lbDateTo, dpExpDateTo})
        row->addWidget(w);
    row->addStretch(1);

    // The first choice (today) is fixed; the to-date is not used.
    dpExpDateFrom->setDay(Clock::current().now().date());
    dpExpDateFrom->setReadOnly(true);
    dpExpDateTo->setDay({});
    dpExpDateTo->hide();
    lbDateFrom->hide();
    lbDateTo->hide();
    // Connected last: filling the empty list already selects its first entry and would have called
    // the slot before the date fields existed.
    connect(cbDateSelect, &QComboBox::currentIndexChanged, this, &TPeriodPicker::cbDateSelectChange);
}

QDate TPeriodPicker::from() const { return dpExpDateFrom->day(); }
QDate TPeriodPicker::to() const { return dpExpDateTo->day(); }

void TPeriodPicker::cbDateSelectChange()
{
    // The choice is passed by its position, so MyDataDateChoices() and MyDataDateRange() must keep
    // the same order. Today is read from the clock at each change, not kept from construction.
    const TMyDataDateRange range = MyDataDateRange(cbDateSelect->currentIndex(), Clock::current().now().date());
    // Days typed by hand are overwritten whenever another choice is made.
    dpExpDateFrom->setDay(range.from);
    dpExpDateTo->setDay(range.to);
    // The from-date stays visible throughout; its label appears only together with the to-date, so
    // a single day stands without "από:".
    dpExpDateTo->setVisible(range.toShown);
    lbDateFrom->setVisible(range.toShown);
    lbDateTo->setVisible(range.toShown);
    dpExpDateFrom->setReadOnly(!range.editable);
    dpExpDateTo->setReadOnly(!range.editable);
}

} // namespace qv
