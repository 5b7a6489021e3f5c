#include "documents/ui/TfrNewInv.h"

#include "documents/ui/TInvLinesModel.h"
#include "masterdata/ui/GridFooter.h"
#include "masterdata/ui/MaterialWindows.h"
#include "shell/core/StandardQuestions.h"
#include "shell/core/DataChangedBus.h"
#include "shell/ui/DateEdit.h"
#include "shell/ui/HeaderLayout.h"
#include "shell/ui/WindowPlacement.h"
#include "tests/documents/EditorWindowFixture.h"
#include "tests/masterdata/CustomerSaves.h"
#include "tests/support/GridTexts.h"
#include "tests/support/Screenshot.h"
#include "tests/support/LaptopScreenshot.h"
#include "tests/support/ScopedTimeZone.h"

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>

namespace qv::test {
namespace {

// The editor's fields beside the lines: the stay of an accommodation
// business, the carriers, the lines grid's numbers, the material window from
// the material search, the window's place and the e-mail queue.
class EditorFields : public EditorWindowDbTest {
protected:
    TNewInvContext context() override
    {
        TNewInvContext c = EditorWindowDbTest::context();
        c.openMaterial = MaterialWindow(db(), 0);
        return c;
    }

    // A day typed into a date box over what it showed and the box left with Enter.
    void enterDay(TDateEdit* edit, const QDate& day)
    {
        edit->setFocus();
        edit->selectAll();
        TypeText(edit, day.toString(QStringLiteral("ddMMyyyy")));
        QTest::keyClick(edit, Qt::Key_Return);
        QApplication::processEvents();
    }
    QDate storedDay(int invId, const char* column)
    {
        return value(QStringLiteral("SELECT %1 FROM INVOICES WHERE InvID = ?").arg(QLatin1String(column)), {invId})
            .toDateTime()
            .date();
    }
    // "Καταχώρηση" answered Yes, and no print yet.
    int saveWithoutPrinting(TfrNewInv& w)
    {
        prompt.answer(PromptButton::Yes);
        prompt.answer(PromptButton::No);
        w.postAction()->trigger();
        return w.Data().doc().header().InvID;
    }
    QStringList titles() const
    {
        QStringList t;
        for (int c = 0; c < TInvLinesModel::ColumnCount; ++c)
            t << window->linesGrid()->model()->headerData(c, Qt::Horizontal).toString();
        return t;
    }

    int answerDialog(QDialog& dialog) override
    {
        if (auto* search = qobject_cast<TfrSearchInvMtrl*>(&dialog); search && materialCommand) {
            dialogs << dialog.metaObject()->className();
            seenMaterials << search->rowCount();
            QPushButton* button = materialCommand == Copy ? search->copyButton() : search->newButton();
            EXPECT_TRUE(button->isEnabled());
            QTest::mouseClick(button, Qt::LeftButton);
            chosenAfterAdding = search->xSrchMtrlName();
            return chosenAfterAdding.isEmpty() ? QDialog::Rejected : QDialog::Accepted;
        }
        if (auto* material = qobject_cast<TfrNewMtrl*>(&dialog)) {
            dialogs << dialog.metaObject()->className();
            // A new material, or the copy, under its own description and the next code.
            auto* code = qobject_cast<QLineEdit*>(material->fieldWidget(QStringLiteral("MtrlCode")));
            auto* description = qobject_cast<QLineEdit*>(material->fieldWidget(QStringLiteral("MtrlDesc")));
            code->setFocus();
            code->selectAll();
            TypeText(code, QStringLiteral("*"));
            description->setFocus();
            description->selectAll();
            TypeText(description, newDescription);
            // The unit by its key, the VAT category by its position (24 %).
            auto* unit = qobject_cast<QComboBox*>(material->fieldWidget(QStringLiteral("MtrunitID")));
            unit->setCurrentIndex(unit->findData(1));
            qobject_cast<QComboBox*>(material->fieldWidget(QStringLiteral("VatCat")))->setCurrentIndex(3);
            material->saveRecord();
            return material->result();
        }
        return EditorWindowDbTest::answerDialog(dialog);
    }

