#include "masterdata/ui/ColumnFilter.h"

#include <QStandardItemModel>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// A text asked of a column compares as the searches in the database do
// (GreekSearchKey): case, accents and final sigma ignored, any other letter
// still telling names apart. A value ticked is that value exactly.
TEST(ColumnFilter, ATextIsFoundAsTheDatabaseSearchesFindIt)
{
    struct Case {
        const char* typed;
        const char* shown;
        bool passes;
    };
    const Case cases[] = {
        {"δομικά", "ΔΟΜΙΚΑ ΥΛΙΚΑ Α.Ε.", true},
        {"ΔΟΜΙΚΑ", "Δομικά υλικά", true},
        {"παπαδόπουλος", "ΠΑΠΑΔΟΠΟΥΛΟΣ", true},  // final sigma typed, capital sigma stored
        {"ΠΑΠΑΔΟΠΟΥΛΟΣ Α", "Παπαδόπουλος Α.Ε.", true}, // and the other way
        {"πρωτεινη", "ΠΡΩΤΕΪΝΗ", true},          // diaeresis
        {"ΰδωρ", "ΥΔΩΡ", true},                  // dialytika with tonos
        {"  χαρτ ", "Χαρτί Α4", true},            // the typed text trimmed
        {"δομικη", "ΔΟΜΙΚΑ ΥΛΙΚΑ", false},        // another letter
        {"σα", "ΠΑΠΑΔΟΠΟΥΛΟΣ", false},
        {"", "ο,τιδήποτε", true},
    };
    for (const Case& c : cases) {
        TColumnFilter filter;
        filter.contains = QString::fromUtf8(c.typed);
        EXPECT_EQ(filter.passes(QString::fromUtf8(c.shown)), c.passes) << c.typed << " in " << c.shown;
    }

    TColumnFilter ticked;
    ticked.values = QStringList{QStringLiteral("Χαρτί")};
    EXPECT_TRUE(ticked.passes(QStringLiteral("Χαρτί")));
    EXPECT_FALSE(ticked.passes(QStringLiteral("ΧΑΡΤΙ"))) << "a ticked value is that value alone";
}

// The proxy over rows held in memory: a text in one column, a choice in
// another, and the values a title offers over the rows the others leave.
TEST(ColumnFilter, TheProxyKeepsTheRowsWhoseColumnsHoldTheTextWhateverTheAccents)
{
    QStandardItemModel rows;
    const QList<QStringList> data = {
        {QStringLiteral("ΔΟΜΙΚΑ ΥΛΙΚΑ ΠΑΠΑΔΟΠΟΥΛΟΣ"), QStringLiteral("Τσιμέντο")},
        {QStringLiteral("Δομικά Υλικά Βορείου"), QStringLiteral("Άμμος")},
        {QStringLiteral("ΔΟΜΗ ΑΤΕ"), QStringLiteral("Τσιμέντο")},
    };
    for (const QStringList& row : data) {
        QList<QStandardItem*> items;
        for (const QString& text : row)
            items << new QStandardItem(text);
        rows.appendRow(items);
    }
    TColumnFilterProxy proxy;
    proxy.setSourceModel(&rows);

    TColumnFilter name;
    name.contains = QStringLiteral("δομικα υλικα");
    proxy.setColumnFilter(0, name);
    ASSERT_EQ(proxy.rowCount(), 2);
    EXPECT_EQ(proxy.index(0, 0).data().toString(), QStringLiteral("ΔΟΜΙΚΑ ΥΛΙΚΑ ΠΑΠΑΔΟΠΟΥΛΟΣ"));
    EXPECT_EQ(proxy.index(1, 0).data().toString(), QStringLiteral("Δομικά Υλικά Βορείου"));
    EXPECT_EQ(proxy.distinctTexts(1), (QStringList{QStringLiteral("Άμμος"), QStringLiteral("Τσιμέντο")}));

    TColumnFilter material;
    material.contains = QStringLiteral("ΤΣΙΜΕΝΤΟ");
    proxy.setColumnFilter(1, material);
    ASSERT_EQ(proxy.rowCount(), 1);
    EXPECT_EQ(proxy.index(0, 0).data().toString(), QStringLiteral("ΔΟΜΙΚΑ ΥΛΙΚΑ ΠΑΠΑΔΟΠΟΥΛΟΣ"));
    EXPECT_EQ(proxy.distinctTexts(0),
              (QStringList{QStringLiteral("ΔΟΜΗ ΑΤΕ"), QStringLiteral("ΔΟΜΙΚΑ ΥΛΙΚΑ ΠΑΠΑΔΟΠΟΥΛΟΣ")}));

    proxy.clearFilters();
    EXPECT_EQ(proxy.rowCount(), 3);
}

} // namespace
