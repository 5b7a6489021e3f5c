#include "masterdata/MtrlUnits.h"
#include "shell/core/DataChangedBus.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestDatabase.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace qv;

namespace {

class MemberChecksTest : public test::CompanyTest {
protected:
    int count(const char* sql) { return db().scalar(QString::fromUtf8(sql)).toInt(); }

    // Saves and answers the refusal: the field and its message, or the
    // message of any other refusal with an empty field.
    template <class Dm>
    std::pair<QString, QString> refusal(Dm& dm)
    {
        try {
            dm.save();
        } catch (const FieldError& e) {
            return {e.field(), e.message()};
        } catch (const Error& e) {
            return {QString(), e.message()};
        }
        return {};
    }
};

} // namespace

// ---- measurement units -------------------------------------------------------------

TEST_P(MemberChecksTest, UnitFieldChecksInOrder)
{
    struct Case {
        const char* name;
        std::function<void(TMtrlUnit&)> fill;
        OpenMode mode;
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
    for (const Case& c : cases) {
        TNewMtrlUnitDM dm(db());
        dm.open(c.mode, {c.key});
        c.fill(dm.record());
        dm.fieldChanged();
        const auto [field, message] = refusal(dm);
        EXPECT_EQ(field, QLatin1String(c.field)) << c.name;
        EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.name;
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM MTRUNITS WHERE Shortcut = 'ΚΙΛ'"), 2);
    EXPECT_EQ(count("SELECT MeasurementUnitUbl IS NULL AND InterCode IS NULL FROM MTRUNITS WHERE Shortcut = 'ΝΕΑ'"), 1);
}

TEST_P(MemberChecksTest, UnitKeysCopiesAndRefusals)
{
    TNewMtrlUnitDM dm(db());
    dm.open(OpenMode::Edit, {-1});
    EXPECT_EQ(dm.record().MtrunitID, 12); // largest + 1 whatever gaps lie below
    EXPECT_EQ(dm.state(), EditState::Insert);

    db().exec(QStringLiteral("UPDATE MTRUNITS SET InterCode = 'KGM', MeasurementUnitUbl = 'KGM' WHERE MtrunitID = 2"));
    dm.open(OpenMode::Copy, {2});
    EXPECT_EQ(dm.record().Shortcut, QStringLiteral("ΚΙΛ"));
    EXPECT_EQ(dm.record().InterCode, QStringLiteral("KGM"));
    EXPECT_EQ(dm.record().MyData_measurementUnit, 2);
    EXPECT_TRUE(dm.record().MeasurementUnitUbl.isEmpty());
    EXPECT_EQ(dm.record().MtrunitID, 12);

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
            ADD_FAILURE() << r.message;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(r.message));
        }
    }

    db().exec(QStringLiteral("DELETE FROM MTRUNITS"));
    dm.open(OpenMode::Edit, {-1});
    EXPECT_EQ(dm.record().MtrunitID, 1);
}

TEST_P(MemberChecksTest, UnitChangesOnlyWhatWasChangedAndTellsTheLists)
{
    QSignalSpy told(&DataChangedBus::current(), &DataChangedBus::dataChanged);
    TNewMtrlUnitDM dm(db());
    dm.open(OpenMode::Edit, {3});
    EXPECT_EQ(dm.state(), EditState::Browse);
    EXPECT_FALSE(dm.save()); // nothing changed: nothing stored, nobody told
    EXPECT_EQ(told.count(), 0);
    dm.record().MeasurementUnitUbl = QStringLiteral("LTR");
    dm.fieldChanged();
    EXPECT_EQ(dm.state(), EditState::Edit);
    // Another workstation renames the unit meanwhile; its change stays.
    db().exec(QStringLiteral("UPDATE MTRUNITS SET Name = 'ΛΙΤΡΟ' WHERE MtrunitID = 3"));
    EXPECT_TRUE(dm.save());
    EXPECT_EQ(dm.state(), EditState::Browse);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Name || '/' || MeasurementUnitUbl FROM MTRUNITS WHERE MtrunitID = 3")).toString(),
              QStringLiteral("ΛΙΤΡΟ/LTR"));
    ASSERT_EQ(told.count(), 1);
    EXPECT_EQ(told.first().first().toInt(), Msg::WM_REFRESH_UNITS);

    // The row went away meanwhile: the save says so.
    dm.record().Name = QStringLiteral("x");
    dm.fieldChanged();
    db().exec(QStringLiteral("DELETE FROM MTRUNITS WHERE MtrunitID = 3"));
    const auto [field, message] = refusal(dm);
    EXPECT_EQ(message, QStringLiteral("Η μονάδα μέτρησης 3 δεν βρέθηκε."));
}

TEST_P(MemberChecksTest, UnitDeleteIsRefusedWhileAMaterialUsesIt)
{
    test::RecordingUserPrompt prompt;
    db().exec(QStringLiteral("INSERT INTO MTRLS (Kind, MtrlCode, MtrlDesc, VatCat, MtrunitID) VALUES (1, 'U-1', 'x', 3, 8)"));
    TNewMtrlUnitDM dm(db());
    dm.open(OpenMode::Edit, {8});
    prompt.answer(PromptButton::No);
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
    std::unique_ptr<Database> other = testDb().openAnother();
    TNewMtrlUnitDM first(db());
    TNewMtrlUnitDM second(*other);
    first.open(OpenMode::Edit, {-1});
    second.open(OpenMode::Edit, {-1});
    ASSERT_EQ(first.record().MtrunitID, second.record().MtrunitID);
    first.record().Shortcut = QStringLiteral("Α1");
    first.record().Name = QStringLiteral("Α");
    first.fieldChanged();
    second.record().Shortcut = QStringLiteral("Β1");
    second.record().Name = QStringLiteral("Β");
    second.fieldChanged();
    EXPECT_TRUE(first.save());
    EXPECT_THROW(second.save(), DbError);
    EXPECT_EQ(second.state(), EditState::Insert); // still open to be corrected
    EXPECT_EQ(count("SELECT COUNT(*) FROM MTRUNITS WHERE Shortcut = 'Β1'"), 0);
    other->closeThreadConnection();
}

QV_INSTANTIATE_ENGINES(MemberChecksTest);
