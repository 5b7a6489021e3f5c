/*
 * Checks the rules of the small master tables (units, payment methods, movement purposes, VAT
 * rows, VAT exemptions and carriers) at the level of their data modules, without windows. The
 * usual path is to open a module with a mode and a key, change its record directly, call
 * fieldChanged and then save or remove, after which the module's state and the table are compared.
 * Rules on a field come back as a field name with a message, while missing rows and use by other
 * records are thrown as Error and key clashes as DbError. Many checks are tables of cases run one
 * after another on the same database, so a case that saves leaves its row for the later ones.
 */
#include "masterdata/Carriers.h"
#include "masterdata/MtrlUnits.h"
#include "masterdata/Payments.h"
#include "masterdata/ShipKinds.h"
#include "masterdata/VatCategories.h"
#include "masterdata/VatExemptions.h"
#include "shell/core/DataChangedBus.h"
#include "tests/masterdata/MasterTestKit.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestDatabase.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// Runs every test on a company database from the kit and reads the outcome back with plain SQL.
class MemberChecksTest : public test::CompanyTest {
protected:
    // Reads one number, be it a count, a column or a condition. NULL also becomes 0, so a test
    // that must tell the two apart asks the scalar itself.
    int count(const char* sql) { return db().scalar(QString::fromUtf8(sql)).toInt(); }
};

} // namespace

// ---- measurement units -------------------------------------------------------------

TEST_P(MemberChecksTest, UnitFieldChecksInOrder)
{
    // One attempt to save: what is opened, what is filled in and what the save answers. An empty
    // field and message mean that it must go through.
    struct Case {
        const char* name;
        std::function<void(TMtrlUnit&)> fill;
        OpenMode mode;
        // -1 opens a new unit, another value is the MtrunitID to edit or copy.
        int key;
        const char* field;
        const char* message;
    } cases[] = {
        {"no shortcut", [](TMtrlUnit& u) { u.Name = QStringLiteral("Χ"); }, OpenMode::Edit, -1, "Shortcut",
         "Παρακαλώ καταχωρήστε την σύντμηση της μονάδας μέτρησης."},
        {"no name", [](TMtrlUnit& u) { u.Shortcut = QStringLiteral("ΧΡ"); }, OpenMode::Edit, -1, "Name",
         "Παρακαλώ καταχωρήστε την περιγραφή της μονάδας μέτρησης."},
        {"neither: shortcut first", [](TMtrlUnit&) {}, OpenMode::Edit, -1, "Shortcut",
         "Παρακαλώ καταχωρήστε την σύντμηση της μονάδας μέτρησης."},
        {"taken shortcut, other case", [](TMtrlUnit& u) { u.Shortcut = QStringLiteral("τεμ"), u.Name = QStringLiteral("Χ"); },
         OpenMode::Edit, -1, "Shortcut", "Η σύντμηση της μονάδας μέτρησης είναι ήδη καταχωρημένη."},
        {"copy keeps the shortcut", [](TMtrlUnit&) {}, OpenMode::Copy, 2, "Shortcut",
         "Η σύντμηση της μονάδας μέτρησης είναι ήδη καταχωρημένη."},
        {"rename to a taken shortcut", [](TMtrlUnit& u) { u.Shortcut = QStringLiteral("ΚΙΛ"); }, OpenMode::Edit, 1, "", ""},
        {"optional codes empty", [](TMtrlUnit& u) { u.Shortcut = QStringLiteral("ΝΕΑ"), u.Name = QStringLiteral("Νέα"); },
         OpenMode::Edit, -1, "", ""},
    };
    // The order counts: the rename to ΚΙΛ succeeds and stays in the table, so it stands after the
    // copy that is refused for the same shortcut.
    for (const Case& c : cases) {
        TNewMtrlUnitDM dm(db());
        dm.open(c.mode, {c.key});
        c.fill(dm.record());
        // The record is written to directly, so the module has to be told; without this the save
        // may find nothing to store.
        dm.fieldChanged();
        // Saves and gives back the refused field with its message, or two empty texts when the
        // save went through.
        const auto [field, message] = test::SaveRefusal(dm);
        EXPECT_EQ(field, QLatin1String(c.field)) << c.name;
        EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.name;
    }
    // The taken shortcut stops new units and copies but not the edit of an existing one, so units
    // 1 and 2 now share ΚΙΛ.
    EXPECT_EQ(count("SELECT COUNT(*) FROM MTRUNITS WHERE Shortcut = 'ΚΙΛ'"), 2);
    // Codes left empty are stored as NULL and not as empty text; the condition yields 1 when both
    // are.
    EXPECT_EQ(count("SELECT MeasurementUnitUbl IS NULL AND InterCode IS NULL FROM MTRUNITS WHERE Shortcut = 'ΝΕΑ'"), 1);
}

