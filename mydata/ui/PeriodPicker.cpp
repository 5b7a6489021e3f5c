#include "mydata/ui/PeriodPicker.h"

#include "masterdata/ui/EditForm.h"
#include "mydata/MyDataSubmitFilter.h"
#include "shell/core/Clock.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>

namespace qv {

namespace {

QDateEdit* datePicker(QWidget* parent, const char* name)
{
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(QLatin1String(name));
    SetUpDateEdit(edit);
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
    dpExpDateFrom->setDate(Clock::current().now().date());
    dpExpDateFrom->setReadOnly(true);
    setDate(dpExpDateTo, QDate());
    dpExpDateTo->hide();
    lbDateFrom->hide();
    lbDateTo->hide();
    connect(cbDateSelect, &QComboBox::currentIndexChanged, this, &TPeriodPicker::cbDateSelectChange);
}

QDate TPeriodPicker::from() const { return dateOf(dpExpDateFrom); }
QDate TPeriodPicker::to() const { return dateOf(dpExpDateTo); }

QDate TPeriodPicker::dateOf(const QDateEdit* edit) { return edit->date() <= EmptyEditDate ? QDate() : edit->date(); }

void TPeriodPicker::setDate(QDateEdit* edit, const QDate& date) { edit->setDate(date.isValid() ? date : EmptyEditDate); }

void TPeriodPicker::cbDateSelectChange()
{
    const TMyDataDateRange range = MyDataDateRange(cbDateSelect->currentIndex(), Clock::current().now().date());
    setDate(dpExpDateFrom, range.from);
    setDate(dpExpDateTo, range.to);
    dpExpDateTo->setVisible(range.toShown);
    lbDateFrom->setVisible(range.toShown);
    lbDateTo->setVisible(range.toShown);
    dpExpDateFrom->setReadOnly(!range.editable);
    dpExpDateTo->setReadOnly(!range.editable);
}

} // namespace qv
