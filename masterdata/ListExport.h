#pragma once

#include "masterdata/MasterList.h"

#include <QString>

namespace qv {

// What an export writes: titles and cells in order. A cell holds the text the
// grid shows and, for a number column, the number (a workbook keeps it a number).
struct ExportTable {
    struct Cell {
        QString text;
        std::optional<double> number; // written as a number
        bool decimal = false;         // a number of a decimal column: takes the number format
    };
    QStringList titles;
    QString numberFormat; // of the decimal numbers in a workbook ("#,###,##0.00"); empty: as stored
    QList<QList<Cell>> rows;
};

// The text a list shows for a stored value of a column ("Ναι"/"Όχι",
// dd/MM/yyyy, Greek decimal comma).
QString ListDisplayText(const ListColumn& column, const QVariant& value);

// Which columns an export takes: the shown ones under their grid titles, or
// the named fields under their field names.
struct ExportLayout {
    QStringList fields;          // empty: the shown columns
    bool fieldNamesAsTitles = false;
};

// Every row of the list in its current order, as the layout says.
ExportTable ExportRows(MasterList& list, const ExportLayout& layout = {});

// Writes the table to an .xlsx workbook of one sheet; texts are written as
// texts (never as formulas), numbers as numbers. Raises qv::Error when the
// file cannot be written.
void WriteXlsx(const ExportTable& table, const QString& path, const QString& sheetName = QStringLiteral("sheet1"));

// Writes the table as CSV (UTF-8 with a byte-order mark so spreadsheets read
// the Greek; fields separated by ";", quoted where they hold ";", quotes or
// line breaks). Raises qv::Error when the file cannot be written.
void WriteCsv(const ExportTable& table, const QString& path);

// The file name offered for an export of a list with this caption.
QString ExportFileName(const QString& caption, const QString& extension);

} // namespace qv
