#include "documents/DocumentWriteChecks.h"

#include "documents/DocumentRecords.h"
#include "documents/TInvoiceRepository.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"

namespace qv {

TChangedElsewhere::TChangedElsewhere() : Error(TInvoiceRepository::RowGone) {}

int VersionOf(const TInvHeader& header) { return header.InvVersion.value_or(1); }

bool ClosedToSaves(int invNum, bool manual, bool marked) { return invNum > 0 && (!manual || marked); }

void TDocumentWriteChecks::BeforeSave(const std::optional<TInvHeader>& opened, const TInvHeader& written)
{
    if (opened) {
        const TLockedDocument stored = lockStored(*opened);
        if (stored.Version != VersionOf(*opened) || ClosedToSaves(stored.InvNum, stored.manual, stored.marked))
            throw TChangedElsewhere();
    }
    holdCustomer(written);
}

std::optional<TLockedDocument> TDocumentWriteChecks::BeforeIssue(const std::optional<TInvHeader>& opened,
                                                                const TInvHeader& written)
{
    std::optional<TLockedDocument> stored;
    if (opened) {
        stored = lockStored(*opened);
        // Issued elsewhere: the caller says so, whatever else changed.
        if (stored->issued())
            return stored;
        if (stored->Version != VersionOf(*opened))
            throw TChangedElsewhere();
    }
    holdCustomer(written);
    return stored;
}

TLockedDocument TDocumentWriteChecks::lockStored(const TInvHeader& opened)
{
    std::optional<TLockedDocument> stored = LockDocument(m_db, opened.InvID);
    if (!stored)
        throw TReconcileError(TInvoiceRepository::Modification, TInvoiceRepository::Headers, TInvoiceRepository::RowGone);
    return *stored;
}

void TDocumentWriteChecks::holdCustomer(const TInvHeader& written)
{
    // A customer's delete locks its row and counts its documents, the unissued
    // ones too: it waits for this transaction and finds the document, or this
    // one waits for it and finds the customer gone.
    if (!written.CustID)
        return;
    if (!FirstRow(m_db.exec(QStringLiteral("SELECT CustID FROM CUSTOMERS WHERE CustID = ?") + m_db.dialect().forKeyShare(),
                            {*written.CustID}))
             .found())
        throw Error(CustomerGone.arg(written.CustName));
}

} // namespace qv
