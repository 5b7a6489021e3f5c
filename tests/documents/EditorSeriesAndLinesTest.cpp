#include "documents/ui/TfrNewInv.h"

#include "clientregister/RegisterClients.h"
#include "documents/ui/DocumentsModule.h"
#include "documents/ui/TransformDialogs.h"
#include "documents/list/DocumentsList.h"
#include "tests/support/ErrorOf.h"
#include "shell/ui/QtUserPrompt.h"
#include "shell/ui/TWaitForm.h"
#include "shell/ui/WindowRegistry.h"
#include "transmission/DocumentTransmission.h"

#include "documents/ui/TInvLinesModel.h"
#include "shell/core/AmountBounds.h"
#include "masterdata/ui/ModalDialogs.h"
#include "shell/core/GreekFigures.h"
#include "shell/core/StandardQuestions.h"
#include "shell/core/PrivateFiles.h"
#include "shell/ui/DateEdit.h"
#include "shell/ui/DropDownFitting.h"
#include "shell/ui/HeaderLayout.h"
#include "tests/documents/EditorWindowFixture.h"
#include "tests/support/Screenshot.h"
#include "tests/masterdata/CustomerSaves.h"
#include "tests/support/GridTexts.h"
#include "tests/support/LaptopScreenshot.h"
#include "tests/support/ModalWindows.h"
#include "tests/support/Typing.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QLabel>
#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>


