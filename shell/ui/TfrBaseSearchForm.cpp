#include "shell/ui/TfrBaseSearchForm.h"

#include "shell/core/DataChangedBus.h"
#include "shell/ui/FormKeys.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

TfrBaseSearchForm::TfrBaseSearchForm(QWidget* parent) : QDialog(parent)
{
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(320, 146);
    qApp->installEventFilter(this);
    connect(&DataChangedBus::current(), &DataChangedBus::dataChanged, this, &TfrBaseSearchForm::onDataChanged);
}

SqlFilter TfrBaseSearchForm::searchFilter() const { return {}; }

QString TfrBaseSearchForm::whereText() const { return searchFilter().where(conditionJoiner()); }

void TfrBaseSearchForm::onDataChanged(int) {}

void TfrBaseSearchForm::showEvent(QShowEvent* event)
{
    // Enter moves between fields here; only a button the dialog marks as its
    // default answers Enter.
    for (QPushButton* b : findChildren<QPushButton*>())
        if (!b->isDefault())
            b->setAutoDefault(false);
    QDialog::showEvent(event);
}

bool TfrBaseSearchForm::eventFilter(QObject* watched, QEvent* event)
{
    QWidget* widget = EnterPressedIn(this, watched, event);
    if (!widget)
        return false;
    if (qobject_cast<QPushButton*>(widget))
        return false; // a focused button is pressed by Enter
    FocusNextInForm(this, widget);
    return false; // the key goes on to the control, as it always did
}

void TfrBaseSearchForm::layOutWithChoice(QLayout* fields)
{
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Επιλογή"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Άκυρο"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(buttons);
}

} // namespace qv