// Follows the key a new or copied unit receives, what a copy carries over and which keys cannot be
// opened.
TEST_P(MemberChecksTest, UnitKeysCopiesAndRefusals)
{
    TNewMtrlUnitDM dm(db());
    dm.open(OpenMode::Edit, {-1});
    // The largest key in the test data is 11, so the new unit gets 12 on opening, before anything
    // is saved.
    EXPECT_EQ(dm.record().MtrunitID, 12); // largest + 1 whatever gaps lie below
    EXPECT_EQ(dm.state(), EditState::Insert);

    // Gives the source both codes, so that the empty UBL code of the copy is a dropped value and
    // not one that was never there.
    db().exec(QStringLiteral("UPDATE MTRUNITS SET InterCode = 'KGM', MeasurementUnitUbl = 'KGM' WHERE MtrunitID = 2"));
    dm.open(OpenMode::Copy, {2});
    EXPECT_EQ(dm.record().Shortcut, QStringLiteral("ΚΙΛ"));
    EXPECT_EQ(dm.record().InterCode, QStringLiteral("KGM"));
    EXPECT_EQ(dm.record().MyData_measurementUnit, 2);
    EXPECT_TRUE(dm.record().MeasurementUnitUbl.isEmpty());
    // Still 12, because the first new unit was never saved and so used up no key.
    EXPECT_EQ(dm.record().MtrunitID, 12);

    // Key 0 means nothing is selected when copying, but is looked up like any other key when
    // editing.
    struct Refused {
        OpenMode mode;
        int key;
        const char* message;
    } refused[] = {
        {OpenMode::Copy, 0, "Πρέπει να επιλέξετε κάποια μονάδα μέτρησης\r\nγια να κάνετε αντιγραφή."},
        {OpenMode::Edit, 0, "Η μονάδα μέτρησης 0 δεν βρέθηκε."},
        {OpenMode::Edit, 77, "Η μονάδα μέτρησης 77 δεν βρέθηκε."},
    };
    for (const Refused& r : refused) {
        try {
            dm.open(r.mode, {r.key});
            // Reached only when the open did not throw; the failure is recorded and the loop goes
            // on with the next case.
            ADD_FAILURE() << r.message;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(r.message));
        }
    }

    db().exec(QStringLiteral("DELETE FROM MTRUNITS"));
    dm.open(OpenMode::Edit, {-1});
    // With an empty table there is no largest key, and numbering starts at 1.
    EXPECT_EQ(dm.record().MtrunitID, 1);
}

// A save must write just the changed columns, announce itself once, and notice a row that has
// disappeared.
TEST_P(MemberChecksTest, UnitChangesOnlyWhatWasChangedAndTellsTheLists)
{
    // The spy has to listen before the first save, or a wrongly sent signal would go unseen.
    QSignalSpy told(&DataChangedBus::current(), &DataChangedBus::dataChanged);
    TNewMtrlUnitDM dm(db());
    dm.open(OpenMode::Edit, {3});
    EXPECT_EQ(dm.state(), EditState::Browse);
    EXPECT_FALSE(dm.save()); // nothing changed: nothing stored, nobody told
    EXPECT_EQ(told.count(), 0);
    dm.record().MeasurementUnitUbl = QStringLiteral("LTR");
    dm.fieldChanged();
    // The move from Browse to Edit is what lets the next save store something; the save brings it
    // back to Browse.
    EXPECT_EQ(dm.state(), EditState::Edit);
    // Another workstation renames the unit meanwhile; its change stays.
    db().exec(QStringLiteral("UPDATE MTRUNITS SET Name = 'ΛΙΤΡΟ' WHERE MtrunitID = 3"));
    EXPECT_TRUE(dm.save());
    EXPECT_EQ(dm.state(), EditState::Browse);
    // Both changes are in the row: the name from the other workstation and the UBL code from here.
    // Writing the whole record would have brought the old name back.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Name || '/' || MeasurementUnitUbl FROM MTRUNITS WHERE MtrunitID = 3")).toString(),
              QStringLiteral("ΛΙΤΡΟ/LTR"));
    // One signal for the one save that stored something; its first argument tells the lists which
    // table to read again.
    ASSERT_EQ(told.count(), 1);
    EXPECT_EQ(told.first().first().toInt(), Msg::WM_REFRESH_UNITS);

    // The row went away meanwhile: the save says so.
    dm.record().Name = QStringLiteral("x");
    dm.fieldChanged();
    db().exec(QStringLiteral("DELETE FROM MTRUNITS WHERE MtrunitID = 3"));
    // No row is left to update, so the save must report this instead of passing as done.
    const auto [field, message] = test::SaveRefusal(dm);
    EXPECT_EQ(message, QStringLiteral("Η μονάδα μέτρησης 3 δεν βρέθηκε."));
}

