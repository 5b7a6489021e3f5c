/*
 * Maps, lists and checks the branches of one counterparty. CustBranchesOf narrows the list to that
 * counterparty, and the edit class carries the same id into each new branch and into the row
 * condition. Saving requires a code, title and place, but fills in a missing country by itself.
 */
#include "masterdata/CustBranches.h"

namespace qv {

const ColumnMap<TCustBranch>& CustBranchColumns()
{
    using B = TCustBranch;
    static const ColumnMap<B> map = ColumnMap<B>(QStringLiteral("CUSTBRANCH"))
                                        .key("CUSTBRANCHID", &B::CUSTBRANCHID)
                                        .column("CUSTID", &B::CUSTID)
                                        .column("CODE", &B::CODE)
                                        .column("TITLE", &B::TITLE)
                                        .column("NAME", &B::NAME)
                                        .column("MYDATA_BRANCHCODE", &B::MYDATA_BRANCHCODE)
                                        .column("ADDRESS", &B::ADDRESS)
                                        .column("STREETNUMBER", &B::STREETNUMBER)
                                        .column("ZIP", &B::ZIP)
                                        .column("CITY", &B::CITY)
                                        .column("PHONE1", &B::PHONE1)
                                        .column("CountryID", &B::CountryID)
                                        .column("ISACTIVE", &B::ISACTIVE)
                                        .column("EMAIL", &B::EMAIL);
    return map;
}

ListSpec CustBranchesListSpec()
{
    using K = ListColumn::Kind;
    ListSpec spec;
    spec.from = QStringLiteral("CUSTBRANCH");
    spec.columns = {
        {QStringLiteral("CODE"), QStringLiteral("Κωδικός")},
        {QStringLiteral("TITLE"), QStringLiteral("Τίτλος")},
        {QStringLiteral("ADDRESS"), QStringLiteral("Διεύθυνση")},
        {QStringLiteral("CITY"), QStringLiteral("Πόλη")},
        {QStringLiteral("MYDATA_BRANCHCODE"), QStringLiteral("Αρ.Εγκατάστασης"), K::Integer},
        {QStringLiteral("ISACTIVE"), QStringLiteral("Ενεργό"), K::Check},
        ListColumn(QStringLiteral("CUSTBRANCHID"), QStringLiteral("Κωδ."), K::Integer).hidden(),
    };
    // The key column has to stay in the list above although hidden, because rows are identified by
    // it.
    spec.keyFields = {QStringLiteral("CUSTBRANCHID")};
    return spec;
}

SqlFilter CustBranchesOf(int custId)
{
    SqlFilter filter;
    filter.add(QStringLiteral("CUSTID = ?"), {custId});
    return filter;
}

void TCustNewBranchDM::initNew(TCustBranch& r)
{
    // The owner comes from the constructor, not from the user; the row condition uses the same id
    // to find the branch again.
    r.CUSTID = m_custId;
    r.ISACTIVE = true;
}

void TCustNewBranchDM::validate(TCustBranch& r, bool)
{
    // Blanks alone count as no code, but the trimming is only for this test: the code is kept as
    // typed.
    if (r.CODE.trimmed().isEmpty())
        refuse("CODE", NoCode);
    RequireTitleAndPlace(r);
    // An empty country is replaced by 1000 instead of being refused, and a chosen one is left
    // alone.
    if (!r.CountryID)
        r.CountryID = 1000;
}

// Takes the branch id as an argument, so it does not depend on which record is open.
bool TCustNewBranchDM::CheckBranchInvoices(int custBranchId) const
{
    return exists(QStringLiteral("SELECT InvID FROM INVOICES WHERE CUSTBRANCHID = ?"), {custBranchId});
}

QList<LookupItem> TCustNewBranchDM::Countries() { return CountryLookup(database()); }

} // namespace qv