    enum MaterialCommand { None, New, Copy };
    MaterialCommand materialCommand = None;
    QString newDescription;
    QString chosenAfterAdding;
};

// The stay of a guest: its two days are stored and read back; leaving its
// end after a change asks whether the lines take its nights, and Yes gives
// every line that quantity.
TEST_P(EditorFields, AStayIsStoredAndItsNightsBecomeTheLinesQuantity)
{
    setParams(QStringLiteral("IsHotel = 1"));
    TfrNewInv& w = open();
    EXPECT_TRUE(w.hotelPanel()->isVisible());
    EXPECT_TRUE(w.stayStartEdit()->text().trimmed().isEmpty()); // no stay yet
    enterInvoice(w, kInvoice, QStringLiteral("090000045"), QStringLiteral("εμπορευμα 24*"), QStringLiteral("1"));
    typeCell(1, TInvLinesModel::MtrlDesc, QStringLiteral("ΕΜΠΟΡΕΥΜΑ 6%*"), false);
    QApplication::processEvents();
    leaveLine(1);
    ASSERT_EQ(w.Data().doc().lines().size(), 2);

    enterDay(w.stayStartEdit(), QDate(2024, 5, 7));
    EXPECT_TRUE(prompt.texts().isEmpty()); // only leaving the end asks
    prompt.answer(PromptButton::Yes);
    enterDay(w.stayEndEdit(), QDate(2024, 5, 10));
    EXPECT_EQ(prompt.texts(), QStringList{TfrNewInv::StayQuantity});
    for (int row : {0, 1})
        EXPECT_EQ(cell(row, TInvLinesModel::Qty), TInvLinesModel::quantityText(3)) << row;
    // Leaving the end again without a change asks nothing; No keeps the quantities.
    prompt.clear();
    enterDay(w.stayEndEdit(), QDate(2024, 5, 10));
    EXPECT_TRUE(prompt.texts().isEmpty());
    prompt.answer(PromptButton::No);
    enterDay(w.stayEndEdit(), QDate(2024, 5, 12));
    EXPECT_EQ(prompt.texts(), QStringList{TfrNewInv::StayQuantity});
    EXPECT_EQ(cell(0, TInvLinesModel::Qty), TInvLinesModel::quantityText(3));
    // A stay without a night (ending on its first day) asks nothing: a Yes
    // would give every line 0 pieces.
    prompt.clear();
    enterDay(w.stayEndEdit(), QDate(2024, 5, 7));
    EXPECT_TRUE(prompt.texts().isEmpty());
    EXPECT_EQ(cell(0, TInvLinesModel::Qty), TInvLinesModel::quantityText(3));
    prompt.answer(PromptButton::No);
    enterDay(w.stayEndEdit(), QDate(2024, 5, 12));
    EXPECT_EQ(prompt.texts(), QStringList{TfrNewInv::StayQuantity});
    SaveLaptopScreenshot(&w, QStringLiteral("document-editor-stay"));

    prompt.clear();
    const int invId = saveWithoutPrinting(w);
    EXPECT_EQ(storedDay(invId, "HotelStartDate"), QDate(2024, 5, 7));
    EXPECT_EQ(storedDay(invId, "HotelEndDate"), QDate(2024, 5, 12));
    EXPECT_EQ(value(QStringLiteral("SELECT SUM(Qty) FROM INVLINES WHERE InvID = ?"), {invId}).toDouble(), 6.0);

    TfrNewInv& again = open({tInvCmd::cmeditInvo, invId});
    EXPECT_EQ(again.stayStartEdit()->date(), QDate(2024, 5, 7));
    EXPECT_EQ(again.stayEndEdit()->date(), QDate(2024, 5, 12));

    // A workstation of another business shows the transport instead.
    setParams(QStringLiteral("IsHotel = 0"));
    EXPECT_FALSE(open().hotelPanel()->isVisible());
}

// A stay's nights are its calendar days, whatever the hours between its two
// midnights: across the start of summer time (a day of 23 hours) and its end
// (25) as on any other days. The lines take them, and so does the
// accommodation fee of the stay.
TEST_P(EditorFields, AStayCountsItsCalendarNightsAcrossSummerTime)
{
    ScopedTimeZone athens("Europe/Athens");
    setParams(QStringLiteral("IsHotel = 1"));
    const int fee = addMaterial(QStringLiteral("ΦΔ"), 2, 0, 1.50, 1.50);
    setParams(QStringLiteral("AcmdnTaxSeriesID = 7107, AcmdnTaxMtrlID = %1").arg(fee));
    struct Case {
        QDate start, end;
        int nights;
    } cases[] = {
        {{2024, 3, 30}, {2024, 4, 2}, 3},   // summer time starts on 31 March: 71 hours
        {{2024, 10, 26}, {2024, 10, 29}, 3}, // and ends on 27 October: 73 hours
        {{2024, 5, 7}, {2024, 5, 10}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start.toString(Qt::ISODate).toStdString());
        TfrNewInv& w = open();
        enterInvoice(w, kInvoice, QStringLiteral("090000045"), QStringLiteral("εμπορευμα 24*"), QStringLiteral("1"));
        enterDay(w.stayStartEdit(), c.start);
        prompt.answer(PromptButton::Yes);
        enterDay(w.stayEndEdit(), c.end);
        EXPECT_EQ(cell(0, TInvLinesModel::Qty), TInvLinesModel::quantityText(c.nights));
        prompt.clear();
        const int stay = saveWithoutPrinting(w);
        ASSERT_GT(stay, 0);
        EXPECT_EQ(value(QStringLiteral("SELECT Qty FROM INVLINES WHERE InvID = ?"), {stay}).toDouble(), c.nights);

        TfrNewInv& feeDocument = open({tInvCmd::cmnewAcmdnTaxInvo, -1, -1, stay});
        ASSERT_EQ(feeDocument.Data().doc().lines().size(), 1);
        EXPECT_EQ(feeDocument.Data().doc().lines().first().MtrlCode, QStringLiteral("ΦΔ"));
        EXPECT_EQ(cell(0, TInvLinesModel::Qty), TInvLinesModel::quantityText(c.nights));
    }
}

// Quantities with three decimals, prices with up to four (a fuel's 1.859
// stays 1,859), both editions' titles.
TEST_P(EditorFields, TheLinesGridShowsQuantitiesAndPricesWithTheirDecimals)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Greek, QLocale::Greece));
    TfrNewInv& w = open();
    EXPECT_EQ(titles(), (QStringList{"Κωδ. είδους", "Περιγραφή", "Μ.Μ.", "Ποσότητα", "Τιμή", "Εκπτ. %", "Καθ. αξία",
                                     "ΦΠΑ", "Αξία ΦΠΑ", "Αξία"}));
    enterInvoice(w, kInvoice, QStringLiteral("090000045"), QStringLiteral("εμπορευμα 24*"), QStringLiteral("40"));
    typeCell(0, TInvLinesModel::Price, QStringLiteral("1,859"));
    leaveLine(0);
    EXPECT_EQ(cell(0, TInvLinesModel::Price), QStringLiteral("1,859"));
    EXPECT_EQ(cell(0, TInvLinesModel::Qty), QStringLiteral("40,000"));
    EXPECT_EQ(cell(0, TInvLinesModel::Amount), QStringLiteral("74,36"));
    ASSERT_EQ(w.Data().doc().lines().size(), 1);
    EXPECT_EQ(w.Data().doc().lines().at(0).Price, 1.859);

    const struct {
        double price;
        int decimals;
        const char* shown;
    } cases[] = {
        {1.859, 4, "1,859"}, {10, 4, "10,00"}, {1.85951, 4, "1,8595"}, {0.5, 4, "0,50"},
        {12.3456, 4, "12,3456"}, {1.8595, 3, "1,86"}, {1.8585, 3, "1,859"}, {45, 3, "45,00"}, {2.25, 3, "2,25"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TInvLinesModel::priceText(c.price, c.decimals), QString::fromUtf8(c.shown)) << c.price;
    EXPECT_EQ(TDocumentEdition::General().priceShownDecimals, 4);
    EXPECT_EQ(TDocumentEdition::Doctors().priceShownDecimals, 3);
    QLocale::setDefault(before);
}

