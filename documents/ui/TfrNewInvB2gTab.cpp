/*
 * Lays out a form bound to the document's header: the text rows name their header member and a
 * length, while the budget combo box is wired by hand to load and store its choice.
 */
#include "documents/ui/TfrNewInv.h"

#include "documents/ui/EditorWidgets.h"

#include <QComboBox>
#include <QFormLayout>

// The editor's "Συναλλαγές B2G" tab: the public body's codes and budget.

namespace qv {

using namespace editorui;

QWidget* TfrNewInv::buildB2gTab()
{
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    textField(form, QStringLiteral("Κωδικός ΑΑΗΤ:"), &TInvHeader::AAITCode, 50);
    textField(form, QStringLiteral("ΑΔΑΜ:"), &TInvHeader::ADAMCode, 50);
    textField(form, QStringLiteral("ΑΔΑ:"), &TInvHeader::ADACode, 50);
    auto* budget = new QComboBox(page);
    // Each entry carries its key as item data, apart from its position: the second entry has index
    // 1 but key 2.
    budget->addItem(QStringLiteral("ΑΔΑ Ανάληψης Τακτικού προϋπολογισμού"), 1);
    budget->addItem(QStringLiteral("Κωδικοποιημένος Ενάριθμος e-PDE"), 2);
    budget->addItem(QStringLiteral("ΑΔΑ Ανάληψης λοιπών προϋπολογισμών"), 3);
    form->addRow(QStringLiteral("Τύπος προϋπολογισμού:"), budget);
    m_loaders << [this, budget] { SelectKey(budget, m_data.doc().header().BudgetType); };
    // activated fires only when the user picks an entry, so selecting one from code in the loader
    // does not write back to the header.
    connect(budget, &QComboBox::activated, this, [this, budget] {
        run([&] { m_data.doc().headerForEdit().BudgetType = ChosenKey(budget); });
    });
    m_headerControls << budget;
    textField(form, QStringLiteral("Κωδικός οργανωτικής μονάδας:"), &TInvHeader::B2G_OrganizationalUnitCode, 50);
    textField(form, QStringLiteral("Οργανωτική μονάδα:"), &TInvHeader::B2G_OrganizationalUnitName, 200);
    textField(form, QStringLiteral("Επωνυμία φορέα:"), &TInvHeader::B2GPartyName, 200);
    return page;
}

} // namespace qv