// Delete asks first, then looks for materials that use the unit, and only then removes it.
TEST_P(MemberChecksTest, UnitDeleteIsRefusedWhileAMaterialUsesIt)
{
    test::RecordingUserPrompt prompt;
    // The new material uses unit 8, while unit 9 stays free for the delete that succeeds.
    db().exec(QStringLiteral("INSERT INTO MTRLS (Kind, MtrlCode, MtrlDesc, VatCat, MtrunitID) VALUES (1, 'U-1', 'x', 3, 8)"));
    TNewMtrlUnitDM dm(db());
    dm.open(OpenMode::Edit, {8});
    prompt.answer(PromptButton::No);
    // A no ends the delete quietly with false, even though the unit is in use, so the question
    // comes before the use check.
    EXPECT_FALSE(dm.remove());
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("Διαγραφή εγγραφής ;")});
    prompt.answer(PromptButton::Yes);
    try {
        dm.remove();
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Η μονάδα ΚΙΒΩΤΙΟ δεν μπορεί να διαγραφεί.\r\nΥπάρχουν καταχωρημένες εγγραφές σε είδη ή υπηρεσίες."));
    }
    // The refused delete must leave the row in place.
    EXPECT_EQ(count("SELECT COUNT(*) FROM MTRUNITS WHERE MtrunitID = 8"), 1);
    dm.open(OpenMode::Edit, {9});
    prompt.answer(PromptButton::Yes);
    EXPECT_TRUE(dm.remove());
    EXPECT_EQ(count("SELECT COUNT(*) FROM MTRUNITS WHERE MtrunitID = 9"), 0);
}

// Two workstations draw the same next key; the second save is refused by the
// table's key and leaves nothing behind.
TEST_P(MemberChecksTest, UnitKeyTakenMeanwhileIsRefusedWhole)
{
    // A second connection to the same database plays the other workstation.
    std::unique_ptr<Database> other = testDb().openAnother();
    TNewMtrlUnitDM first(db());
    TNewMtrlUnitDM second(*other);
    first.open(OpenMode::Edit, {-1});
    // Both modules are opened before either saves, which is how they come to hold the same key.
    second.open(OpenMode::Edit, {-1});
    ASSERT_EQ(first.record().MtrunitID, second.record().MtrunitID);
    // The shortcuts differ on purpose, so the clash can only come from the key and not from the
    // check for a taken shortcut.
    first.record().Shortcut = QStringLiteral("Α1");
    first.record().Name = QStringLiteral("Α");
    first.fieldChanged();
    second.record().Shortcut = QStringLiteral("Β1");
    second.record().Name = QStringLiteral("Β");
    second.fieldChanged();
    EXPECT_TRUE(first.save());
    // A DbError and not a field message: the number was free when it was drawn, and only the table
    // itself sees the clash.
    EXPECT_THROW(second.save(), DbError);
    EXPECT_EQ(second.state(), EditState::Insert); // still open to be corrected
    EXPECT_EQ(count("SELECT COUNT(*) FROM MTRUNITS WHERE Shortcut = 'Β1'"), 0);
    // The second connection belongs to this thread and is closed before its Database object goes.
    other->closeThreadConnection();
}

// ---- payment methods ---------------------------------------------------------------

