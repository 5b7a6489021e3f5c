#pragma once

#include "masterdata/MasterList.h"
#include "mydata/MyDataInsert.h"
#include "shell/app/MyDataRec.h"
#include "shell/db/SqlFilter.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace qv {

class Database;
class TDmMain;

// "Επανυπολογισμός myDATA": issued documents due for myDATA without a MARK,
// whose staging the user rebuilds. The list over the base tables, newest first.
ListSpec MyDataRecalcListSpec();

// What the window searches for: series (none: all), the days from and to
// (no to: the from day alone), a myDATA list state (NoMyDataState: none).
struct TMyDataRecalcSearch {
    QList<int> seriesIds;
    QDate from;
    QDate to;
    std::optional<int> state;
};

// The search's conditions, with the company's provider routing: documents
// sent through a provider (an authentication code) are left out, and the
// series kinds the provider takes by the submit type.
SqlFilter MyDataRecalcFilter(const TMyDataRecalcSearch& search, const TMyDataRec& rec);

// What a recalculation of chosen documents did.
struct TMyDataRecalcSummary {
    int restaged = 0;
    int unstaged = 0; // a series not transmitted: staging removed
    int skipped = 0;  // before the start dates, sent through a provider, a sent delivery note
    QString text() const;
};

// Rebuilds the staging of each document in order (RecalcMyDataInvoice), by
// the company's settings read first, as they stand (TDmMain::FreshMyDataRec). A
// refusal (a document without number, no myDATA start date) stops there:
// the documents before it stay rebuilt, and it is raised.
TMyDataRecalcSummary RecalcMyDataInvoices(Database& db, TDmMain& dm, const QList<int>& invIds);

struct MyDataRecalcTexts {
    static inline const QString NothingFound = QStringLiteral("Δεν βρέθηκαν εγγραφές.");
    static inline const QString NoneSelected =
        QStringLiteral("Δεν έχετε επιλέξει παραστατικά για ενημέρωση του myDATA.");
    static inline const QString Working = QStringLiteral("Επανυπολογισμός myDATA...");
    static inline const QString Question = QStringLiteral(
        "ΠΡΟΣΟΧΗ!!!\r\nΟ επανυπολογισμός myDATA μηδενίζει και επανενημερώνει\r\nτις εγγραφές myDATA του επιλεγμένου "
        "παραστατικού.\r\n\r\nΧρησιμοποιείται για μεταβολή της εγγραφής ή\r\nγια τη δημιουργία εγγραφών myDATA "
        "παλαιότερων παραστατικών.");
};

} // namespace qv
