#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace qv {

// One row of a worksheet: its number as the sheet shows it (1 the first) and
// the text of each cell by column (A the first); a missing cell is empty.
// Numbers are the text the workbook stores ("10.5", "7"), shared and inline
// strings their text, truth values "True" or "False".
struct XlsxRow {
    int number = 0;
    QStringList cells;

    QString cell(int column) const { return column < cells.size() ? cells[column] : QString(); }
};

// Reads the first worksheet of an .xlsx workbook (a ZIP of SpreadsheetML
// parts) over libzip and pugixml: the cells of the first `columns` columns;
// rows without any text there are left out.
// A file that is not such a workbook, whose parts are larger than a workbook
// of materials could ever be, or whose rows run past the last row of a sheet,
// raises qv::Error with the reason.
class XlsxSheet {
public:
    static QList<XlsxRow> readFirst(const QString& path, int columns);
    static QList<XlsxRow> readFirst(const QByteArray& workbook, int columns);

    // The most any one part of the workbook may hold once inflated.
    static constexpr qint64 MaxPartBytes = 64LL * 1024 * 1024;

    // The last row a worksheet has.
    static constexpr int MaxRows = 1048576;

    // The column of a cell reference ("C12" -> 2); -1 when it names none.
    static int columnOf(const QString& reference);

    static inline const QString NotAWorkbook =
        QStringLiteral("Το αρχείο δεν είναι βιβλίο εργασίας Excel (.xlsx).");
    static inline const QString CannotRead = QStringLiteral("Το αρχείο δεν μπορεί να διαβαστεί:\r\n%1");
    static inline const QString RowOutOfSheet =
        QStringLiteral("Ένας αριθμός γραμμής είναι πέρα από την τελευταία γραμμή φύλλου (1048576).");
};

} // namespace qv