TEST_P(MemberChecksTest, PaymentFieldChecksInOrder)
{
    // Each case fills all but one of the needed values, so the message can only be about the one
    // left out; the last two cover a taken code and a complete method.
    struct Case {
        const char* name;
        std::function<void(TPayment&)> fill;
        const char* field;
        const char* message;
    } cases[] = {
        {"no code", [](TPayment& p) { p.Name = QStringLiteral("Χ"), p.MyData_paymentMethodType = 3; }, "PaymentID",
         "Παρακαλώ καταχωρήστε τον κωδικό του τρόπου πληρωμής."},
        {"no name", [](TPayment& p) { p.PaymentID = 4000, p.MyData_paymentMethodType = 3; }, "Name",
         "Παρακαλώ καταχωρήστε την περιγραφή του τρόπου πληρωμής."},
        {"no myDATA type", [](TPayment& p) { p.PaymentID = 4000, p.Name = QStringLiteral("Χ"); }, "MyData_paymentMethodType",
         "Παρακαλώ επιλέξτε τον κωδικό τρόπου πληρωμής MyData."},
        {"cash code taken",
         [](TPayment& p) { p.PaymentID = 1000, p.Name = QStringLiteral("Χ"), p.MyData_paymentMethodType = 3; }, "PaymentID",
         "Ο κωδικός του τρόπου πληρωμής είναι ήδη καταχωρημένος."},
        {"card through a terminal",
         [](TPayment& p) { p.PaymentID = 4000, p.Name = QStringLiteral("POS"), p.MyData_paymentMethodType = 7, p.CashierPaymentType = 2; },
         "", ""},
    };
    for (const Case& c : cases) {
        TNewPaymentDM dm(db());
        // Every case starts from a new method, so nothing filled in by the one before can hide a
        // missing value.
        dm.open(OpenMode::Edit, {-1});
        // Unlike a unit, a new payment method gets no number; the code is empty until the user
        // types one.
        EXPECT_FALSE(dm.record().PaymentID.has_value());
        c.fill(dm.record());
        dm.fieldChanged();
        const auto [field, message] = test::SaveRefusal(dm);
        EXPECT_EQ(field, QLatin1String(c.field)) << c.name;
        EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.name;
    }
    // Only the last case was saved, and the optional terminal setting went into the row with it.
    EXPECT_EQ(count("SELECT CashierPaymentType FROM PAYMENT WHERE PaymentID = 4000"), 2);
}

// Covers the locked cash method, a copy without a code, a rename through the code, and the delete
// of used and unused methods.
TEST_P(MemberChecksTest, PaymentCashIsReadOnlyCodesRenameAndUseRefusesDelete)
{
    test::RecordingUserPrompt prompt;
    TNewPaymentDM dm(db());
    dm.open(OpenMode::Edit, {1000});
    EXPECT_TRUE(dm.isReadOnly());
    // On a read-only method a reported change is ignored: the state stays at Browse, and both save
    // and delete return false without asking anything.
    dm.fieldChanged();
    EXPECT_EQ(dm.state(), EditState::Browse);
    EXPECT_FALSE(dm.save());
    EXPECT_FALSE(dm.remove());
    EXPECT_TRUE(prompt.texts().isEmpty());

    dm.open(OpenMode::Copy, {2001});
    // The code names the method and must be unique, so the copy takes the other values and leaves
    // this one to be typed.
    EXPECT_FALSE(dm.record().PaymentID.has_value());
    EXPECT_EQ(dm.record().Name, QStringLiteral("Πίστωση 30 ημερών"));
    EXPECT_EQ(dm.record().MyData_paymentMethodType, 5);

    // A retyped code renames the method in one go.
    dm.open(OpenMode::Edit, {3001});
    // The module has to remember the code it was opened with to find the row, since the record
    // already holds the new one.
    dm.record().PaymentID = 3002;
    dm.record().Name = QStringLiteral("Προείσπραξη");
    dm.fieldChanged();
    EXPECT_TRUE(dm.save());
    // The old code is gone and the new one carries the new name, so the row was changed in place
    // and not copied.
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAYMENT WHERE PaymentID = 3001"), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Name FROM PAYMENT WHERE PaymentID = 3002")).toString(), QStringLiteral("Προείσπραξη"));
    // Renaming onto another method's code is refused by the key and changes nothing.
    dm.record().PaymentID = 3000;
    // The name is changed together with the code, to show below that a refused save stores neither
    // of them.
    dm.record().Name = QStringLiteral("Άλλο");
    dm.fieldChanged();
    EXPECT_THROW(dm.save(), DbError);
    EXPECT_EQ(dm.state(), EditState::Edit); // still open to be corrected
    // Both rows are read again: 3002 has kept its name and 3000 was not overwritten.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Name FROM PAYMENT WHERE PaymentID = 3002")).toString(), QStringLiteral("Προείσπραξη"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Name FROM PAYMENT WHERE PaymentID = 3000")).toString(),
              QStringLiteral("Κατάθεση σε τράπεζα"));

    // Customer 1 now uses method 2003, which blocks its delete, while 2002 is used by nobody here.
    db().exec(QStringLiteral("UPDATE CUSTOMERS SET PaymentID = 2003 WHERE CustID = 1"));
    // A null message marks a method that can be deleted.
    struct Use {
        int payment;
        const char* message;
    } uses[] = {
        {2003, "Η εγγραφή δεν μπορεί να διαγραφεί\r\nγιατί έχει ανατεθεί σε πελάτη."},
        {2002, nullptr},
    };
    for (const Use& u : uses) {
        dm.open(OpenMode::Edit, {u.payment});
        // Needed for both cases, since the user is asked before the use is checked.
        prompt.answer(PromptButton::Yes);
        if (u.message) {
            try {
                dm.remove();
                ADD_FAILURE() << u.payment;
            } catch (const Error& e) {
                EXPECT_EQ(e.message(), QString::fromUtf8(u.message));
            }
        } else {
            EXPECT_TRUE(dm.remove());
        }
    }
    // Of the two only 2003, the one in use, is left.
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAYMENT WHERE PaymentID IN (2002, 2003)"), 1);
}

