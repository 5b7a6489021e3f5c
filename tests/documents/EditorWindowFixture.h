#pragma once

#include "clientregister/RegisterClients.h"
#include "documents/ui/TInvLinesModel.h"
#include "documents/ui/TfrNewInv.h"
#include "masterdata/ui/ModalDialogs.h"
#include "mydata/ui/TfrMyDataSubmit.h"
#include "shell/ui/DropDownFitting.h"
#include "tests/documents/FlowFixture.h"
#include "tests/support/Typing.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

namespace qv::test {

// The editor over the flow fixture's company, driven as a user: its small
// dialogs are answered by answerDialog through the modal runner, in the
// order they come (their class names in dialogs).
class EditorWindowDbTest : public FlowDbTest {
protected:
    void SetUp() override
    {
        FlowDbTest::SetUp();
        if (IsSkipped())
            return;
        SetModalDialogRunner([this](QDialog& dialog) { return answerDialog(dialog); });
    }
    void TearDown() override
    {
        window.reset();
        SetModalDialogRunner(nullptr);
        FlowDbTest::TearDown();
    }

    // What the editor is given: the program's subsystems a test needs.
    virtual TNewInvContext context() { return TNewInvContext{db(), *main, nullptr, {}, {}, &registerClients}; }

    TfrNewInv& open(TNewInvRequest request = {})
    {
        window.reset();
        window = std::make_unique<TfrNewInv>(context(), request);
        window->show();
        QApplication::processEvents();
        return *window;
    }

    // What the user does in each dialog: the first customer and material
    // found are chosen, a charge of 12.40 with VAT is typed.
    virtual int answerDialog(QDialog& dialog)
    {
        dialogs << dialog.metaObject()->className();
        if (auto* search = qobject_cast<TfrSearchInvCust*>(&dialog)) {
            EXPECT_GT(search->rowCount(), 0);
            search->grid()->setCurrentIndex(search->grid()->model()->index(0, 0));
            return TfrSearchInvCust::Chosen;
        }
        if (auto* search = qobject_cast<TfrSearchInvMtrl*>(&dialog)) {
            seenMaterials << search->rowCount();
            search->grid()->setCurrentIndex(search->grid()->model()->index(0, 0));
            return QDialog::Accepted;
        }
        if (auto* charge = qobject_cast<TfrExpences*>(&dialog)) {
            charge->withVatEdit()->clear();
            TypeText(charge->withVatEdit(), QLocale().toString(12.40, 'f', 2));
            charge->btnOkClick();
            return charge->result();
        }
        return QDialog::Rejected;
    }

    // Types into a cell of the lines grid and leaves it with Tab.
    void typeCell(int row, int column, const QString& text, bool leaveWithTab = true)
    {
        TypeInCell(window->linesGrid(), row, column, text, leaveWithTab);
    }
    // Types into a field and presses Enter.
    void typeField(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        edit->del();
        TypeText(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        QApplication::processEvents();
    }
    void pick(QComboBox* box, int key)
    {
        const int index = box->findData(key);
        ASSERT_GE(index, 0);
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
        QApplication::processEvents();
    }
    QString cell(int row, int column) const
    {
        return window->linesGrid()->model()->index(row, column).data().toString();
    }
    // The series and customer chosen and one material found by "*" on the
    // last row, its quantity typed; the line posted by leaving it.
    void enterInvoice(TfrNewInv& w, int seriesId, const QString& vat, const QString& words, const QString& qty)
    {
        pick(w.seriesBox(), seriesId);
        typeField(w.vatEdit(), vat);
        const int last = w.linesGrid()->model()->rowCount() - 1;
        typeCell(last, TInvLinesModel::MtrlDesc, words, false);
        QApplication::processEvents();
        typeCell(last, TInvLinesModel::Qty, qty);
        leaveLine(last);
    }
    // "Αποστολή στο MyData" searched over May 2024, the month of the fixture's clock.
    std::unique_ptr<TfrMyDataSubmit> submissionWindowOfMay()
    {
        auto submit = std::make_unique<TfrMyDataSubmit>(nullptr, false, db(), *main);
        submit->findChild<QComboBox*>(QStringLiteral("cbDateSelect"))->setCurrentIndex(6);
        submit->findChild<QDateEdit*>(QStringLiteral("dpExpDateFrom"))->setDate(QDate(2024, 5, 1));
        submit->findChild<QDateEdit*>(QStringLiteral("dpExpDateTo"))->setDate(QDate(2024, 5, 31));
        submit->tlbSearchClick();
        return submit;
    }
    // Moves to the row below the line and back: leaving a line posts it.
    void leaveLine(int row)
    {
        QAbstractItemModel* model = window->linesGrid()->model();
        window->linesGrid()->setCurrentIndex(model->index(row + 1, 0));
        QApplication::processEvents();
        window->linesGrid()->setCurrentIndex(model->index(row, 0));
        QApplication::processEvents();
    }

    TRegisterClients registerClients;
    // The drop-downs fitted as the program's application fits them, so that
    // the editor is driven (and pictured) as a user sees it.
    TDropDownFitting dropDowns;
    std::unique_ptr<TfrNewInv> window;
    QStringList dialogs;
    QList<int> seenMaterials;
};

// The editor over the flow fixture's company; its small dialogs are driven
// by the test through the modal runner. Its cases are in EditorWindowTest.cpp
// (which instantiates it), EditorCounterpartyTest.cpp and
// EditorSeriesAndLinesTest.cpp.
class EditorWindow : public EditorWindowDbTest {};

} // namespace qv::test
