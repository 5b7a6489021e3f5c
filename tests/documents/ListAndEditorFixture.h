#pragma once

#include "documents/ui/TfrInvoices.h"
#include "shell/core/AppHome.h"
#include "tests/documents/EditorWindowFixture.h"

#include <QAction>
#include <functional>
#include <memory>

namespace qv::test {

// The documents list over the editor fixture's company, opening the
// program's editor: the user's work in each editor the list opens is
// inEditor's, and the editor closes after it.
class ListAndEditorDbTest : public EditorWindowDbTest {
protected:
    void SetUp() override
    {
        EditorWindowDbTest::SetUp();
        if (IsSkipped())
            return;
        AppHome::setOverride(home.path());
        TMasterListWindow::setModalRunner([this](QDialog* dialog) {
            std::unique_ptr<QDialog> owned(dialog);
            ++editorsOpened;
            auto* editor = dynamic_cast<TfrNewInv*>(dialog);
            ASSERT_NE(editor, nullptr);
            if (inEditor)
                inEditor(*editor);
        });
    }
    void TearDown() override
    {
        TMasterListWindow::setModalRunner(nullptr);
        AppHome::setOverride(QString());
        EditorWindowDbTest::TearDown();
    }

    std::unique_ptr<TfrInvoices> documentsList()
    {
        TInvoicesContext context{db(), *main, nullptr,
                                 [this](const TNewInvRequest& r, QWidget* parent) -> QDialog* {
                                     return new TfrNewInv(TNewInvContext{db(), *main, nullptr, {}, {}}, r, parent);
                                 },
                                 [](QWidget*) { return QString(); }, {}};
        auto list = std::make_unique<TfrInvoices>(std::move(context));
        list->resize(1200, 500);
        list->show();
        QApplication::processEvents();
        return list;
    }
    // Makes the document the list's current row.
    void select(TfrInvoices& list, int invId)
    {
        list.refresh();
        for (int row = 0; row < list.list().rowCount(); ++row)
            if (list.list().value(row, QStringLiteral("InvID")).toInt() == invId) {
                list.selectRow(row);
                return;
            }
        ADD_FAILURE() << "document " << invId << " is not listed";
    }

    // "Διαγραφή" on the document in the list, "Ναι" to its question.
    void deleteFromList(TfrInvoices& list, int invId)
    {
        prompt.answer(PromptButton::Yes);
        select(list, invId);
        list.deleteAction()->trigger();
    }
    bool exists(int invId) { return count(QStringLiteral("INVOICES"), QStringLiteral("InvID = ?"), {invId}) == 1; }

    std::function<void(TfrNewInv&)> inEditor;
    int editorsOpened = 0;
};

// The same with delivery notes of the series before it was marked for goods
// movement (no myDATA type), which the list makes into an invoice one at a time.
class NotesIntoInvoicesDbTest : public ListAndEditorDbTest {
protected:
    void SetUp() override
    {
        ListAndEditorDbTest::SetUp();
        if (IsSkipped())
            return;
        setSeries(kDeliveryNote, QStringLiteral("MyData_invoiceTypeID = NULL"));
    }

    // The list's "Μετασχηματισμός" of a note into an invoice, saved.
    int invoiceFrom(int noteId)
    {
        dm = module();
        dm->pTransformToInvo(noteId, kInvoice, tInvCmd::cmtransToInvo);
        save();
        return dm->doc().header().InvID;
    }
};

} // namespace qv::test