// Customers and documents name a method by its code, so a used code is kept.
TEST_P(MemberChecksTest, PaymentCodeInUseIsNotRetyped)
{
    // The invoice uses method 2002, which gives the second case its reason; the first one rests on
    // a customer of the test data.
    db().exec(QStringLiteral("INSERT INTO INVOICES (InvID, SeriesID, InvNum, InvDate, CustID, PaymentID, LowVat) "
                             "VALUES (900, 7302, 0, ?, 2, 2002, 0)"),
              {QDate(2024, 5, 10)});
    // The third case retypes 2003 as -3: a negative code counts as none. As it is refused, 2003 is
    // still there for the last case to rename.
    struct Case {
        int from;
        int to;
        const char* message; // empty: renamed
    } cases[] = {
        {2001, 2501, "Ο κωδικός του τρόπου πληρωμής δεν μπορεί να αλλάξει\r\nγιατί έχει ανατεθεί σε πελάτη."},
        {2002, 2502, "Ο κωδικός του τρόπου πληρωμής δεν μπορεί να αλλάξει\r\nγιατί έχει χρησιμοποιηθεί σε τιμολόγιο."},
        {2003, -3, "Παρακαλώ καταχωρήστε τον κωδικό του τρόπου πληρωμής."},
        {2003, 2503, ""},
    };
    for (const Case& c : cases) {
        TNewPaymentDM dm(db());
        dm.open(OpenMode::Edit, {c.from});
        dm.record().PaymentID = c.to;
        dm.fieldChanged();
        const auto [field, message] = test::SaveRefusal(dm);
        EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.from;
        // A refusal always points at the code field; a successful save names no field.
        EXPECT_EQ(field, message.isEmpty() ? QString() : QStringLiteral("PaymentID")) << c.from;
        // The old code has vanished after a rename, giving 0, and is still there after a refusal,
        // giving 1.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM PAYMENT WHERE PaymentID = ?"), {c.from}).toInt(),
                  message.isEmpty() ? 0 : 1)
            << c.from;
    }
    // The refused change left the invoice with the method it had.
    EXPECT_EQ(count("SELECT COUNT(*) FROM INVOICES WHERE PaymentID = 2002"), 1);
}

// ---- movement purposes -------------------------------------------------------------------

TEST_P(MemberChecksTest, ShipKindChecksKeysAndCopies)
{
    // Here the fill step also receives a record whose key is already drawn, which the case with
    // the taken key makes use of.
    struct Case {
        const char* name;
        OpenMode mode;
        int key;
        std::function<void(TShipKind&)> fill;
        const char* field;
        const char* message;
    } cases[] = {
        {"no name", OpenMode::Edit, -1, [](TShipKind& s) { s.MyData_movePerpose = 1; }, "ShipKindName",
         "Παρακαλώ καταχωρήστε την περιγραφή του σκοπού διακίνησης."},
        {"no purpose", OpenMode::Edit, -1, [](TShipKind& s) { s.ShipKindName = QStringLiteral("Χ"); }, "MyData_movePerpose",
         "Παρακαλώ επιλέξτε τον κωδικό σκοπού διακίνησης MyData."},
        {"copy of storage loses its purpose", OpenMode::Copy, 2, [](TShipKind&) {}, "MyData_movePerpose",
         "Παρακαλώ επιλέξτε τον κωδικό σκοπού διακίνησης MyData."},
        {"key taken meanwhile", OpenMode::Edit, -1,
         [this](TShipKind& s) {
             s.ShipKindName = QStringLiteral("Χ"), s.MyData_movePerpose = 1;
             // This runs between open and save, so the row takes the key just drawn, as a second
             // workstation would. The save must check the key again and not rely on what it found
             // on opening.
             db().exec(QStringLiteral("INSERT INTO SHIPKINDS (ShipKindId, ShipKindName, MyData_movePerpose) VALUES (?, 'Άλλος', 1)"),
                       {s.ShipKindId});
         },
         "ShipKindId", "Ο κωδικός του σκοπού διακίνησης είναι ήδη καταχωρημένος."},
        {"copy of a sale keeps it", OpenMode::Copy, 1, [](TShipKind&) {}, "", ""},
    };
    for (const Case& c : cases) {
        TNewShipKindDM dm(db());
        dm.open(c.mode, {c.key});
        c.fill(dm.record());
        dm.fieldChanged();
        const auto [field, message] = test::SaveRefusal(dm);
        EXPECT_EQ(field, QLatin1String(c.field)) << c.name;
        EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.name;
    }
    // The rival row had taken the key drawn in the case before, so the copy of the sale was saved
    // under the next one, 9, with its purpose.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT MyData_movePerpose FROM SHIPKINDS WHERE ShipKindId = 9")).toInt(), 1);
    TNewShipKindDM dm(db());
    dm.open(OpenMode::Edit, {3});
    // Some purposes are protected: canDelete tells so beforehand, and remove returns false by
    // itself as well.
    EXPECT_FALSE(dm.canDelete());
    EXPECT_FALSE(dm.remove());
    db().exec(QStringLiteral("DELETE FROM SHIPKINDS"));
    dm.open(OpenMode::Edit, {-1});
    // As with the units, an empty table starts again at 1.
    EXPECT_EQ(dm.record().ShipKindId, 1);
}

