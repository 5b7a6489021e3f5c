#include "documents/ui/TfrNewInv.h"

#include "shell/core/UserPrompt.h"
#include "shell/ui/DateEdit.h"

#include <QFormLayout>

// The stay of a guest of an accommodation business: its two days, and the
// nights they give the lines.

namespace qv {

using namespace editorui;

// A day of the stay: empty until chosen, kept at midnight so that its nights
// are whole days.
TDateEdit* TfrNewInv::stayDate(QFormLayout* form, const QString& caption, QDateTime TInvHeader::*member)
{
    auto* edit = new TDateEdit(form->parentWidget());
    form->addRow(caption, edit);
    m_loaders << [this, edit, member] { edit->setDay((m_data.doc().header().*member).date()); };
    connect(edit, &TDateEdit::dayChanged, this, [this, member](const QDate& day) {
        if (m_loading || m_closing)
            return;
        const QDateTime value = day.isValid() ? QDateTime(day, QTime(0, 0)) : QDateTime();
        if (value == m_data.doc().header().*member)
            return;
        m_stayChanged = true;
        run([&] { m_data.doc().headerForEdit().*member = value; });
    });
    m_headerControls << edit;
    return edit;
}

// Leaving the end of a changed stay offers to give every line the nights.
void TfrNewInv::stayEndLeft()
{
    if (m_loading || m_closing || !m_stayChanged)
        return;
    m_stayChanged = false;
    TDocumentCalculator& doc = m_data.doc();
    if (doc.readOnly() || doc.lines().isEmpty() || doc.stayNights().value_or(0) < 1)
        return;
    if (UserPrompt::current().confirm(StayQuantity))
        run([&] { doc.setLinesQtyToStay(); });
}

} // namespace qv
