#include "documents/ui/TfrNewInv.h"

#include "tests/documents/EditorWindowFixture.h"
#include "tests/masterdata/CustomerSaves.h"
#include "tests/support/GridTexts.h"
#include "tests/support/LaptopScreenshot.h"
#include "tests/support/LongNames.h"
#include "tests/support/Screenshot.h"

#include <QAction>
#include <QHeaderView>

namespace qv::test {
namespace {

// A long customer name reads from its start in "Επωνυμία", filled by the
// look-up and when the saved document opens again, and its tooltip holds it
// whole above the search hint; a name that fits keeps the hint alone.
TEST_P(EditorWindow, ALongNameReadsFromItsStartAndWholeInItsTooltip)
{
    const QString longName = QStringLiteral("ΚΑΤΑΣΚΕΥΕΣ ΚΑΙ ΕΜΠΟΡΙΑ ΕΙΔΩΝ ΣΠΙΤΙΟΥ ΚΑΙ ΚΗΠΟΥ ΑΝΩΝΥΜΗ ΕΤΑΙΡΕΙΑ "
                                            "ΜΕ ΕΝΑ ΟΝΟΜΑ ΠΟΥ ΔΕΝ ΧΩΡΑΕΙ ΕΥΚΟΛΑ");
    const QString hint = QStringLiteral("Πιέστε * και Enter για αναζήτηση με Επωνυμία");
    addCustomer(longName, QStringLiteral("800000051"));
    const auto readsWhole = [&](TfrNewInv& w, const char* when) {
        SCOPED_TRACE(when);
        QApplication::processEvents();
        QLineEdit* name = w.nameEdit();
        ASSERT_EQ(name->text(), longName);
        ASSERT_LT(name->width(), name->fontMetrics().horizontalAdvance(longName)) << "the name is cut";
        EXPECT_LT(DrawnCursorX(name), name->width() / 4) << "the box shows the name's start";
        EXPECT_EQ(name->toolTip(), longName + QLatin1Char('\n') + hint);
    };

    // On a laptop's screen.
    const auto openOnLaptop = [&](TNewInvRequest request) -> TfrNewInv& {
        TfrNewInv& w = open(request);
        w.resize(test::LaptopWindowInside);
        QApplication::processEvents();
        return w;
    };
    TfrNewInv& w = openOnLaptop({});
    enterInvoice(w, kInvoice, QStringLiteral("800000051"), QStringLiteral("εμπορευμα 24*"), QStringLiteral("2"));
    readsWhole(w, "found by its VAT number");
    // Enter in the VAT number moved on to the name, which Tab's focus selects whole.
    w.vatEdit()->setFocus(Qt::TabFocusReason);
    w.nameEdit()->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(w.nameEdit()->selectedText(), longName);
    readsWhole(w, "focused by Tab");
    EXPECT_EQ(w.vatEdit()->toolTip(), QStringLiteral("Πιέστε * και Enter για αναζήτηση με ΑΦΜ")) << "the VAT number fits";
    prompt.answer(PromptButton::Yes);
    prompt.answer(PromptButton::No);
    w.postAction()->trigger();
    const int invId = w.Data().doc().header().InvID;
    ASSERT_GT(invId, 0);

    TfrNewInv& again = openOnLaptop({tInvCmd::cmeditInvo, invId});
    readsWhole(again, "opened again");
    test::SaveLaptopScreenshot(&again, QStringLiteral("document-editor-long-name"));

    // A name that fits: the hint alone.
    TfrNewInv& fits = openOnLaptop({});
    enterInvoice(fits, kInvoice, QStringLiteral("090000045"), QStringLiteral("εμπορευμα 24*"), QStringLiteral("1"));
    EXPECT_EQ(fits.nameEdit()->text(), QStringLiteral("Ηλεκτρικά Είδη Μαρουσίου Μονοπρόσωπη Ι.Κ.Ε."));
    EXPECT_GE(fits.nameEdit()->width(), fits.nameEdit()->fontMetrics().horizontalAdvance(fits.nameEdit()->text()));
    EXPECT_EQ(fits.nameEdit()->toolTip(), hint);
}

TEST_P(EditorWindow, ACustomerNotFoundIsOfferedForAddingAndAStarInAnotherColumnDoesNothing)
{
    TfrNewInv& w = open();
    pick(w.seriesBox(), kInvoice);
    typeField(w.vatEdit(), QStringLiteral("999999999"));
    EXPECT_EQ(dialogs, QStringList{"qv::TfrAddCust"});
    EXPECT_TRUE(w.vatEdit()->text().isEmpty());

    const int last = w.linesGrid()->model()->rowCount() - 1;
    w.linesGrid()->setCurrentIndex(w.linesGrid()->model()->index(last, TInvLinesModel::MtrlCode));
    TypeText(w.linesGrid(), QStringLiteral("*"));
    QApplication::processEvents();
    EXPECT_EQ(dialogs, QStringList{"qv::TfrAddCust"});
}

// Names from the registry come in capitals without accents: a part of one,
// typed in small letters with its accents, opens the search with the names
// that hold it, and the customer chosen there fills the document; only a
// name nowhere to be found is offered for adding.
TEST_P(EditorWindow, APartOfANameTypedWithAccentsFindsTheCustomerInCapitals)
{
    const int builder = addCustomer(QStringLiteral("ΔΟΜΙΚΑ ΥΛΙΚΑ ΠΑΠΑΔΟΠΟΥΛΟΣ Α.Ε."), QStringLiteral("094019245"));
    TfrNewInv& w = open();
    pick(w.seriesBox(), kInvoice);
    typeField(w.nameEdit(), QStringLiteral("δομικά υλικά"));
    EXPECT_EQ(dialogs, QStringList{"qv::TfrSearchInvCust"});
    EXPECT_EQ(w.nameEdit()->text(), QStringLiteral("ΔΟΜΙΚΑ ΥΛΙΚΑ ΠΑΠΑΔΟΠΟΥΛΟΣ Α.Ε."));
    EXPECT_EQ(w.vatEdit()->text(), QStringLiteral("094019245"));
    EXPECT_EQ(w.Data().doc().header().CustID.value_or(0), builder);

    // A final sigma typed finds the capital sigma inside a name.
    typeField(w.nameEdit(), QStringLiteral("παπαδόπουλος"));
    EXPECT_EQ(dialogs, (QStringList{"qv::TfrSearchInvCust", "qv::TfrSearchInvCust"}));
    EXPECT_EQ(w.Data().doc().header().CustID.value_or(0), builder);

    typeField(w.nameEdit(), QStringLiteral("κατασκευαστική"));
    EXPECT_EQ(dialogs, (QStringList{"qv::TfrSearchInvCust", "qv::TfrSearchInvCust", "qv::TfrAddCust"}));

    // A "*" of the user's says where the rest stands: "υλικά*" is a name
    // that begins so, and none does.
    typeField(w.nameEdit(), QStringLiteral("υλικά*"));
    EXPECT_EQ(dialogs, (QStringList{"qv::TfrSearchInvCust", "qv::TfrSearchInvCust", "qv::TfrAddCust", "qv::TfrAddCust"}));
    typeField(w.nameEdit(), QStringLiteral("*υλικά*"));
    EXPECT_EQ(dialogs.size(), 5);
    EXPECT_EQ(dialogs.last(), QStringLiteral("qv::TfrSearchInvCust"));
    EXPECT_EQ(w.Data().doc().header().CustID.value_or(0), builder);
}

} // namespace

// The counterparty search tells two customers named alike apart by their
// names: each name reads whole, and the columns left empty (their phones)
// leave it their room. Pictured as a user sees it over the editor.
TEST_P(EditorWindow, TheCounterpartySearchReadsNamesAlikeWhole)
{
    const auto save = [this](const QString& name, const QString& vat) {
        return SaveCustomer(db(), -1, [&](TCustomer& c) {
            c.CustName = name;
            c.VatNum = vat;
            c.Address = QStringLiteral("26ης Οκτωβρίου 54");
            c.Zip = QStringLiteral("54627");
            c.City = QStringLiteral("Θεσσαλονίκη");
            FillDomesticCustomer(c);
        });
    };
    const QString partnership = QStringLiteral("ΔΟΜΙΚΑ ΥΛΙΚΑ ΠΑΠΑΔΟΠΟΥΛΟΣ ΚΩΝΣΤΑΝΤΙΝΟΣ ΚΑΙ ΣΙΑ Ο.Ε.");
    const QString limited = QStringLiteral("ΔΟΜΙΚΑ ΥΛΙΚΑ ΠΑΠΑΔΟΠΟΥΛΟΣ ΚΩΝΣΤΑΝΤΙΝΟΣ ΚΑΙ ΣΙΑ Ε.Ε.");
    const int chosen = save(partnership, QStringLiteral("094019245"));
    save(limited, QStringLiteral("800123456"));

    QStringList names;
    SetModalDialogRunner([&](QDialog& dialog) {
        auto* search = qobject_cast<TfrSearchInvCust*>(&dialog);
        if (!search)
            return int(QDialog::Rejected);
        search->show();
        QApplication::processEvents();
        QTableView* grid = search->grid();
        QHeaderView* header = grid->horizontalHeader();
        constexpr int name = 0;
        constexpr int phone = 4;
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            names << grid->model()->index(row, name).data().toString();
            EXPECT_TRUE(CellReadsWhole(grid, row, name)) << names.last().toStdString();
        }
        for (int column = 1; column < header->count(); ++column)
            if (!header->isSectionHidden(column)) {
                EXPECT_TRUE(ColumnReadsWhole(grid, column)) << column;
            }
        // The empty phones take no more than their title.
        EXPECT_EQ(grid->model()->index(0, phone).data().toString(), QString());
        EXPECT_LE(header->sectionSize(phone), header->sectionSizeHint(phone) + 2);
        SaveScreenshot(search, QStringLiteral("counterparty-search"));
        grid->setCurrentIndex(grid->model()->index(1, 0)); // the partnership, by its name
        return int(TfrSearchInvCust::Chosen);
    });
    TfrNewInv& w = open();
    w.resize(LaptopWindowInside);
    pick(w.seriesBox(), kInvoice);
    typeField(w.nameEdit(), QStringLiteral("παπαδόπουλος"));
    EXPECT_EQ(names, (QStringList{limited, partnership}));
    EXPECT_EQ(w.Data().doc().header().CustID.value_or(0), chosen);
    EXPECT_EQ(w.nameEdit()->text(), partnership);
}

} // namespace qv::test