// ---- VAT categories and exemptions ---------------------------------------------------------

TEST_P(MemberChecksTest, VatRowsAreNamedByCategoryAndRate)
{
    // A category has one row for each rate it has had, so a row is found by VatID and VatPercent
    // together; category 3 has 21, 23 and 24 here.
    TNewVatCategDM dm(db());
    dm.open(OpenMode::Edit, {3, 24.0});
    EXPECT_FALSE(dm.isReadOnly());
    EXPECT_EQ(dm.record().VatName, QStringLiteral("ΦΠΑ 24%"));
    dm.record().ACNESEX = QStringLiteral("70.00.24");
    dm.fieldChanged();
    EXPECT_TRUE(dm.save());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ACNESEX FROM VAT WHERE VatID = 3 AND VatPercent = 24")).toString(),
              QStringLiteral("70.00.24"));
    // The row of the same category at 23 keeps its account, so the save used the rate in its
    // condition too.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ACNESEX FROM VAT WHERE VatID = 3 AND VatPercent = 23")).toString(),
              QStringLiteral("57"));

    dm.open(OpenMode::Edit, {3, 23.0});
    EXPECT_TRUE(dm.isReadOnly()); // a past rate period

    // A key of -1 means no selection and has its own message; other unknown keys are reported with
    // category and rate.
    struct Refused {
        ListKey key;
        const char* message;
    } refused[] = {
        {{-1, -1.0}, "Δεν έχετε επιλέξει κάποια κατηγορία\r\nΦ.Π.Α. για μεταβολή."},
        {{0, 0.0}, "Η κατηγορία Φ.Π.Α. 0 (0,00%) δεν βρέθηκε."},
        {{3, 1024.5}, "Η κατηγορία Φ.Π.Α. 3 (1.024,50%) δεν βρέθηκε."},
    };
    // Removes category 0 first, so that the key of zeros really has no row to find.
    db().exec(QStringLiteral("DELETE FROM VAT WHERE VatID = 0"));
    for (const Refused& r : refused) {
        try {
            dm.open(OpenMode::Edit, r.key);
            ADD_FAILURE() << r.message;
        } catch (const Error& e) {
            // The rate is shown with two decimals, a dot for thousands and a decimal comma: 1024.5
            // reads 1.024,50.
            EXPECT_EQ(e.message(), QString::fromUtf8(r.message));
        }
    }
    // A refresh finds a category's first rate period, in the list's order.
    MasterList list(db(), VatCategsListSpec());
    list.open();
    // A key with only the category matches its first row in the current order, which is the one at
    // 21.
    EXPECT_EQ(list.indexOf({3}), list.indexOf({3, 21.0}));
    list.sortBy(QStringLiteral("VatPercent"));
    // Sorting by the same column again turns the order round, so the first row of category 3 is
    // now the one at 24.
    list.sortBy(QStringLiteral("VatPercent")); // descending
    EXPECT_EQ(list.indexOf({3}), list.indexOf({3, 24.0}));
    EXPECT_FALSE(list.indexOf({9}).has_value());

    // A second open rate of a category is refused by the database.
    const QString addRate = QStringLiteral("INSERT INTO VAT (VatID, VatPercent, VatLowPercent, VatName) VALUES (3, 25, 17, 'x')");
    EXPECT_THROW(db().exec(addRate), DbError);
    // Still the three rows for 21, 23 and 24; the refused insert added nothing.
    EXPECT_EQ(count("SELECT COUNT(*) FROM VAT WHERE VatID = 3"), 3);
    // A new rate takes over when the current one is closed with it.
    {
        // Closing the old rate and adding the new one belong together, so that there is never a
        // moment seen by others without an open rate. The update has to come first, because the
        // insert is refused while another rate is open.
        Transaction tx(db());
        db().exec(QStringLiteral("UPDATE VAT SET EndDate = ? WHERE VatID = 3 AND EndDate IS NULL"),
                  {QDateTime(QDate(2026, 12, 31), QTime(0, 0))});
        db().exec(addRate);
        tx.commit();
    }
    // Just one open row is left, and it is the one at 25.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT VatPercent FROM VAT WHERE VatID = 3 AND EndDate IS NULL")).toDouble(), 25.0);
}

