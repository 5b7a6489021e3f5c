#include "shell/core/DataChangedBus.h"
#include "shell/ui/ComboTyping.h"
#include "shell/ui/DropDownFitting.h"
#include "shell/core/AppHome.h"
#include "shell/ui/ProgramRestart.h"
#include "shell/ui/QtUserPrompt.h"
#include "shell/ui/TChildBaseForm.h"
#include "shell/ui/TfrBaseSearchForm.h"
#include "tests/support/LaptopScreenshot.h"
#include "tests/support/ModalWindows.h"
#include "tests/support/TestHome.h"
#include "tests/support/Typing.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QClipboard>
#include <QCompleter>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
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

namespace {

const QString LongEntry = QStringLiteral("Πολύ μεγάλη περιγραφή τρόπου πληρωμής με κάρτα μέσω τερματικού POS");

// The application's style for as long as it lives.
class StyleScope {
public:
    explicit StyleScope(const char* name) : m_previous(QApplication::style()->name())
    {
        QApplication::setStyle(QString::fromLatin1(name));
    }
    ~StyleScope() { QApplication::setStyle(m_previous); }

private:
    QString m_previous;
};

// Whether the list of a view shows every entry whole.
bool ShowsWhole(QAbstractItemView* view)
{
    const auto* list = qobject_cast<QListView*>(view);
    return view->viewport()->width() >= view->sizeHintForColumn(list ? list->modelColumn() : 0);
}

} // namespace

// A drop-down's list opens as wide as its widest entry, in the plain style
// (whose list is the box's width) as in the others, and stays on the screen
// when the box stands at its right edge.
TEST(DropDownFitting, TheListOpensAsWideAsItsWidestEntryOnTheScreen)
{
    TDropDownFitting fitting;
    for (const char* styleName : {"Windows", "Fusion"}) {
        StyleScope style(styleName);
        const QRect screen = QApplication::primaryScreen()->availableGeometry();
        for (const bool atRightEdge : {false, true}) {
            QWidget window;
            auto* layout = new QHBoxLayout(&window);
            auto* box = new QComboBox(&window);
            box->addItems({QStringLiteral("Μετρητά"), LongEntry, QStringLiteral("Επί πιστώσει")});
            box->setMaximumWidth(80);
            layout->addWidget(box);
            layout->addStretch(1);
            window.resize(200, 60);
            window.move(atRightEdge ? screen.right() - 200 : screen.left(), screen.top() + 40);
            window.show();
            QApplication::setActiveWindow(&window);

            QTest::mouseClick(box, Qt::LeftButton);
            QWidget* list = box->view()->window();
            ASSERT_TRUE(list->isVisible()) << styleName;
            EXPECT_GT(list->width(), box->width()) << styleName;
            EXPECT_TRUE(ShowsWhole(box->view())) << styleName << " " << atRightEdge;
            EXPECT_TRUE(screen.contains(list->geometry())) << styleName << " " << atRightEdge;
            box->hidePopup();
        }
    }
}

// A box typed into offers the entries that hold the text in a list as wide
// as they are, and shows its chosen entry from its beginning, not its end.
TEST(DropDownFitting, ABoxTypedIntoShowsItsEntriesFromTheirBeginning)
{
    TDropDownFitting fitting;
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* box = new QComboBox(&window);
    auto* other = new QLineEdit(&window);
    box->addItems({QStringLiteral("ΑΛΠ - Απόδειξη Λιανικής"), QStringLiteral("ΤΔΑ - Τιμολόγιο - Δ.Αποστολής"), LongEntry});
    AllowTypingToFind(box);
    box->setMaximumWidth(110);
    layout->addWidget(box);
    layout->addWidget(other);
    window.show();
    QApplication::setActiveWindow(&window);

    box->setCurrentIndex(1);
    EXPECT_EQ(box->lineEdit()->cursorPosition(), 0);

    box->lineEdit()->setFocus();
    box->lineEdit()->selectAll();
    test::TypeText(box->lineEdit(), QStringLiteral("τερματ"));
    QAbstractItemView* offered = box->completer()->popup();
    ASSERT_TRUE(offered->isVisible());
    ASSERT_EQ(offered->model()->rowCount(), 1);
    offered->setCurrentIndex(offered->model()->index(0, 0));
    EXPECT_GT(offered->width(), box->width());
    EXPECT_TRUE(ShowsWhole(offered));
    QTest::keyClick(offered, Qt::Key_Return);
    EXPECT_EQ(box->currentIndex(), 2);
    other->setFocus();
    EXPECT_EQ(box->lineEdit()->text(), LongEntry);
    EXPECT_EQ(box->lineEdit()->cursorPosition(), 0);

    // Entered by Tab: the text selected, to be typed over, from its beginning.
    QTest::keyClick(other, Qt::Key_Backtab, Qt::ShiftModifier);
    QApplication::processEvents();
    ASSERT_TRUE(box->lineEdit()->hasFocus());
    EXPECT_EQ(box->lineEdit()->selectedText(), LongEntry);
    EXPECT_EQ(box->lineEdit()->cursorPosition(), 0);
}