// Every carrier with its branch, a deactivated one too, so that an old
// document shows its own; a carrier saved meanwhile is offered at once.
TEST_P(EditorFields, TheCarriersShowTheirBranchAndAnOldDocumentKeepsItsOwn)
{
    const auto addCarrier = [&](int branch, bool active) {
        return db()
            .scalar(QStringLiteral("INSERT INTO CARRIERS (Name, VatNumber, Branch, CountryID, IsActive) "
                                   "VALUES ('Ταχυμεταφορές Βορρά Α.Ε.', '094444444', ?, 1000, ?) RETURNING CarrierID"),
                    {branch, active ? 1 : 0})
            .toInt();
    };
    addCarrier(0, true);
    const int branchTwo = addCarrier(2, true);
    const int note = issued(kDeliveryNote, customer, {{QStringLiteral("000004"), 1}});
    db().exec(QStringLiteral("UPDATE INVOICES SET CarrierID = ? WHERE InvID = ?"), {branchTwo, note});
    db().exec(QStringLiteral("UPDATE CARRIERS SET IsActive = 0 WHERE CarrierID = ?"), {branchTwo});

    TfrNewInv& w = open({tInvCmd::cmeditInvo, note});
    QStringList offered;
    for (int i = 0; i < w.carrierBox()->count(); ++i)
        offered << w.carrierBox()->itemText(i);
    EXPECT_TRUE(offered.contains(QStringLiteral("Ταχυμεταφορές Βορρά Α.Ε. (ΥΠΟΚ 0)"))) << offered.join(u'|').toStdString();
    EXPECT_TRUE(offered.contains(QStringLiteral("Ταχυμεταφορές Βορρά Α.Ε. (ΥΠΟΚ 2)")));
    EXPECT_EQ(w.carrierBox()->currentText(), QStringLiteral("Ταχυμεταφορές Βορρά Α.Ε. (ΥΠΟΚ 2)"));

    TfrNewInv& fresh = open();
    pick(fresh.seriesBox(), kDeliveryNote);
    const int before = fresh.carrierBox()->count();
    addCarrier(5, true);
    BroadcastFormMessage(Msg::WM_REFRESH_CARRIERS);
    EXPECT_EQ(fresh.carrierBox()->count(), before + 1);
    EXPECT_GE(fresh.carrierBox()->findText(QStringLiteral("Ταχυμεταφορές Βορρά Α.Ε. (ΥΠΟΚ 5)")), 0);
}

