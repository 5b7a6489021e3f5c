/*
 * Drives the three fee set-up windows by object name, clicking their buttons as a user would. What
 * a window tells the user gathers in the recording prompt, and comparing that list with the clicks
 * shows which step was refused and which wrote its row. A visible button means the step is still
 * open. The bag-fee and credit-VAT tests then open a second window on the same database, which has
 * to find the finished work by itself.
 */
#include "masterdata/ui/FeeSetupWindows.h"
#include "shell/app/TDmMain.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestDatabase.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// The fee set-up windows driven as a user would.
class FeeSetupWindowsTest : public test::CompanyTest {
protected:
    // findChild gives null for an unknown name and the callers use the result at once, so a
    // renamed button crashes the test instead of failing an expectation.
    static QPushButton* button(QWidget* w, const char* name) { return w->findChild<QPushButton*>(QLatin1String(name)); }
    static void pick(QComboBox* box, const QString& text)
    {
        box->setFocus();
        // The text must match an entry exactly: findText answers -1 otherwise, which leaves the
        // box with nothing chosen.
        box->setCurrentIndex(box->findText(text));
    }

    test::RecordingUserPrompt prompt;
};

} // namespace

// The bag-fee window makes the charge, then the item; opened again it
// offers nothing.
TEST_P(FeeSetupWindowsTest, BagFeeWindow)
{
    {
        TfrSetBagTax window(db());
        window.show();
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Εισαγωγή Περιβαλλοντικού Τέλους"));
        EXPECT_TRUE(window.findChild<QPlainTextEdit*>()->toPlainText().endsWith(
            QStringLiteral("ΠΡΟΣΟΧΗ!!! Η ΕΡΓΑΣΙΑ ΠΡΕΠΕΙ ΝΑ ΕΚΤΕΛΕΣΤΕΙ ΜΟΝΟ\nΜΙΑ ΦΟΡΑ.")));
        test::SaveScreenshot(&window, QStringLiteral("bag-fee-window"));
        // The item comes before its charge here, so it is refused and its button stays for a later
        // try.
        button(&window, "btnImportMtrl")->click();
        EXPECT_EQ(prompt.texts(), QStringList{TFeeSetup::ChargeFirst});
        EXPECT_TRUE(button(&window, "btnImportMtrl")->isVisible());
        prompt.clear();
        button(&window, "btnImportExpn")->click();
        EXPECT_FALSE(button(&window, "btnImportExpn")->isVisible());
        button(&window, "btnImportMtrl")->click();
        EXPECT_FALSE(button(&window, "btnImportMtrl")->isVisible());
        EXPECT_EQ(prompt.texts(), (QStringList{TFeeSetup::ChargeAdded, TFeeSetup::ItemAdded}));
    }
    TfrSetBagTax again(db());
    again.show();
    EXPECT_FALSE(button(&again, "btnImportExpn")->isVisible());
    EXPECT_FALSE(button(&again, "btnImportMtrl")->isVisible());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM MTRLS WHERE MtrType = 1")).toInt(), 1);
}

// The accommodation window needs its category, refuses an item of another
// category than its charge, and reminds of the item's value when it closes.
TEST_P(FeeSetupWindowsTest, AccommodationFeeWindow)
{
    TfrSetAcmdnTax window(db());
    window.show();
    auto* category = window.findChild<QComboBox*>(QStringLiteral("cbMyData_ExpCatId"));
    EXPECT_EQ(category->count(), 16);
    EXPECT_EQ(category->currentIndex(), -1);
    // Nothing is chosen yet, so this click yields only ChooseCategory, the first text in the list
    // checked after closing.
    button(&window, "btnImportExpn")->click();
    pick(category, QStringLiteral("(ΘΕΡ) Ξενοδοχεία 1-2 αστέρων 1,50€ (ανά Δωμ./Διαμ.)"));
    test::SaveScreenshot(&window, QStringLiteral("accommodation-fee-window"));
    button(&window, "btnImportExpn")->click();
    // The charge now holds the 1,50€ category; the 3,00€ one must not make its item.
    pick(category, QStringLiteral("(ΘΕΡ) Ξενοδοχεία 3 αστέρων 3,00€ (ανά Δωμ./Διαμ.)"));
    button(&window, "btnImportMtrl")->click();
    EXPECT_TRUE(button(&window, "btnImportMtrl")->isVisible());
    pick(category, QStringLiteral("(ΘΕΡ) Ξενοδοχεία 1-2 αστέρων 1,50€ (ανά Δωμ./Διαμ.)"));
    button(&window, "btnImportMtrl")->click();
    // The reminder EnterItemValue appears on closing, so the window closes before the texts are
    // compared.
    window.close();
    EXPECT_EQ(prompt.texts(), (QStringList{TFeeSetup::ChooseCategory, TFeeSetup::ChargeAdded, TFeeSetup::WrongCategory,
                                           TFeeSetup::ItemAdded, TFeeSetup::EnterItemValue}));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT MtrExpVal FROM MTRLS WHERE MtrlDesc = ?"), {TDmMain::ClimateFeeName}).toDouble(),
              1.5);
}

// The credit-VAT window makes its two items once.
TEST_P(FeeSetupWindowsTest, CreditVatWindow)
{
    TfrSetCreditVatItems window(db());
    window.show();
    EXPECT_FALSE(window.MtrlExists());
    button(&window, "btnImportMtrl")->click();
    EXPECT_TRUE(window.MtrlExists());
    EXPECT_FALSE(button(&window, "btnImportMtrl")->isVisible());
    EXPECT_EQ(prompt.texts(), QStringList{TFeeSetup::CreditVatAdded});
    TfrSetCreditVatItems again(db());
    again.show();
    EXPECT_FALSE(button(&again, "btnImportMtrl")->isVisible());
}

QV_INSTANTIATE_ENGINES(FeeSetupWindowsTest);
