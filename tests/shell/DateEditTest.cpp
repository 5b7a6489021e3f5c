/*
 * Drives the date field as a user would, with key and mouse events in a real focused window, and
 * checks the day it holds, its text and its change signals. Each test builds a fresh Field, whose
 * fake clock fixes today at 14 March 2026, so defaults and short forms have known results. Typing
 * only fills the field's text; Tab or Enter turns it into a day and Esc drops it. The calendar
 * tests open the popup and follow the same two ways out.
 */
#include "shell/ui/DateEdit.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/Typing.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// A field in a window of its own, focused, as the user finds it.
struct Field {
    // Declared before the window, so today is fixed before the edit is built and stays fixed until
    // the window has deleted it.
    test::FakeClock clock{QDateTime(QDate(2026, 3, 14), QTime(9, 30))};
    QWidget window;
    // The window owns both fields. The edit is created before its neighbour, which makes the
    // neighbour the next stop for Tab.
    TDateEdit* edit = new TDateEdit(&window);
    QLineEdit* next = new QLineEdit(&window);

    Field()
    {
        edit->move(0, 0);
        next->move(0, 40);
        window.show();
        QApplication::setActiveWindow(&window);
        // Offscreen windows show at once; the bound only guards against a hang.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        // Focus is set once the window is active and the pending events are then run, so the later
        // Tab gives the edit a true loss of focus.
        edit->setFocus();
        QApplication::processEvents();
    }
};

struct TypingCase {
    const char* name;
    QDate before;      // null: the field starts empty
    const char* typed; // then Tab
    QDate after;       // null: the field ends empty
    // An empty field shows a single blank, not an empty string.
    const char* shown;
};

class DateTypingTest : public ::testing::TestWithParam<TypingCase> {};

} // namespace

TEST_P(DateTypingTest, TypedDaysReplaceWhatTheFieldShowedWhenTheUserLeavesIt)
{
    const TypingCase c = GetParam();
    Field f;
    f.edit->setDay(c.before);
    f.edit->selectAll(); // as Tab leaves a field
    // The spy starts after setDay, so a signal from the preparation cannot be counted.
    QSignalSpy changes(f.edit, &TDateEdit::dayChanged);
    test::TypeText(f.edit, QString::fromUtf8(c.typed));
    // Nothing is taken while the user types.
    EXPECT_EQ(f.edit->day(), c.before) << c.name;
    EXPECT_TRUE(changes.isEmpty()) << c.name;
    QTest::keyClick(f.edit, Qt::Key_Tab);
    EXPECT_EQ(f.window.focusWidget(), f.next) << c.name;
    EXPECT_EQ(f.edit->day(), c.after) << c.name;
    EXPECT_EQ(f.edit->text(), QString::fromUtf8(c.shown)) << c.name;
    // One signal for a real change, none otherwise: 15/03/2024 overtyped with 01122026 gives one,
    // while 1/13/2026 names no month, keeps the old day and gives none.
    EXPECT_EQ(changes.size(), c.after == c.before ? 0 : 1) << c.name;
}