// The UBL code of an exemption can be set and cleared, and neither save sends a signal to the
// lists.
TEST_P(MemberChecksTest, VatExemptionKeepsItsUblCodeWithoutTellingAnyone)
{
    QSignalSpy told(&DataChangedBus::current(), &DataChangedBus::dataChanged);
    TNewVatExemptionDM dm(db());
    const QList<LookupItem> codes = dm.UblCodes();
    ASSERT_FALSE(codes.isEmpty());
    EXPECT_EQ(codes.first().text, QStringLiteral("VATEX-EU-79-C - Ποσά που δεν περιλαμβάνονται στη φορολογητέα αξία"));
    dm.open(OpenMode::Edit, {14});
    // Stores the number of the UBL code, not the text offered in the lookup.
    dm.record().VatExemptionUblId = 12;
    dm.fieldChanged();
    EXPECT_TRUE(dm.save());
    EXPECT_EQ(dm.state(), EditState::Browse);
    EXPECT_EQ(count("SELECT VatExemptionUblId FROM AADE_VatExemptionCategory WHERE MyData_vatExemptionCategory = 14"), 12);
    // An emptied choice must reach the table as NULL; count would show that as 0, so the value is
    // tested directly below.
    dm.record().VatExemptionUblId.reset();
    dm.fieldChanged();
    EXPECT_TRUE(dm.save());
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT VatExemptionUblId FROM AADE_VatExemptionCategory "
                                           "WHERE MyData_vatExemptionCategory = 14")).isNull());
    // Two saves have gone through by now, and neither was announced.
    EXPECT_EQ(told.count(), 0);
    try {
        // For the other tables -1 opens a new record, but here it means that nothing was selected.
        dm.open(OpenMode::Edit, {-1});
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Δεν έχετε επιλέξει κάποια κατηγορία\r\nΕξαίρεσης Φ.Π.Α. για μεταβολή."));
    }
}

// ---- carriers ------------------------------------------------------------------------------