// A window larger than the work area is shrunk to it and centred; where it
// was left, and the small grids' columns, are kept on this workstation.
TEST_P(EditorFields, TheWindowFitsTheWorkAreaAndIsKeptWhereItWasLeft)
{
    TfrNewInv& w = open();
    const QRect area = w.screen()->availableGeometry();
    EXPECT_TRUE(area.contains(QRect(w.pos(), w.size()))) << w.width() << "x" << w.height();
    EXPECT_EQ(w.x() - area.left(), (area.width() - w.width()) / 2);
    EXPECT_EQ(w.y() - area.top(), (area.height() - w.height()) / 2);

    const QRect left(area.left() + 10, area.top() + 20, w.width() - 30, w.height() - 40);
    w.resize(left.size());
    w.move(left.topLeft());
    SizeColumnByHand(w.prepaymentsGrid()->horizontalHeader(), 1, 177);
    SizeColumnByHand(w.correlatedGrid()->horizontalHeader(), 3, 211);
    QApplication::processEvents();
    prompt.answer(PromptButton::No); // a new document is left unsaved
    w.close();
    ASSERT_FALSE(w.isVisible());

    TfrNewInv& again = open();
    EXPECT_EQ(QRect(again.pos(), again.size()), left);
    EXPECT_EQ(again.prepaymentsGrid()->horizontalHeader()->sectionSize(1), 177);
    EXPECT_EQ(again.correlatedGrid()->horizontalHeader()->sectionSize(3), 211);

    // A place kept on a larger screen is fitted into this one.
    QFile kept(WindowPlacementFile(TfrNewInv::PlacementName));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly | QIODevice::Truncate));
    kept.write(QStringLiteral("%1 %2 %3 %4").arg(area.left() + 900).arg(area.top()).arg(area.width() + 500).arg(area.height()).toLatin1());
    kept.close();
    TfrNewInv& moved = open();
    EXPECT_TRUE(area.contains(QRect(moved.pos(), moved.size())));

    // The rule by itself: a kept place inside the area stays; others are fitted
    // and centred, the frame with its title bar inside the area (a place is the
    // frame's corner and the size inside it).
    const QRect work(0, 0, 1366, 728);
    const QMargins titleBar(1, 30, 1, 1);
    const struct {
        QRect kept;
        QSize size;
        QMargins frame;
        QRect placed;
    } cases[] = {
        {QRect(), QSize(1100, 760), {}, QRect(133, 0, 1100, 728)},
        {QRect(), QSize(900, 600), {}, QRect(233, 64, 900, 600)},
        {QRect(40, 30, 1000, 600), QSize(1100, 760), {}, QRect(40, 30, 1000, 600)},
        {QRect(800, 30, 1000, 600), QSize(1100, 760), {}, QRect(183, 64, 1000, 600)},
        {QRect(0, 0, 1920, 1040), QSize(1100, 760), {}, QRect(0, 0, 1366, 728)},
        // The editor's first opening on a laptop: its frame fills the area, the title bar within it.
        {QRect(), QSize(1100, 760), titleBar, QRect(132, 0, 1100, 697)},
        {QRect(), QSize(900, 600), titleBar, QRect(232, 48, 900, 600)},
        {QRect(40, 30, 1000, 600), QSize(1100, 760), titleBar, QRect(40, 30, 1000, 600)},
        // A place kept as the whole area inside the frame would run a title bar past its bottom.
        {QRect(0, 0, 1366, 728), QSize(1100, 760), titleBar, QRect(0, 0, 1364, 697)},
        {QRect(0, 0, 1920, 1040), QSize(1100, 760), titleBar, QRect(0, 0, 1364, 697)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlacementInWorkArea(work, c.kept, c.size, c.frame), c.placed)
            << c.kept.x() << "," << c.size.width() << "," << c.frame.top();
}