// Days come first, and a missing year is taken from the clock: 5/7 becomes 5 July 2026.
INSTANTIATE_TEST_SUITE_P(
    Cases, DateTypingTest,
    ::testing::Values(TypingCase{"digits into empty", {}, "01122026", QDate(2026, 12, 1), "01/12/2026"},
                      TypingCase{"slashes into empty", {}, "01/12/2026", QDate(2026, 12, 1), "01/12/2026"},
                      TypingCase{"short form into empty", {}, "5/7", QDate(2026, 7, 5), "05/07/2026"},
                      TypingCase{"over a day", QDate(2024, 3, 15), "01122026", QDate(2026, 12, 1), "01/12/2026"},
                      TypingCase{"no such day keeps empty", {}, "31022026", {}, " "},
                      TypingCase{"no such day keeps the day", QDate(2024, 3, 15), "1/13/2026", QDate(2024, 3, 15),
                                 "15/03/2024"}),
    [](const ::testing::TestParamInfo<TypingCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "over a day"
        // becomes "over_a_day".
        std::string name = info.param.name;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(DateEdit, EnterTakesTheTypedDayAndEscDropsIt)
{
    Field f;
    test::TypeText(f.edit, QStringLiteral("0112"));
    // Two backspaces cut 0112 to 01, and 0226 then makes 010226, a two-digit year that Enter reads
    // as 1 February 2026.
    QTest::keyClick(f.edit, Qt::Key_Backspace);
    QTest::keyClick(f.edit, Qt::Key_Backspace);
    test::TypeText(f.edit, QStringLiteral("0226"));
    EXPECT_EQ(f.edit->typedText(), QStringLiteral("010226"));
    QTest::keyClick(f.edit, Qt::Key_Return);
    EXPECT_EQ(f.edit->day(), QDate(2026, 2, 1));

    f.edit->selectAll();
    test::TypeText(f.edit, QStringLiteral("31122030"));
    QTest::keyClick(f.edit, Qt::Key_Escape);
    EXPECT_EQ(f.edit->day(), QDate(2026, 2, 1));
    EXPECT_EQ(f.edit->text(), QStringLiteral("01/02/2026"));
}

TEST(DateEdit, DeleteEmptiesAnOptionalFieldOnlyAndReadOnlyTakesNothing)
{
    Field f;
    f.edit->setDay(QDate(2024, 3, 15));
    f.edit->selectAll();
    QTest::keyClick(f.edit, Qt::Key_Delete);
    EXPECT_TRUE(f.edit->isEmpty());
    EXPECT_EQ(f.edit->day(), QDate());

    // The field is empty at this point, so forbidding emptiness has to fill it at once.
    f.edit->setEmptyAllowed(false);
    EXPECT_EQ(f.edit->day(), QDate(2026, 3, 14)); // a required field holds a day: today
    f.edit->setDay(QDate(2024, 3, 15));
    // Neither a null day from code nor Delete from the user may empty a required field; both leave
    // 15 March 2024.
    f.edit->setDay({});
    f.edit->selectAll();
    QTest::keyClick(f.edit, Qt::Key_Delete);
    EXPECT_EQ(f.edit->day(), QDate(2024, 3, 15));

    f.edit->setReadOnly(true);
    f.edit->selectAll();
    test::TypeText(f.edit, QStringLiteral("01122026"));
    QTest::keyClick(f.edit, Qt::Key_Tab);
    EXPECT_EQ(f.edit->day(), QDate(2024, 3, 15));
}

TEST(DateEdit, TheCalendarOfAnEmptyFieldOpensAtTodayAndEscLeavesItEmpty)
{
    Field f;
    QCalendarWidget* calendar = f.edit->calendarWidget();
    ASSERT_NE(calendar, nullptr);
    // Six pixels in from the right edge, at half height, lies on the drop-down button.
    const QPoint arrow(f.edit->width() - 6, f.edit->height() / 2);
    QTest::mouseClick(f.edit, Qt::LeftButton, {}, arrow);
    ASSERT_TRUE(calendar->isVisible());
    EXPECT_EQ(calendar->yearShown(), 2026);
    EXPECT_EQ(calendar->monthShown(), 3);
    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 3, 14));
    // Esc goes to the calendar's parent, the popup that holds it. Today was only highlighted, so
    // closing must not store it.
    QTest::keyClick(calendar->parentWidget(), Qt::Key_Escape);
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_TRUE(f.edit->isEmpty());

    // Enter in the calendar takes the day shown.
    QTest::mouseClick(f.edit, Qt::LeftButton, {}, arrow);
    ASSERT_TRUE(calendar->isVisible());
    // Enter must reach Qt's inner day grid, which is found by its object name; the assertion stops
    // the test if that name does not match.
    QWidget* days = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(days, nullptr);
    QTest::keyClick(days, Qt::Key_Return);
    EXPECT_EQ(f.edit->day(), QDate(2026, 3, 14));

    // A field with a day opens at its day.
    f.edit->setDay(QDate(2024, 7, 20));
    QTest::mouseClick(f.edit, Qt::LeftButton, {}, arrow);
    EXPECT_EQ(calendar->selectedDate(), QDate(2024, 7, 20));
    QTest::keyClick(calendar->parentWidget(), Qt::Key_Escape);
}
