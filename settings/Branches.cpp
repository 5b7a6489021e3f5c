/*
 * Maps a branch to its row of BRANCH, describes the columns of the branch list, and carries one
 * branch through editing. NewBranch notes the company and opens the record; the overrides then
 * supply the defaults of a new branch, the checks before a save and the text for a missing row. A
 * new branch gets its number from a sequence during those checks.
 */
#include "settings/Branches.h"

#include "shell/db/Numbering.h"

namespace qv {

const ColumnMap<TBranch>& BranchColumns()
{
    using B = TBranch;
    static const ColumnMap<B> map = ColumnMap<B>(QStringLiteral("BRANCH"))
                                        .key("BRANCHID", &B::BRANCHID)
                                        .column("COMPANY", &B::COMPANY)
                                        .column("TITLE", &B::TITLE)
                                        .column("MYDATA_BRANCHCODE", &B::MYDATA_BRANCHCODE)
                                        .column("ADDRESS", &B::ADDRESS)
                                        .column("STREETNUMBER", &B::STREETNUMBER)
                                        .column("ZIP", &B::ZIP)
                                        .column("CITY", &B::CITY)
                                        .column("PHONE1", &B::PHONE1)
                                        .column("CountryID", &B::CountryID)
                                        .column("ISWHOUSE", &B::ISWHOUSE)
                                        .column("ISACTIVE", &B::ISACTIVE)
                                        .column("ADDRESSENG", &B::ADDRESSENG)
                                        .column("STREETNUMBERENG", &B::STREETNUMBERENG)
                                        .column("ZIPENG", &B::ZIPENG)
                                        .column("CITYENG", &B::CITYENG);
    return map;
}

ListSpec BranchesListSpec()
{
    using K = ListColumn::Kind;
    ListSpec spec;
    spec.from = QStringLiteral("BRANCH");
    spec.columns = {
        {QStringLiteral("BRANCHID"), QStringLiteral("Κωδικός"), K::Integer},
        {QStringLiteral("TITLE"), QStringLiteral("Τίτλος")},
        {QStringLiteral("ADDRESS"), QStringLiteral("Διεύθυνση")},
    };
    spec.keyFields = {QStringLiteral("BRANCHID")};
    return spec;
}

void TNewBranchDM::NewBranch(int aCOMPANY, int aBRANCHID)
{
    // Set before open, because opening a new branch leads to initNew, which reads it.
    m_company = aCOMPANY;
    // Any negative id becomes -1, so -5 also starts a new branch; 0 is passed on as it is.
    open(OpenMode::Edit, ListKey{aBRANCHID < 0 ? -1 : aBRANCHID});
}

void TNewBranchDM::initNew(TBranch& r)
{
    r.COMPANY = m_company;
    r.ISWHOUSE = false;
    r.ISACTIVE = true;
}

void TNewBranchDM::validate(TBranch& r, bool inserting)
{
    (void)inserting;
    if (r.BRANCHID <= 0) {
        // Drawn once: a refused save keeps it for the next try.
        r.BRANCHID = NextVal(database(), QStringLiteral("BranchId"));
        // The number goes into the open record as well as into r, since r need not be that record.
        record().BRANCHID = r.BRANCHID;
    }
    // Comes after the number is stored: if this refuses the save, the next try finds BRANCHID
    // above 0 and skips the sequence.
    RequireTitleAndPlace(r);
}

QString TNewBranchDM::notFoundText(const ListKey& key) const
{
    return QStringLiteral("Το υποκατάστημα με κωδικό %1 δεν βρέθηκε.").arg(key.value(0).toInt());
}

} // namespace qv