// "Νέο Είδος" in the material search opens the material window; the saved
// material is listed and chosen, and goes on the line. "Αντιγραφή" copies
// the chosen material the same way.
TEST_P(EditorFields, AMaterialAddedOrCopiedFromTheSearchGoesOnTheLine)
{
    TfrNewInv& w = open();
    pick(w.seriesBox(), kInvoice);
    typeField(w.vatEdit(), QStringLiteral("090000045"));

    // Nothing found: Yes keeps the search open to add the material.
    materialCommand = New;
    newDescription = QStringLiteral("Λάμπα LED 9W");
    prompt.answer(PromptButton::Yes);
    const int last = w.linesGrid()->model()->rowCount() - 1;
    typeCell(last, TInvLinesModel::MtrlDesc, QStringLiteral("λάμπα*"), false);
    QApplication::processEvents();
    EXPECT_EQ(prompt.texts(), QStringList{TfrSearchInvMtrl::NotFoundAdd});
    const QString added =
        value(QStringLiteral("SELECT MtrlCode FROM MTRLS WHERE MtrlDesc = ?"), {newDescription}).toString();
    ASSERT_FALSE(added.isEmpty());
    EXPECT_EQ(chosenAfterAdding, added);
    EXPECT_EQ(cell(0, TInvLinesModel::MtrlCode), added);
    EXPECT_EQ(cell(0, TInvLinesModel::MtrlDesc), newDescription);
    typeCell(0, TInvLinesModel::Price, QLocale().toString(4.96, 'f', 2)); // a new material comes without a price
    leaveLine(0);
    ASSERT_EQ(w.Data().doc().lines().size(), 1);

    // The copy of a material found.
    materialCommand = Copy;
    newDescription = QStringLiteral("ΕΜΠΟΡΕΥΜΑ 24% ΣΥΣΚΕΥΑΣΙΑ 6");
    typeCell(1, TInvLinesModel::MtrlDesc, QStringLiteral("εμπορευμα 24*"), false);
    QApplication::processEvents();
    const QString copied =
        value(QStringLiteral("SELECT MtrlCode FROM MTRLS WHERE MtrlDesc = ?"), {newDescription}).toString();
    ASSERT_FALSE(copied.isEmpty()) << prompt.texts().join(u'|').toStdString() << dialogs.join(u'|').toStdString();
    EXPECT_EQ(cell(1, TInvLinesModel::MtrlCode), copied);
    EXPECT_EQ(dialogs, (QStringList{"qv::TfrSearchInvCust", "qv::TfrSearchInvMtrl", "qv::TfrNewMtrl",
                                    "qv::TfrSearchInvMtrl", "qv::TfrNewMtrl"}));
    EXPECT_EQ(seenMaterials, (QList<int>{0, 1}));
}