TEST_P(MemberChecksTest, CarrierChecksDefaultsCopiesAndUse)
{
    // One module is used throughout: it keeps the carrier saved by the last case, whose key the
    // later steps need.
    TNewCarrierDM dm(db());
    dm.open(OpenMode::Edit, {-1});
    EXPECT_EQ(dm.record().Branch, 0);
    EXPECT_EQ(dm.record().CountryID, 1000);
    EXPECT_TRUE(dm.record().IsActive);

    // Spaces alone count as no VAT number. The last case shows that the check digit is not tested:
    // for 12345678 the weighted sum is 1004, which leaves 3 after division by 11, so a number
    // ending in 9 does not fit and is still saved.
    struct Case {
        const char* name;
        std::function<void(TCarrier&)> fill;
        const char* field;
        const char* message;
    } cases[] = {
        {"no name", [](TCarrier& c) { c.VatNumber = QStringLiteral("094014201"); }, "Name",
         "Παρακαλώ καταχωρήστε την επωνυμία του μεταφορέα."},
        {"blank VAT number", [](TCarrier& c) { c.Name = QStringLiteral("Μ"), c.VatNumber = QStringLiteral("  "); }, "VatNumber",
         "Παρακαλώ καταχωρήστε τον Α.Φ.Μ. του μεταφορέα."},
        {"no branch", [](TCarrier& c) { c.Name = QStringLiteral("Μ"), c.VatNumber = QStringLiteral("1"), c.Branch.reset(); }, "Branch",
         "Παρακαλώ καταχωρήστε τον κωδικό\r\nυποκαταστήματος του μεταφορέα."},
        {"no country", [](TCarrier& c) { c.Name = QStringLiteral("Μ"), c.VatNumber = QStringLiteral("1"), c.CountryID.reset(); },
         "CountryID", "Παρακαλώ καταχωρήστε την χώρα του μεταφορέα."},
        {"wrong check digit accepted",
         [](TCarrier& c) { c.Name = QStringLiteral("Ταχυμεταφορές Α.Ε."), c.VatNumber = QStringLiteral("123456789"), c.Email1 = QStringLiteral("a@b.gr"); },
         "", ""},
    };
    for (const Case& c : cases) {
        // Opening anew restores the defaults, among them the branch and country that two of the
        // cases clear.
        dm.open(OpenMode::Edit, {-1});
        c.fill(dm.record());
        dm.fieldChanged();
        const auto [field, message] = test::SaveRefusal(dm);
        EXPECT_EQ(field, QLatin1String(c.field)) << c.name;
        EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.name;
    }
    // The module still holds the last case, the only one saved, and its record now carries the
    // key.
    const int id = dm.record().CarrierID;
    EXPECT_GT(id, 0); // drawn by the database
    // An address part that was never filled in is stored as NULL.
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT StreetNumber FROM CARRIERS WHERE CarrierID = ?"), {id}).isNull());

    dm.open(OpenMode::Copy, {id});
    EXPECT_EQ(dm.record().Name, QStringLiteral("Ταχυμεταφορές Α.Ε."));
    EXPECT_EQ(dm.record().Email1, QStringLiteral("a@b.gr"));
    // The key stays 0 in a copy until it is saved, since the database hands it out; the name and
    // mail are carried over.
    EXPECT_EQ(dm.record().CarrierID, 0);

    test::RecordingUserPrompt prompt;
    // One invoice uses both the carrier and payment method 2002, so it blocks the delete of
    // either.
    db().exec(QStringLiteral("INSERT INTO INVOICES (InvID, SeriesID, InvNum, InvDate, CustID, PaymentID, LowVat, CarrierID) "
                             "VALUES (900, 7302, 0, ?, 1, 2002, 0, ?)"),
              {QDate(2024, 5, 10), id});
    dm.open(OpenMode::Edit, {id});
    prompt.answer(PromptButton::Yes);
    try {
        dm.remove();
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Ο μεταφορέας Ταχυμεταφορές Α.Ε. δεν μπορεί να διαγραφεί.\r\n"
                                              "Υπάρχουν καταχωρημένες εγγραφές σε παραστατικά."));
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM CARRIERS"), 1);
    // The document's payment method cannot go either.
    TNewPaymentDM payment(db());
    // Method 2002 is not tied to a customer here, so the refusal gives the invoice as its reason.
    payment.open(OpenMode::Edit, {2002});
    prompt.answer(PromptButton::Yes);
    try {
        payment.remove();
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Η εγγραφή δεν μπορεί να διαγραφεί\r\nγιατί έχει χρησιμοποιηθεί σε τιμολόγιο."));
    }
    // The invoice lets go of the carrier. The module is still open on it after the refused delete,
    // so the delete can be repeated without opening it again.
    db().exec(QStringLiteral("UPDATE INVOICES SET CarrierID = NULL"));
    prompt.answer(PromptButton::Yes);
    EXPECT_TRUE(dm.remove());
    EXPECT_EQ(count("SELECT COUNT(*) FROM CARRIERS"), 0);
}

// Covers the links built from a carrier's mail and web address; an empty or blank value gives an
// invalid URL that callers can test for.
TEST(CarrierLinks, MailAndWebLinksFollowTheirRules)
{
    EXPECT_FALSE(CarrierMailLink(QString()).isValid());
    // A domain in Greek letters is accepted as well.
    EXPECT_EQ(CarrierMailLink(QStringLiteral("info@μεταφορές.gr")).scheme(), QStringLiteral("mailto"));
    EXPECT_FALSE(CarrierWebLink(QStringLiteral("  ")).isValid());
    // An address without a scheme gets https in front, while one that already has http is kept and
    // not raised to https.
    EXPECT_EQ(CarrierWebLink(QStringLiteral("www.example.gr")).toString(), QStringLiteral("https://www.example.gr"));
    EXPECT_EQ(CarrierWebLink(QStringLiteral("http://example.gr")).toString(), QStringLiteral("http://example.gr"));
    // Only the exact lower-case schemes are taken as they stand.
    EXPECT_EQ(CarrierWebLink(QStringLiteral("HTTPS://example.gr")), QUrl(QStringLiteral("https://HTTPS://example.gr")));
}

// Supplies the engines for the TEST_P cases; the plain link test above needs no database and does
// not depend on it.
QV_INSTANTIATE_ENGINES(MemberChecksTest);
