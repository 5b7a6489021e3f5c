#pragma once

#include "documents/list/InvoicesDctrDM.h"
#include "documents/ui/TfrInvoices.h"

namespace qv {

// "Αποδείξεις": the doctors' edition's documents list, the general list under
// the doctors' edition (TInvoicesListEdition::Doctors()): its date window,
// search, footer sums, counters, refresh that keeps the selected receipt,
// delete and export are the general list's; cancel and the myDATA
// recalculation are checked as receipts are.
class TfrInvoicesDctr : public TfrInvoices {
    Q_OBJECT
public:
    explicit TfrInvoicesDctr(TInvoicesContext context, QWidget* parent = nullptr);

    void aTransInv() override;
    void aInsToMyData() override;

    static inline const QString ClassName = QStringLiteral("TfrInvoicesDctr");

private:
    TInvoicesDctrDM m_receipts;
};

} // namespace qv