// A box that may give way down to a few letters takes the width of its
// chosen entry where the window has room, and gives way only where it has not.
TEST(DropDownFitting, ABoxOfAFewLettersTakesItsChosenEntrysWidthWhereThereIsRoom)
{
    TDropDownFitting fitting;
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* box = new QComboBox(&window);
    box->addItems({QStringLiteral("ΑΛΠ"), QStringLiteral("ΤΔΑ - Τιμολόγιο - Δ.Αποστολής")});
    AllowTypingToFind(box);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(6);
    layout->addWidget(box);
    layout->addWidget(new QLineEdit(&window));
    layout->addStretch(1);
    window.resize(700, 60);
    window.show();
    const int fewLetters = box->width();

    box->setCurrentIndex(1);
    QApplication::processEvents(); // laid out again
    const QString chosen = box->itemText(1);
    EXPECT_GT(box->width(), fewLetters);
    EXPECT_GE(box->lineEdit()->width(), box->lineEdit()->fontMetrics().horizontalAdvance(chosen) + 4);

    // A narrow window: the box gives way, down to its letters, and still
    // shows its entry from the beginning.
    window.resize(120, 60);
    QApplication::processEvents();
    EXPECT_LT(box->lineEdit()->width(), box->lineEdit()->fontMetrics().horizontalAdvance(chosen));
    EXPECT_GE(box->width(), fewLetters);
    EXPECT_EQ(box->lineEdit()->cursorPosition(), 0);

    box->setCurrentIndex(0);
    window.resize(700, 60);
    QApplication::processEvents();
    EXPECT_EQ(box->width(), fewLetters);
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

// The box of a restart that failed, on a laptop's screen: its text can be
// selected and copied, and the command that starts the program by hand
// stands on one line of its own, whole, selected as the box opens, so that
// Ctrl+C copies it as the shell must read it; the mouse selects it whole too.
// A message box's label wrapped it inside the program's path, and nothing in
// it could be selected.
TEST(ProgramRestart, TheCommandToStartByHandIsCopiedWholeFromItsBox)
{
    test::TestHome base;
    QDir(base.path()).mkdir(QStringLiteral("Η εταιρεία μου's home"));
    const QString home = base.file(QStringLiteral("Η εταιρεία μου's home"));
    AppHome::setOverride(home);
    QtUserPrompt boxes;
    ScopedUserPrompt scope(boxes);
    QScreen* laptop = test::LaptopScreen();
    ASSERT_NE(laptop, nullptr);
    // The user works on the laptop's screen: the box opens there.
    struct Restored {
        QPoint cursor = QCursor::pos();
        ~Restored()
        {
            QCursor::setPos(cursor);
            SetProgramToRestartOverride({});
        }
    } restored;
    QCursor::setPos(laptop->availableGeometry().center());

    QWidget main;
    main.show();
    RestartProgramFrom(&main);
    QApplication::processEvents();
    ASSERT_TRUE(ProgramRestartRequested());
    const QString missing = base.file(QStringLiteral("program folder/no such program"));
    SetProgramToRestartOverride(missing);
    const QString command =
        QStringLiteral("QUORVANTELA_HOME='%1/Η εταιρεία μου'\\''s home' '%2' /testupdate").arg(base.path(), missing);
    const QString message = QString(RestartFailed).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

    QClipboard* clipboard = QApplication::clipboard();
    test::WhenModalShows<QDialog> box([&](QDialog& shown) {
        // Answered whatever it shows, so that a failure ends the test at once.
        struct Answered {
            QDialog& box;
            ~Answered() { box.accept(); }
        } answered{shown};
        test::SaveScreenshot(&shown, QStringLiteral("restart-failed-box"));
        EXPECT_TRUE(laptop->availableGeometry().contains(shown.frameGeometry()));
        const auto fields = shown.findChildren<QLineEdit*>();
        const auto labels = shown.findChildren<QLabel*>();
        QLabel* text = nullptr;
        for (QLabel* label : labels)
            if (label->text() == message)
                text = label;
        ASSERT_EQ(fields.size(), 1) << "the command in a field of its own";
        ASSERT_NE(text, nullptr) << "the text above it";
        QLineEdit* field = fields.first();

        // The command, whole and selected, Ctrl+C away.
        EXPECT_EQ(field->text(), command);
        EXPECT_TRUE(field->isReadOnly());
        EXPECT_EQ(shown.focusWidget(), field);
        EXPECT_EQ(field->selectedText(), command);
        clipboard->clear();
        QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(clipboard->text(), command);

        // One line, none of it scrolled out of sight: from its first
        // character to its last the cursor moves the line's whole width.
        const auto cursorAt = [field] { return field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x(); };
        field->home(false);
        field->repaint(); // where the line is scrolled to is worked out as it paints
        const int start = cursorAt();
        field->end(false);
        field->repaint();
        EXPECT_NEAR(cursorAt() - start, field->fontMetrics().horizontalAdvance(command), 1);

        // Selected with the mouse from its start to its end.
        const int middle = field->height() / 2;
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() / 2, middle));
        EXPECT_TRUE(field->selectedText().isEmpty());
        QTest::mousePress(field, Qt::LeftButton, {}, QPoint(1, middle));
        QTest::mouseMove(field, QPoint(field->width() - 2, middle));
        QTest::mouseRelease(field, Qt::LeftButton, {}, QPoint(field->width() - 2, middle));
        EXPECT_EQ(field->selectedText(), command);
        clipboard->clear();
        QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(clipboard->text(), command);

        // The text above it, selected and copied too.
        EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
        text->setFocus();
        QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(clipboard->text(), message);
    });
    RestartWhenRequested({QStringLiteral("/testupdate")});
    EXPECT_TRUE(box.answered());
}

