// A counterparty's name of 80 characters in the purchases' windows: the
// collections' and payments' lists, the entry's customer search, its list of
// counterparties found and its drop-down, the received documents and their
// detail. Both engines (instantiated with the suite in CollectionWindowsTest.cpp).
#include "tests/purchases/PurchaseWindowsFixture.h"

#include "tests/support/FakeGsis.h"
#include "tests/support/FakeMyDataDownload.h"
#include "tests/support/GridTexts.h"
#include "tests/support/LaptopScreenshot.h"
#include "tests/support/LongNames.h"
#include "tests/support/WholeOnScreen.h"

#include <QComboBox>
#include <QTableView>
#include <QTableWidget>
#include <functional>
#include <gtest/gtest.h>

namespace qv::purchases {
namespace {

using test::PurchaseWindows;
using qv::test::EightyCharacterName;
using qv::test::LaptopWindowInside;
using qv::test::ShownIn;

TEST_P(PurchaseWindows, ALongNameReadsFromItsStartAndWholeInItsTipInEveryWindow)
{
    const QString withAddress = EightyCharacterName + QStringLiteral(" (ΕΡΜΟΥ 10)");
    const int longOne = addCustomer(EightyCharacterName, QStringLiteral("800000051"), QString());
    postEntry(AccountKind::Customer, longOne, 50);
    postEntry(AccountKind::Supplier, longOne, 30);

    using Look = std::function<void(const ShownIn&, const QString&)>;
    struct Case {
        const char* window;
        std::function<void(const Look&)> open;
    };
    const auto list = [&](AccountKind kind, const QString& picture) {
        return [=, this](const Look& look) {
            // A work window beside the main window's side bar on a laptop's
            // screen, narrower than the name with its address.
            TfrCreditList w(db(), kind, receipt());
            w.resize(800, LaptopWindowInside.height());
            w.show();
            QApplication::processEvents();
            const QList<int> rows = rowsOf(w, longOne);
            ASSERT_EQ(rows.size(), 1);
            look({w.grid(), rows.first(), columnOf(w, QStringLiteral("CustName"))}, withAddress);
            if (!picture.isEmpty())
                qv::test::SaveScreenshotWithCellTip(&w, w.grid(), rows.first(), columnOf(w, QStringLiteral("CustName")),
                                                    picture);
        };
    };
    // A purchase of a supplier the registry names with the long name, downloaded as the list's command does.
    qv::test::FakeMyDataDownload mydata{QStringLiteral("user"), QStringLiteral("key")};
    mydata.serve();
    qv::test::FakeGsis gsis;
    qv::test::GsisEntry issuer;
    issuer.afm = QStringLiteral("094019245");
    issuer.onomasia = EightyCharacterName;
    issuer.activities = {{QStringLiteral("1"), QStringLiteral("ΕΜΠΟΡΙΟ"), QStringLiteral("1"), QStringLiteral("ΚΥΡΙΑ")}};
    gsis.registry({issuer});
    mydata.setDocuments(400001000000201LL, 1, 2);
    giveLogins();
    const auto received = [&](const Look& look) {
        // A work window beside the main window's side bar on a laptop's screen.
        TFrmMRequest w(db(), {});
        w.resize(1000, LaptopWindowInside.height());
        w.show();
        w.downloadAction()->trigger();
        QApplication::processEvents();
        ASSERT_EQ(w.list().rowCount(), 1);
        // The name takes the room the document's columns and its amounts leave.
        const int name = columnOf(w, QStringLiteral("CustName"));
        look({w.grid(), 0, name}, EightyCharacterName);
        EXPECT_EQ(qv::test::GridNotWhole(w.grid()), QStringList{});
        qv::test::SaveScreenshotWithCellTip(&w, w.grid(), 0, columnOf(w, QStringLiteral("CustName")),
                                            QStringLiteral("received-documents-long-name"));
        // Its detail: the supplier's field.
        w.selectRow(0);
        w.editCurrent();
        auto* detail = windows->lastEditor<TFrmMdataDetail>();
        ASSERT_NE(detail, nullptr);
        detail->show();
        detail->tabs()->setCurrentIndex(1);
        detail->resize(480, detail->height()); // made narrower by the user
        QApplication::processEvents();
        look({detail->headerField(QStringLiteral("Προμηθευτής"))}, EightyCharacterName);
    };

    const Case cases[] = {
        {"Παραστατικά αγορών My Data", received},
        {"Εισπράξεις Πελατών", list(AccountKind::Customer, QStringLiteral("collections-list-long-name"))},
        {"Πληρωμές Προμηθευτών", list(AccountKind::Supplier, {})},
        {"Αναζήτηση Πελάτη: οι πελάτες που βρέθηκαν",
         [&](const Look& look) {
             TfrCreditCustSearch search(db());
             search.show();
             search.nameEdit()->setText(QStringLiteral("ΡΟΔΟ"));
             SetModalDialogRunner([&](QDialog& d) {
                 auto* picker = qobject_cast<TfrPickCounterparty*>(&d);
                 if (!picker)
                     return int(QDialog::Rejected);
                 // Narrowed by the user, the name no longer fits on the two lines of its row.
                 picker->show();
                 picker->resize(420, picker->height());
                 QApplication::processEvents();
                 look({picker->findChild<QTableWidget*>(), 0, 0}, EightyCharacterName);
                 picker->pick(0);
                 return int(QDialog::Accepted);
             });
             search.searchByName();
             // The name picked, in the search's box.
             look({search.nameEdit()}, withAddress);
         }},
        {"Nέα Είσπραξη: ο πελάτης",
         [&](const Look& look) {
             TfrNewCredit entry(db(), AccountKind::Customer, -1, receipt());
             entry.show();
             entry.customerBox()->setCurrentIndex(entry.customerBox()->findData(longOne));
             look({entry.customerBox()}, withAddress);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        bool looked = false;
        c.open([&](const ShownIn& where, const QString& text) {
            looked = true;
            EXPECT_TRUE(qv::test::ReadsFromItsStartAndWholeInItsTip(where, text));
        });
        EXPECT_TRUE(looked);
    }
}

} // namespace
} // namespace qv::purchases
