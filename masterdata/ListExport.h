#pragma once

#include "masterdata/MasterList.h"

#include <QLocale>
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

// How a text export is written. Lines end in CR LF; the titles are quoted
// only where they hold the separator, a quote or a line break.
struct CsvForm {
    enum class Encoding { Utf8WithBom, GreekAnsi };
    QChar separator = QLatin1Char(';');
    // Every value of a row in double quotes (inner quotes doubled) and
    // followed by the separator; else between values, quoted only where needed.
    bool quoteEveryValue = false;
    Encoding encoding = Encoding::Utf8WithBom;

    // The lists': UTF-8 with a byte-order mark (spreadsheets read the Greek), ";".
    static CsvForm Lists() { return {}; }
    // The sales, statement and ledger reports': UTF-8 with a byte-order mark, the titles
    // separated by tabs, every value quoted and followed by a tab.
    static CsvForm TabQuoted() { return {QLatin1Char('\t'), true, Encoding::Utf8WithBom}; }
    // The two analyses' (items per customer, customers per item): ";" between values, in the Windows Greek code
    // page (windows-1253), without a byte-order mark.
    static CsvForm GreekAnsi() { return {QLatin1Char(';'), false, Encoding::GreekAnsi}; }
};

// Writes the table as a text file of the form. Raises qv::Error when the file
// cannot be written.
void WriteCsv(const ExportTable& table, const QString& path, const CsvForm& form = CsvForm::Lists());

// The file name offered for an export of a list with this caption.
QString ExportFileName(const QString& caption, const QString& extension);

} // namespace qv
