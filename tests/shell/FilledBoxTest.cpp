#include "shell/ui/FilledBox.h"
#include "tests/support/LongNames.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <gtest/gtest.h>

using namespace qv;

// Whatever the program fills a box with and however wide the box is, the box
// shows the text from its start, and its tooltip holds the whole text above
// the box's hint exactly when the box cuts it: when its end, shown, scrolls
// the start out of sight.
TEST(FilledBox, ShowsTheStartAndTheWholeTextInTheTipExactlyWhenCut)
{
    const QString hint = QStringLiteral("Πιέστε * και Enter για αναζήτηση με Επωνυμία");
    QWidget window;
    window.resize(800, 60);
    window.show();
    QRandomGenerator random(20260305);
    int cut = 0;
    for (int i = 0; i < 300; ++i) {
        // A box as a window opens with it (the editor's, the picker's).
        auto box = std::make_unique<QLineEdit>(&window);
        box->setToolTip(hint);
        box->show();
        const QString text = test::RandomText(random);
        const int width = box->fontMetrics().horizontalAdvance(text);
        // Well inside or well outside the box: a pixel of the border is no rule's.
        const bool wide = random.bounded(2) == 0;
        box->resize(wide ? width + 20 + int(random.bounded(200)) : qMax(30, width - 20 - int(random.bounded(200))),
                    box->sizeHint().height());
        if (!wide && box->width() >= width)
            continue;
        SCOPED_TRACE(text.toStdString() + " in " + std::to_string(box->width()));
        FillBox(box.get(), text);
        const int start = test::DrawnCursorX(box.get());
        EXPECT_EQ(box->text(), text);
        EXPECT_EQ(box->cursorPosition(), 0);
        EXPECT_LT(start, 8) << "the start shows";
        box->end(false);
        const int end = test::DrawnCursorX(box.get());
        const bool scrolls = end < start + width - 2;
        EXPECT_EQ(scrolls, !wide) << start << " " << end << " " << width << " " << box->width();
        EXPECT_EQ(IsTextCut(box.get()), !wide);
        EXPECT_EQ(box->toolTip(), wide ? hint : text + QLatin1Char('\n') + hint);
        cut += wide ? 0 : 1;
    }
    EXPECT_GT(cut, 100);

    // Widened, the box keeps its hint alone; narrowed again, the whole text.
    auto* box = new QLineEdit(&window);
    box->setToolTip(hint);
    box->show();
    const QString name = QStringLiteral("ΚΑΤΑΣΚΕΥΕΣ ΚΑΙ ΕΜΠΟΡΙΑ ΕΙΔΩΝ ΣΠΙΤΙΟΥ ΔΕΝ ΧΩΡΑΕΙ ΕΥΚΟΛΑ");
    FillBox(box, name);
    box->resize(box->fontMetrics().horizontalAdvance(name) + 40, box->height());
    EXPECT_EQ(box->toolTip(), hint);
    box->resize(60, box->height());
    EXPECT_EQ(box->toolTip(), name + QLatin1Char('\n') + hint);
    // Typed over by the user, the tooltip follows the text.
    box->setText(QStringLiteral("Α"));
    EXPECT_EQ(box->toolTip(), hint);
}

// A box that already holds the text is left as it stands: the place of the
// user's cursor in it too. A box without a hint has the text alone as tip.
TEST(FilledBox, ABoxHoldingTheTextKeepsTheUsersCursor)
{
    QWidget window;
    auto* box = new QLineEdit(&window);
    window.show();
    const QString text = QStringLiteral("ΟΔΟΣ ΕΡΜΟΥ ΚΑΙ ΚΑΠΝΙΚΑΡΕΑΣ ΓΩΝΙΑ ΣΤΟ ΚΕΝΤΡΟ ΤΗΣ ΑΘΗΝΑΣ");
    box->resize(80, box->sizeHint().height());
    FillBox(box, text);
    EXPECT_EQ(box->toolTip(), text);
    box->setFocus();
    box->setCursorPosition(7);
    FillBox(box, text);
    EXPECT_EQ(box->cursorPosition(), 7);
    FillBox(box, QStringLiteral("ΑΛΛΟ ΚΕΙΜΕΝΟ ΠΟΥ ΤΟ ΠΡΟΓΡΑΜΜΑ ΒΑΖΕΙ ΣΤΗ ΘΕΣΗ ΤΟΥ ΠΡΩΤΟΥ"));
    EXPECT_EQ(box->cursorPosition(), 0);
    box->setMaxLength(10);
    FillBox(box, text);
    EXPECT_EQ(box->text(), text.left(10));
    box->setCursorPosition(4);
    FillBox(box, text);
    EXPECT_EQ(box->cursorPosition(), 4) << "what the box can hold of the text counts as the text";
}

// A drop-down narrower than its chosen entry keeps the whole entry in its tooltip.
TEST(FilledBox, ADropDownTooNarrowForItsEntryHasItWholeInItsTip)
{
    QWidget window;
    auto* box = new QComboBox(&window);
    const QString shortName = QStringLiteral("ΑΛΦΑ (ΕΡΜΟΥ 10)");
    const QString longName = QStringLiteral("ΚΑΤΑΣΚΕΥΕΣ ΚΑΙ ΕΜΠΟΡΙΑ ΕΙΔΩΝ ΣΠΙΤΙΟΥ ΚΑΙ ΚΗΠΟΥ ΔΕΝ ΧΩΡΑΕΙ ΕΥΚΟΛΑ (ΕΡΜΟΥ 10)");
    box->addItems({shortName, longName});
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(5);
    KeepWholeTextInTip(box);
    window.show();
    box->resize(box->fontMetrics().horizontalAdvance(shortName) + 60, box->sizeHint().height());
    EXPECT_TRUE(box->toolTip().isEmpty());
    box->setCurrentIndex(1);
    EXPECT_EQ(box->toolTip(), longName);
    box->resize(box->fontMetrics().horizontalAdvance(longName) + 80, box->height());
    EXPECT_TRUE(box->toolTip().isEmpty());
}