// "E-mail" (in the drop-down of "Email") issues the document as the PDF
// command does and queues it for the mail sender once; a second time says
// it is queued already. For a customer without an address it queues nothing
// and says so, naming the customer and what to fill in; once the customer's
// card has the address, "E-mail" queues it.
TEST_P(EditorFields, TheEmailCommandQueuesTheDocumentOnce)
{
    TfrNewInv& w = open();
    ASSERT_NE(w.emailAction()->menu(), nullptr);
    EXPECT_EQ(w.emailAction()->menu()->actions(), QList<QAction*>{w.emailQueueAction()});
    EXPECT_EQ(w.emailQueueAction()->text(), QStringLiteral("E-mail"));
    enterInvoice(w, kInvoice, QStringLiteral("090000045"), QStringLiteral("εμπορευμα 24*"), QStringLiteral("2"));
    const int invId = saveWithoutPrinting(w);
    prompt.clear();

    const QString name = QStringLiteral("Ηλεκτρικά Είδη Μαρουσίου Μονοπρόσωπη Ι.Κ.Ε.");
    w.emailQueueAction()->trigger();
    ASSERT_FALSE(prompt.shown().isEmpty());
    EXPECT_EQ(prompt.shown().last().text, TMailQueue::MailWithoutRecipient.arg(name));
    EXPECT_EQ(prompt.shown().last().kind, PromptKind::Warning);
    EXPECT_EQ(stored(invId, "InvNum"), QStringLiteral("1")); // issued all the same
    EXPECT_EQ(mydata->received().size(), 1);
    EXPECT_EQ(count(QStringLiteral("SENDMAIL")), 0);
    EXPECT_TRUE(QFile::exists(QDir(pdfFolder()).filePath(QStringLiteral("ΤΙΠ-1_10-05-2024.pdf"))));
    EXPECT_TRUE(output.entries.empty()); // nothing on paper

    SaveCustomer(db(), customer, [](TCustomer& c) { c.Email = QStringLiteral("logistirio@example.gr"); });
    prompt.clear();
    w.emailQueueAction()->trigger();
    EXPECT_EQ(prompt.texts(), QStringList{TMailQueue::MailQueued});
    EXPECT_EQ(mydata->received().size(), 1);
    const DbRow queued = FirstRow(db().exec(QStringLiteral("SELECT * FROM SENDMAIL WHERE InvID = ?"), {invId}));
    ASSERT_TRUE(queued.found());
    EXPECT_EQ(queued.integer("SendStatus"), -1);
    EXPECT_EQ(queued.integer("CustID"), customer);
    EXPECT_EQ(queued.text("ReceiptName"), name);
    EXPECT_EQ(queued.text("ReceiptMail"), QStringLiteral("logistirio@example.gr"));
    EXPECT_EQ(queued.text("PdfName"), QStringLiteral("ΤΙΠ-1_10-05-2024.pdf"));
    EXPECT_TRUE(QFile::exists(QDir(pdfFolder()).filePath(queued.text("PdfName"))));
    EXPECT_TRUE(output.entries.empty()); // nothing on paper

    prompt.clear();
    w.emailQueueAction()->trigger();
    EXPECT_EQ(prompt.texts(), QStringList{TMailQueue::MailAlreadyQueued});
    EXPECT_EQ(count(QStringLiteral("SENDMAIL")), 1);
    EXPECT_EQ(mydata->received().size(), 1);
}

} // namespace

QV_INSTANTIATE_ENGINES(EditorFields);

} // namespace qv::test
