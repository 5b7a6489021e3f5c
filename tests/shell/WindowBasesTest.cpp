#include "shell/core/DataChangedBus.h"
#include "shell/ui/ComboAutoWidth.h"
#include "shell/ui/ProgramRestart.h"
#include "shell/ui/TChildBaseForm.h"
#include "shell/ui/TfrBaseSearchForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace qv;

namespace {

class CustomersLikeForm : public TChildBaseForm {
public:
    QLineEdit* first = new QLineEdit(this);
    QLineEdit* second = new QLineEdit(this);
    QTableWidget* mainGrid = new QTableWidget(3, 3, this);
    QTableWidget* otherGrid = new QTableWidget(3, 3, this);
    QList<int> heard;

    CustomersLikeForm()
    {
        mainGrid->setObjectName(QStringLiteral("dbgCustm"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(first);
        layout->addWidget(second);
        layout->addWidget(mainGrid);
        layout->addWidget(otherGrid);
    }

protected:
    void onDataChanged(int id) override { heard << id; }
};

class SearchDialog : public TfrBaseSearchForm {
public:
    QLineEdit* code = new QLineEdit(this);
    QLineEdit* name = new QLineEdit(this);
    QPushButton* ok = new QPushButton(QStringLiteral("OK"), this);

    SearchDialog()
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(code);
        layout->addWidget(name);
        layout->addWidget(ok);
    }
    SqlFilter searchFilter() const override
    {
        SqlFilter f;
        if (!code->text().isEmpty())
            f.add(QStringLiteral("Code = ?"), {code->text()});
        if (!name->text().isEmpty())
            f.add(QStringLiteral("Name LIKE ?"), {name->text() + QLatin1Char('%')});
        return f;
    }
};

} // namespace

TEST(TChildBaseForm, EnterMovesLikeTabExceptInTheMainGrid)
{
    QMdiArea area;
    auto* form = new CustomersLikeForm;
    area.addSubWindow(form);
    area.show();
    form->show();
    QApplication::setActiveWindow(&area);

    form->first->setFocus();
    QTest::keyClick(form->first, Qt::Key_Return);
    EXPECT_TRUE(form->second->hasFocus());

    form->mainGrid->setFocus();
    form->mainGrid->setCurrentCell(0, 0);
    QTest::keyClick(form->mainGrid, Qt::Key_Return);
    EXPECT_TRUE(form->mainGrid->hasFocus());
    EXPECT_EQ(form->mainGrid->currentColumn(), 0);

    // Another grid moves to its next column.
    form->otherGrid->setFocus();
    form->otherGrid->setCurrentCell(0, 0);
    QTest::keyClick(form->otherGrid, Qt::Key_Return);
    EXPECT_EQ(form->otherGrid->currentColumn(), 1);

    // Shift+Enter is not Enter.
    form->first->setFocus();
    QTest::keyClick(form->first, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(form->first->hasFocus());
}

TEST(TChildBaseForm, ClosingFreesTheWindowAndMessagesReachIt)
{
    QMdiArea area;
    QPointer<CustomersLikeForm> form = new CustomersLikeForm;
    QMdiSubWindow* sub = area.addSubWindow(form);
    area.show();
    BroadcastFormMessage(Msg::WM_REFRESH_CUSTOMERS);
    EXPECT_EQ(form->heard, QList<int>{1125});
    sub->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}

TEST(TfrBaseSearchForm, EnterMovesOnWithoutClosingAndTheWhereTextHasBoundValues)
{
    SearchDialog dialog;
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    dialog.code->setFocus();
    QTest::keyClick(dialog.code, Qt::Key_Return);
    EXPECT_TRUE(dialog.name->hasFocus());
    EXPECT_TRUE(dialog.isVisible()); // Enter does not press OK

    EXPECT_TRUE(dialog.whereText().isEmpty());
    dialog.code->setText(QStringLiteral("A1"));
    dialog.name->setText(QStringLiteral("Παπ' "));
    EXPECT_EQ(dialog.whereText(), QStringLiteral("Code = ? AND Name LIKE ?"));
    EXPECT_EQ(dialog.whereValues(), (QVariantList{QStringLiteral("A1"), QStringLiteral("Παπ' %")}));
}

TEST(TfrBaseSearchForm, AModalDialogHearsBroadcastsWithNoWorkWindowOpen)
{
    struct Listening : TfrBaseSearchForm {
        QList<int> heard;
        void onDataChanged(int id) override { heard << id; }
    } dialog;
    BroadcastFormMessage(Msg::WM_REFRESH_SERIES);
    EXPECT_EQ(dialog.heard, QList<int>{1127});
}

TEST(ComboAutoWidth, DropDownIsAsWideAsTheWidestEntry)
{
    QComboBox combo;
    combo.addItems({QStringLiteral("α"), QStringLiteral("Πολύ μεγάλη περιγραφή τρόπου πληρωμής με κάρτα")});
    combo.resize(60, 24);
    QObject* hook = AttachComboAutoWidth(&combo);
    EXPECT_EQ(hook->parent(), &combo);
    combo.show();
    QApplication::setActiveWindow(&combo);
    combo.setFocus();
    QCoreApplication::processEvents();
    const int expected = ComboDropDownWidth(&combo);
    EXPECT_GT(expected, 60);
    EXPECT_EQ(combo.view()->minimumWidth(), expected);
}

// A restart asked from a window inside the main window ends the run only when
// the main window closes; the entry point then starts the program again.
TEST(ProgramRestart, OnlyAMainWindowThatClosesEndsTheRunToStartAgain)
{
    class MainLike : public QWidget {
    public:
        bool refuse = true;

    protected:
        void closeEvent(QCloseEvent* event) override
        {
            if (refuse)
                event->ignore();
            else
                event->accept();
        }
    };
    MainLike main;
    auto* inside = new QLineEdit(&main);
    main.show();

    // An update under way refuses the close: the program goes on.
    RestartProgramFrom(inside);
    EXPECT_TRUE(main.isVisible()) << "closed only after the current event";
    QApplication::processEvents();
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(ProgramRestartRequested());

    main.refuse = false;
    RestartProgramFrom(inside);
    QApplication::processEvents();
    EXPECT_FALSE(main.isVisible());
    EXPECT_TRUE(ProgramRestartRequested());
}
