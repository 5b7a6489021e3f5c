#pragma once

#include "masterdata/MasterList.h"
#include "shell/db/SqlFilter.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace qv {

class Database;

// The documents list ("Παραστατικά"): the sales documents over the base
// tables with their stored totals, signed by the series' direction, and their
// myDATA state, newest first. It is read a screen at a time (MasterList), its
// row count and the sums of its amounts apart; the date, series and customer
// filters reach the indexes of INVOICES.
ListSpec DocumentsListSpec();

// The list's column names, for the windows and tests.
struct DocumentsListField {
    static inline const QString InvID = QStringLiteral("InvID");
    static inline const QString NetAmount = QStringLiteral("ExportNetAmount");
    static inline const QString VatAmount = QStringLiteral("ExportVatAmount");
    static inline const QString TotAmount = QStringLiteral("ExportTotAmount");
    static inline const QString State = QStringLiteral("sInfo1");
};

// What the code of a document saved without being issued (number 0, not
// transmitted) says after it in the list: "ΤΙΠ-0 (μη εκδοθέν)".
inline const QString NotIssuedMark = QStringLiteral(" (μη εκδοθέν)");

// The columns a list without a kept layout shows (the date to the total; the
// rest are one click away in the titles' menu), and the fields of the Excel
// export, in order.
int DocumentsListDefaultColumns();
QStringList DocumentsListExportFields();

// How one edition's documents list differs from the general one: the
// columns it reads and shows, the fields of its export, the columns a window
// without a kept layout shows, and whether the company's goods-movement start
// narrows its search and counters.
struct TDocumentsListEdition {
    ListSpec spec;
    QStringList exportFields;
    int defaultColumns = 0;
    bool mindsGoodsMovementStart = true;

    // The goods-movement start its search and counters go by: the company's,
    // or none when the edition does not mind it.
    QDateTime goodsMovementStart(const QDateTime& companyStart) const
    {
        return mindsGoodsMovementStart ? companyStart : QDateTime();
    }

    static TDocumentsListEdition General();
    // The doctors' receipts: the date, the receipt's code ("Απόδειξη"), its
    // myDATA state and number, the patient, the signed amounts and the MARK,
    // newest first by date, code and number; the patient's contact details
    // only in the export; no goods-movement condition anywhere.
    static TDocumentsListEdition Doctors();
};

// The date window the list opens with: from 20 days before today to 10 days
// after it, both whole days.
SqlFilter DocumentsDateWindow(const QDate& today);

// What the document search asks for. Empty texts, no series, a single date
// and no state add no condition.
struct TDocumentSearch {
    QList<int> seriesIds;
    std::optional<int> invNum;
    QString custName;
    QString vatNum;
    QString truckNo;
    QDate dateFrom;
    QDate dateTo; // inclusive
    std::optional<int> state; // a myDATA list state, or NoMyDataState

    bool isEmpty() const;
};

// The search as a filter of the list: the document conditions (a text is
// found anywhere in its column, Greek case ignored, its "%" and "_" wildcards
// kept) and, with a state, the goods-movement start and the state condition
// ("--.Χωρίς κατάσταση": issued documents without a state). diakStart is the
// company's goods-movement start date (none: every goods-movement document).
SqlFilter DocumentSearchFilter(const Database& db, const TDocumentSearch& search, const QDateTime& diakStart);

// The number typed in the search, or nothing for an empty text; raises
// NotANumber for text that is not a whole number.
std::optional<int> SearchedNumber(const QString& typed);
inline const QString NotANumber = QStringLiteral("Το «%1» δεν είναι έγκυρος ακέραιος αριθμός.");

// The documents of the year due for myDATA that still need attention: issued
// but not accepted (notSent), saved but never issued or issued without a
// copy that came out (notPrinted). Documents
// of a goods-movement series dated before the goods-movement start are left out.
struct TDocumentCounters {
    int notSent = 0;
    int notPrinted = 0;
};
TDocumentCounters ReadDocumentCounters(Database& db, int year, const QDateTime& diakStart);

// "<count> <caption from its first blank on> το <year>".
QString DocumentCounterText(int count, const QString& designCaption, int year);
inline const QString NotSentCaption = QStringLiteral("0 παραστατικά που δεν στάλθηκαν στο MyData");
inline const QString NotPrintedCaption = QStringLiteral("0 παραστατικά που δεν έχουν εκτυπωθεί");

} // namespace qv