namespace qv::test {
namespace {

// The series box finds a series by a few typed letters; the date is typed.
TEST_P(EditorWindow, TheSeriesIsFoundByTypingPartOfItsNameAndTheDateIsTyped)
{
    TfrNewInv& w = open();
    QComboBox* series = w.seriesBox();
    const int invoice = series->findData(kInvoice);
    ASSERT_GE(invoice, 0);
    const QString wanted = series->itemText(invoice);
    // A few letters from inside the entry, in small letters.
    const QString typed = wanted.mid(wanted.indexOf(QStringLiteral(" - ")) + 3, 5).toLower();
    QApplication::setActiveWindow(&w);
    series->setFocus();
    series->lineEdit()->selectAll();
    TypeText(series->lineEdit(), typed);
    QApplication::processEvents();
    QAbstractItemView* offered = series->completer()->popup();
    ASSERT_TRUE(offered->isVisible());
    QStringList entries;
    for (int r = 0; r < offered->model()->rowCount(); ++r)
        entries << offered->model()->index(r, 0).data().toString();
    ASSERT_TRUE(entries.contains(wanted)) << entries.join(QLatin1Char('|')).toStdString();
    for (const QString& e : entries)
        EXPECT_TRUE(e.contains(typed, Qt::CaseInsensitive)) << e.toStdString();
    offered->setCurrentIndex(offered->model()->index(int(entries.indexOf(wanted)), 0));
    QTest::keyClick(offered, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(series->currentData().toInt(), kInvoice);
    EXPECT_EQ(w.Data().doc().header().SeriesID, kInvoice);

    // A text that is no series gives the chosen one back.
    series->lineEdit()->selectAll();
    TypeText(series->lineEdit(), QStringLiteral("ΧΧΧΧ"));
    QTest::keyClick(series->lineEdit(), Qt::Key_Tab);
    EXPECT_EQ(series->currentText(), wanted);

    // The document's date is typed over.
    const QDate day = w.Data().doc().header().InvDate.date().addDays(-1);
    TDateEdit* date = w.dateEdit();
    date->setFocus();
    date->selectAll();
    TypeText(date, day.toString(QStringLiteral("ddMMyyyy")));
    QTest::keyClick(date, Qt::Key_Tab);
    EXPECT_EQ(date->date(), day);
    EXPECT_EQ(w.Data().doc().header().InvDate.date(), day);
}

// The totals follow the line being typed: each change of its material,
// quantity or price shows at once, before the line is left.
TEST_P(EditorWindow, TheTotalsFollowTheLineBeingTyped)
{
    const auto money = [](double v) { return GreekFigure(v); }; // as the boxes show every figure
    TfrNewInv& w = open();
    pick(w.seriesBox(), kInvoice);
    typeField(w.vatEdit(), QStringLiteral("090000045"));

    // The material comes with quantity 1; a quantity of 0, which the line's
    // post refuses, counts as the line reads.
    typeCell(0, TInvLinesModel::MtrlCode, QStringLiteral("000004"));
    EXPECT_EQ(w.totalBox()->text(), money(12.40));
    typeCell(0, TInvLinesModel::Qty, QStringLiteral("0"));
    EXPECT_EQ(w.totalBox()->text(), money(0));
    typeCell(0, TInvLinesModel::Qty, QStringLiteral("3"));
    ASSERT_TRUE(w.Data().doc().lines().isEmpty()); // still being typed
    EXPECT_EQ(w.netBox()->text(), money(30));
    EXPECT_EQ(w.totalBox()->text(), money(37.20));
    typeCell(0, TInvLinesModel::Price, QStringLiteral("12"));
    EXPECT_EQ(w.totalBox()->text(), money(44.64));

    // The next line adds its own as it is typed.
    typeCell(1, TInvLinesModel::MtrlCode, QStringLiteral("000002"));
    typeCell(1, TInvLinesModel::Qty, QStringLiteral("2"));
    EXPECT_EQ(w.Data().doc().lines().size(), 1);
    EXPECT_EQ(w.netBox()->text(), money(56)); // 36.00 at 24 %, 20.00 at 6 %
    EXPECT_EQ(w.totalBox()->text(), money(65.84));

    // Back on the first line, its new quantity shows at once.
    typeCell(0, TInvLinesModel::Qty, QStringLiteral("1"));
    EXPECT_EQ(w.totalBox()->text(), money(36.08)); // 12.00 + 2.88, 20.00 + 1.20

    // Leaving the line, the posted document says the same.
    leaveLine(0);
    EXPECT_EQ(w.Data().doc().lines().size(), 2);
    EXPECT_EQ(w.totalBox()->text(), money(36.08));
    EXPECT_DOUBLE_EQ(w.Data().doc().totals().total, 36.08);
}

// The editor's totals read in Greek figures, as the grids above them: the
// decimal comma and the thousands grouped (they read "6398329,54").
TEST_P(EditorWindow, TheTotalsReadWithTheThousandsGrouped)
{
    TfrNewInv& w = open();
    pick(w.seriesBox(), kInvoice);
    typeField(w.vatEdit(), QStringLiteral("090000045"));
    typeCell(0, TInvLinesModel::MtrlCode, QStringLiteral("000004")); // 10.00 at 24 %
    typeCell(0, TInvLinesModel::Qty, QStringLiteral("515994"));
    leaveLine(0);
    ASSERT_EQ(w.Data().doc().lines().size(), 1);
    EXPECT_EQ(w.netBox()->text(), QStringLiteral("5.159.940,00"));
    EXPECT_EQ(w.vatBox()->text(), QStringLiteral("1.238.385,60"));
    EXPECT_EQ(w.totalBox()->text(), QStringLiteral("6.398.325,60"));
}

// What the editor shows agrees with itself: the totals are the sums of the
// lines as they read, also of a line whose new value is refused (a price of
// 0 on an invoice, a quantity of 0), as it is typed and after the refusal's
// warning; the line typed right again is posted and the totals follow it.
TEST_P(EditorWindow, TheTotalsAgreeWithTheLinesAfterARefusedLineValue)
{
    const auto number = [](const QString& text) { return QLocale().toDouble(text); };
    const auto shown = [](const QString& text) { return GreekFigureLocale().toDouble(text); }; // a box's figure
    TfrNewInv& w = open();
    w.resize(LaptopWindowInside);
    QApplication::processEvents();
    pick(w.seriesBox(), kInvoice);
    typeField(w.vatEdit(), QStringLiteral("090000045"));
    typeCell(0, TInvLinesModel::MtrlCode, QStringLiteral("000004")); // 10.00 at 24 %
    typeCell(0, TInvLinesModel::Qty, QStringLiteral("-5"));
    typeCell(1, TInvLinesModel::MtrlCode, QStringLiteral("000002")); // 10.00 at 6 %
    typeCell(1, TInvLinesModel::Qty, QStringLiteral("2"));
    leaveLine(1);
    ASSERT_EQ(w.Data().doc().lines().size(), 2);
    ASSERT_DOUBLE_EQ(w.Data().doc().totals().total, -62 + 21.20);

    // Each line's net, VAT and value added up as the grid shows them, beside
    // the totals the window shows.
    const auto expectTotalsOfTheLinesShown = [&](const char* when) {
        double net = 0, vat = 0, total = 0;
        for (int row = 0; row < 2; ++row) {
            net += number(cell(row, TInvLinesModel::Amount));
            vat += number(cell(row, TInvLinesModel::LnVatAmount));
            total += number(cell(row, TInvLinesModel::LnTotalAmount));
        }
        EXPECT_DOUBLE_EQ(shown(w.netBox()->text()), net) << when;
        EXPECT_DOUBLE_EQ(shown(w.vatBox()->text()), vat) << when;
        EXPECT_DOUBLE_EQ(shown(w.totalBox()->text()), total) << when;
    };

    const struct {
        const char* what;
        int column;
        QString refused, again;
        QString warning;
    } cases[] = {
        {"a price of 0", TInvLinesModel::Price, QStringLiteral("0"), QStringLiteral("10"), TDocumentCalculator::ZeroLine},
        {"a quantity of 0", TInvLinesModel::Qty, QStringLiteral("0"), QStringLiteral("-5"), TDocumentCalculator::NoQuantity},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompt.clear();
        typeCell(0, c.column, c.refused);
        EXPECT_EQ(cell(0, TInvLinesModel::LnTotalAmount), QLocale().toString(0.0, 'f', 2));
        expectTotalsOfTheLinesShown("typed");
        EXPECT_EQ(w.totalBox()->text(), GreekFigure(21.20));

        // Leaving the line: the warning, and the line as it reads still counted.
        w.linesGrid()->setCurrentIndex(w.linesGrid()->model()->index(1, 0));
        QApplication::processEvents();
        EXPECT_EQ(prompt.texts(), QStringList{c.warning});
        EXPECT_EQ(cell(0, TInvLinesModel::LnTotalAmount), QLocale().toString(0.0, 'f', 2));
        expectTotalsOfTheLinesShown("after the warning");
        EXPECT_EQ(w.totalBox()->text(), GreekFigure(21.20));
        if (c.column == TInvLinesModel::Price)
            SaveLaptopScreenshot(&w, QStringLiteral("document-editor-refused-line"));

        // Back on it (the warning again: it is still refused), typed right, it
        // is posted as it reads.
        w.linesGrid()->setCurrentIndex(w.linesGrid()->model()->index(0, c.column));
        QApplication::processEvents();
        prompt.clear();
        typeCell(0, c.column, c.again);
        leaveLine(0);
        EXPECT_TRUE(prompt.texts().isEmpty()) << prompt.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(w.Data().doc().lineState(), TRecordState::Browse);
        expectTotalsOfTheLinesShown("posted again");
        EXPECT_EQ(w.totalBox()->text(), GreekFigure(-62 + 21.20));
    }
}

// What the program cannot hold to the cent is refused where it is typed, in
// Greek, the line keeping what it had: a quantity of 14 digits (which came to
// a net value 571 euros off), a price past the bound, and a price within it
// that takes the document's total past it. The document saved after holds
// what was accepted and nothing of what was refused.
TEST_P(EditorWindow, AmountsPastWhatTheProgramHoldsAreRefusedAtTheFieldAndNotSaved)
{
    TfrNewInv& w = open();
    pick(w.seriesBox(), kInvoice);
    typeField(w.vatEdit(), QStringLiteral("090000045"));
    typeCell(0, TInvLinesModel::MtrlCode, QStringLiteral("000004")); // 10.00 at 24 %
    typeCell(0, TInvLinesModel::Qty, QStringLiteral("2"));

    const struct {
        const char* what;
        int row, column;
        QString typed;
        QString refusal;
        QString kept;
    } cases[] = {
        {"a quantity of 14 digits", 0, TInvLinesModel::Qty, QStringLiteral("99999999999999"), TAmountBounds::QuantityBeyond,
         TInvLinesModel::quantityText(2)},
        {"a price past the bound", 0, TInvLinesModel::Price, QStringLiteral("1000000000"), TAmountBounds::PriceBeyond,
         TInvLinesModel::priceText(10, 4)},
        {"a line's value past the bound", 0, TInvLinesModel::Price, QStringLiteral("600000000"),
         TAmountBounds::LineValueBeyond, TInvLinesModel::priceText(10, 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompt.clear();
        typeCell(c.row, c.column, c.typed);
        EXPECT_EQ(prompt.texts(), QStringList{c.refusal});
        EXPECT_EQ(cell(c.row, c.column), c.kept);
        EXPECT_EQ(w.Data().doc().currentLine().Qty, 2.0);
        EXPECT_EQ(w.Data().doc().currentLine().Price, 10.0);
        EXPECT_EQ(w.totalBox()->text(), GreekFigure(24.80));
    }

    // 744,000,000.00 with its VAT: within the bound.
    prompt.clear();
    typeCell(0, TInvLinesModel::Qty, QStringLiteral("1"));
    typeCell(0, TInvLinesModel::Price, QStringLiteral("600000000"));
    leaveLine(0);
    EXPECT_TRUE(prompt.texts().isEmpty()) << prompt.texts().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(w.Data().doc().lines().size(), 1);
    // A second line of 300,000,000.00 (318,000,000.00 at 6 %) would take the
    // document past 999,999,999.99: refused at its price.
    typeCell(1, TInvLinesModel::MtrlCode, QStringLiteral("000002")); // 10.00 at 6 %
    typeCell(1, TInvLinesModel::Price, QStringLiteral("300000000"));
    EXPECT_EQ(prompt.texts(), QStringList{TAmountBounds::TotalBeyond});
    EXPECT_EQ(cell(1, TInvLinesModel::Price), TInvLinesModel::priceText(10, 4));
    EXPECT_EQ(w.totalBox()->text(), GreekFigure(744000010.60));

    prompt.clear();
    prompt.answer(PromptButton::Yes);
    prompt.answer(PromptButton::No);
    w.postAction()->trigger();
    EXPECT_EQ(prompt.texts(), (QStringList{StandardQuestions::ConfirmSave, StandardQuestions::ConfirmPrint}));
    const int invId = w.Data().doc().header().InvID;
    ASSERT_GT(invId, 0);
    QStringList stored;
    for (const DbRow& r : AllRows(
             db().exec(QStringLiteral("SELECT Qty, Price FROM INVLINES WHERE InvID = ? ORDER BY InvLineID"), {invId})))
        stored << QStringLiteral("%1 × %2").arg(r.number("Qty"), 0, 'f', 3).arg(r.number("Price"), 0, 'f', 2);
    EXPECT_EQ(stored, (QStringList{QStringLiteral("1.000 × 600000000.00"), QStringLiteral("1.000 × 10.00")}));
    EXPECT_EQ(value(QStringLiteral("SELECT DocTotAmount FROM INVOICES WHERE InvID = ?"), {invId}).toDouble(), 744000010.60);
}

// A document that starts in the editor, or from another one, takes the base
// prices in the lines typed into it whatever its customer's price zone; an
// edited one keeps its customer's zone.
TEST_P(EditorWindow, ANewOrTransformedDocumentTakesTheBasePrices)
{
    db().exec(QStringLiteral("UPDATE CUSTOMERS SET PriceCatg = 103 WHERE CustID = ?"), {customer});
    db().exec(QStringLiteral("UPDATE MTRLS SET Price = 10, Price03 = 9, PriceRet = 12.40, PriceRet03 = 11 "
                             "WHERE MtrlCode = '000004'"));
    startNew(kInvoice, customer, QStringLiteral("090000045"));
    addLine(QStringLiteral("000004"), 1);
    ASSERT_DOUBLE_EQ(dm->doc().lines().first().Price, 9.0); // the customer's zone
    save();
    const int saved = dm->doc().header().InvID;
    const int invoice = issued(kInvoice, customer, {{QStringLiteral("000004"), 1}});
    const int note = issued(kDeliveryNote, customer, {{QStringLiteral("000004"), 1}});
    db().exec(QStringLiteral("INSERT INTO SERIES_TRFTO (SeriesID, SeriesTrfTo, SeriesTrfToCode, SeriesTrfToName) "
                             "VALUES (?, ?, 'ΤΙΠ', 'Τιμολόγιο Πώλησης')"),
              {kDeliveryNote, kInvoice});

    const struct {
        const char* what;
        TNewInvRequest request;
        std::optional<double> typedPrice; // of a line typed into it, where lines can be typed
    } cases[] = {
        {"edited", {tInvCmd::cmeditInvo, saved}, 9.0},
        {"transformed", {tInvCmd::cmtransToInvo, note, kInvoice}, 10.0},
        {"cancelling", {tInvCmd::cmcancelInvo, invoice}, std::nullopt},
        {"new, for the recommended customer", {tInvCmd::cmnewInvo}, 12.40},
    };
    for (const auto& c : cases) {
        if (c.request.cmd == tInvCmd::cmnewInvo)
            setParams(QStringLiteral("UseRcmndCustm = 1, RcmndCustmId = %1, SeriesID = %2").arg(customer).arg(kRetail));
        TfrNewInv& w = open(c.request);
        EXPECT_TRUE(prompt.texts().isEmpty()) << c.what << ": " << prompt.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(w.Data().doc().header().CustID.value_or(0), customer) << c.what;
        EXPECT_EQ(w.Data().doc().pPriceCatg(), c.request.cmd == tInvCmd::cmeditInvo ? 103 : -1) << c.what;
        if (!c.typedPrice)
            continue;
        const int row = w.linesGrid()->model()->rowCount() - 1;
        typeCell(row, TInvLinesModel::MtrlCode, QStringLiteral("000004"));
        EXPECT_EQ(w.Data().doc().currentLine().MtrlCode, QStringLiteral("000004")) << c.what;
        EXPECT_DOUBLE_EQ(w.Data().doc().currentLine().Price, *c.typedPrice) << c.what;
        prompt.clear();
        prompt.answer(PromptButton::No); // closing: the changes are not kept
        w.close();
        prompt.clear();
    }
}

// The series box shows the chosen series from its beginning, whole where the
// window has room; its list opens as wide as its longest series.
TEST_P(EditorWindow, TheSeriesBoxShowsTheChosenSeriesWhole)
{
    db().exec(QStringLiteral("UPDATE SERIES SET SeriesName = ? WHERE SeriesID = ?"),
              {QStringLiteral("Τιμολόγιο Πώλησης - Δελτίο Αποστολής Εμπορευμάτων προς Τρίτους"), kServicesInvoice});
    TfrNewInv& w = open();
    QComboBox* series = w.seriesBox();
    QLineEdit* text = series->lineEdit();
    ASSERT_EQ(series->currentData().toInt(), kDefaultSeries);
    EXPECT_EQ(series->currentText(), QStringLiteral("ΤΔΑ - Τιμολόγιο - Δ.Αποστολής"));

    // The editor opens on it, its text selected to be typed over, shown from
    // its beginning; on a laptop's screen the whole of it shows.
    w.resize(1366, 728);
    QApplication::processEvents();
    ASSERT_TRUE(text->hasFocus());
    EXPECT_EQ(text->selectedText(), series->currentText());
    EXPECT_EQ(text->cursorPosition(), 0);
    EXPECT_GE(text->width(), text->fontMetrics().horizontalAdvance(series->currentText()) + 4);

    // The list holds every series whole.
    QTest::mouseClick(series, Qt::LeftButton, {}, QPoint(series->width() - 6, series->height() / 2));
    QAbstractItemView* list = series->view();
    ASSERT_TRUE(list->window()->isVisible());
    EXPECT_GE(list->viewport()->width(), list->sizeHintForColumn(series->modelColumn()));
    series->hidePopup();

    // Another series chosen from the list shows from its beginning, even
    // where the window is too narrow for the whole of it.
    w.resize(560, 600);
    pick(series, kServicesInvoice);
    QApplication::processEvents();
    EXPECT_LT(text->width(), text->fontMetrics().horizontalAdvance(series->currentText()));
    EXPECT_EQ(text->cursorPosition(), 0);
}

// On a series numbered by hand the number, the counterparty and the lines
// are typed in any order, the number first included: the document is saved
// with all of them. Once stored with its number its counterparty is fixed.
TEST_P(EditorWindow, OnASeriesNumberedByHandTheBoxesAreFilledInAnyOrder)
{
    setSeries(kServicesInvoice, QStringLiteral("IsManual = 1"));
    const QString name = QStringLiteral("Ηλεκτρικά Είδη Μαρουσίου Μονοπρόσωπη Ι.Κ.Ε.");
    enum class Step { Number, VatNumber, Name, Line };
    using S = Step;
    const struct {
        const char* order;
        QList<Step> steps;
    } cases[] = {
        {"number, VAT number, line", {S::Number, S::VatNumber, S::Line}},
        {"number, name, line", {S::Number, S::Name, S::Line}},
        {"number, line, VAT number", {S::Number, S::Line, S::VatNumber}},
        {"VAT number, number, line", {S::VatNumber, S::Number, S::Line}},
        {"line, name, number", {S::Line, S::Name, S::Number}},
    };
    int number = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        ++number;
        TfrNewInv& w = open();
        pick(w.seriesBox(), kServicesInvoice);
        for (const Step step : c.steps) {
            switch (step) {
            case S::Number:
                typeField(w.numberEdit(), QString::number(number));
                break;
            case S::VatNumber:
                typeField(w.vatEdit(), QStringLiteral("090000045"));
                break;
            case S::Name:
                typeField(w.nameEdit(), name);
                break;
            case S::Line: {
                const int last = w.linesGrid()->model()->rowCount() - 1;
                typeCell(last, TInvLinesModel::MtrlCode, QStringLiteral("000005"));
                typeCell(last, TInvLinesModel::Qty, QStringLiteral("2"));
                leaveLine(last);
                break;
            }
            }
        }
        EXPECT_EQ(w.nameEdit()->text(), name);
        EXPECT_EQ(w.vatEdit()->text(), QStringLiteral("090000045"));
        EXPECT_EQ(w.Data().doc().header().CustID, customer);
        EXPECT_EQ(w.Data().doc().header().InvNum, number);

        prompt.clear();
        prompt.answer(PromptButton::Yes); // save
        prompt.answer(PromptButton::No);  // no print now
        w.postAction()->trigger();
        const int invId = w.Data().doc().header().InvID;
        ASSERT_GT(invId, 0) << prompt.texts().join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(stored(invId, "InvNum"), QString::number(number));
        EXPECT_EQ(stored(invId, "CustID"), QString::number(customer));
        EXPECT_EQ(count(QStringLiteral("INVLINES"), QStringLiteral("InvID = ?"), {invId}), 1);
        // Stored with its number: the counterparty is fixed.
        EXPECT_TRUE(w.vatEdit()->isReadOnly());
        EXPECT_TRUE(w.nameEdit()->isReadOnly());
    }
}

} // namespace

} // namespace qv::test
