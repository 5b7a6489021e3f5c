// The collections' and payments' customer search ("Αναζήτηση Πελάτη"): its
// list of counterparties found gives the name the room, and the address and
// the VAT number what they need, also when the dialog is made wider or
// narrower. Both engines.
#include "purchases/ui/PostingWindows.h"
#include "masterdata/ui/ModalDialogs.h"
#include "tests/masterdata/CustomerSaves.h"
#include "tests/support/GridTexts.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace qv::purchases {
namespace {

class CustomerSearchColumns : public qv::test::CompanyTest {
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        if (IsSkipped())
            return;
        for (const auto& [name, vat] : {std::pair{"Ηλεκτρικά Είδη Μαρουσίου Μονοπρόσωπη Ι.Κ.Ε.", "800000001"},
                                        std::pair{"Ηλεκτρολογικές Εγκαταστάσεις Αθηνών Α.Ε.", "800000002"}}) {
            qv::test::SaveCustomer(db(), -1, [&](TCustomer& c) {
                qv::test::FillDomesticCustomer(c);
                c.CustName = QString::fromUtf8(name);
                c.VatNum = QLatin1String(vat);
                c.Address = QStringLiteral("Λεωφόρος Κηφισίας 44");
            });
        }
    }
    void TearDown() override
    {
        SetModalDialogRunner(nullptr);
        CompanyTest::TearDown();
    }
};

// A column's width against what its title and values need.
int needed(const QTableView* grid, int column)
{
    return std::max(grid->horizontalHeader()->sectionSizeHint(column),
                    static_cast<const QAbstractItemView*>(grid)->sizeHintForColumn(column));
}

TEST_P(CustomerSearchColumns, TheNameTakesTheRoomAndTheVatNumberWhatItNeeds)
{
    TfrCreditCustSearch search(db());
    search.show();
    search.nameEdit()->setText(QStringLiteral("Ηλεκτρ"));
    bool seen = false;
    SetModalDialogRunner([&](QDialog& d) {
        auto* picker = qobject_cast<TfrPickCounterparty*>(&d);
        EXPECT_NE(picker, nullptr);
        if (!picker)
            return int(QDialog::Rejected);
        picker->show();
        QApplication::processEvents(); // fitted once shown, at its size
        auto* grid = picker->findChild<QTableWidget*>();
        EXPECT_NE(grid, nullptr);
        if (!grid)
            return int(QDialog::Rejected);
        EXPECT_EQ(grid->rowCount(), 2);
        const QHeaderView* titles = grid->horizontalHeader();
        const auto look = [&](const char* when) {
            SCOPED_TRACE(when);
            // The names whole, on one line; the address and the VAT number as wide as they need.
            EXPECT_TRUE(qv::test::ColumnReadsWhole(grid, 0));
            EXPECT_EQ(grid->rowHeight(0), grid->verticalHeader()->defaultSectionSize());
            for (int column : {1, 2}) {
                EXPECT_GE(grid->columnWidth(column), needed(grid, column) - 1) << "column " << column << " is cut";
                EXPECT_LE(grid->columnWidth(column), needed(grid, column) + 1) << "column " << column << " takes room";
            }
            // What is left is the name's: the columns fill the list, none past it.
            EXPECT_EQ(titles->length(), grid->viewport()->width());
            EXPECT_GT(grid->columnWidth(0), needed(grid, 0));
        };
        look("as it opens");
        qv::test::SaveScreenshot(picker, QStringLiteral("postings-customer-search"));
        picker->resize(picker->width() + 200, picker->height());
        QApplication::processEvents();
        look("made wider");
        picker->resize(picker->width() - 120, picker->height());
        QApplication::processEvents();
        look("made narrower");
        seen = true;
        picker->pick(0);
        return int(QDialog::Accepted);
    });
    search.searchByName();
    EXPECT_TRUE(seen);
    EXPECT_GT(search.xSCreditCustID, 0);
}

QV_INSTANTIATE_ENGINES(CustomerSearchColumns);

} // namespace
} // namespace qv::purchases
