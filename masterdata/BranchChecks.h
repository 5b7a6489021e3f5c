#pragma once

#include "masterdata/MasterEdit.h"

#include <QString>

namespace qv {

// What a branch of the company (BRANCH) and a branch of a counterparty
// (CUSTBRANCH) both require before they are stored, with the texts of their
// refusals: a title, the myDATA installation number, an address, a postal
// code and a city. Their edit modules derive from it, so each names the texts
// as its own (TNewBranchDM::NoTitle).
struct TBranchChecks {
    static inline const QString NoTitle = QStringLiteral("Παρακαλώ καταχωρήστε ένα τίτλο για το υποκατάστημα.");
    static inline const QString NoBranchCode = QStringLiteral("Παρακαλώ καταχωρήστε τον αριθμό εγκατάστασης.");
    static inline const QString NoAddress = QStringLiteral("Παρακαλώ καταχωρήστε την διεύθυνση του υποκαταστήματος.");
    static inline const QString NoZip = QStringLiteral("Παρακαλώ καταχωρήστε τον Τ.Κ. του υποκαταστήματος.");
    static inline const QString NoCity = QStringLiteral("Παρακαλώ καταχωρήστε την πόλη του υποκαταστήματος.");

    // Raises FieldError on the first of them missing, in that order.
    template <class Branch>
    static void RequireTitleAndPlace(const Branch& r)
    {
        if (r.TITLE.trimmed().isEmpty())
            throw FieldError(QStringLiteral("TITLE"), NoTitle);
        if (!r.MYDATA_BRANCHCODE)
            throw FieldError(QStringLiteral("MYDATA_BRANCHCODE"), NoBranchCode);
        if (r.ADDRESS.trimmed().isEmpty())
            throw FieldError(QStringLiteral("ADDRESS"), NoAddress);
        if (r.ZIP.trimmed().isEmpty())
            throw FieldError(QStringLiteral("ZIP"), NoZip);
        if (r.CITY.trimmed().isEmpty())
            throw FieldError(QStringLiteral("CITY"), NoCity);
    }
};

} // namespace qv
