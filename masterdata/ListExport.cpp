/*
 * Turns the rows of a list into an ExportTable and writes such a table as a workbook or as a text
 * file. ExportRows picks the columns, reads the rows in one go and formats the values with
 * ListDisplayText. The two writers work on the finished table alone and never touch the list. Both
 * raise Error with the path in its message when the file can't be written.
 */
#include "masterdata/ListExport.h"

#include "shell/core/Errors.h"
#include "shell/core/GreekFigures.h"
#include "shell/core/SafeFileName.h"
#include "shell/db/StoredValues.h"

#include <QFile>
#include <QSaveFile>
#include <QStringEncoder>
#include <xlsxwriter.h>

namespace qv {

namespace {

QString cannotWrite(const QString& path)
{
    return QStringLiteral("Δεν ήταν δυνατή η εγγραφή του αρχείου\r\n%1").arg(path);
}

QString quotedField(const QString& text)
{
    // The inner quotes are doubled before the outer ones go round: a"b becomes "a""b".
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// A value as it is, or quoted when it holds the separator, a quote or a line break.
QString csvField(const QString& text, QChar separator)
{
    if (!text.contains(separator) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    return quotedField(text);
}

} // namespace

QString ListDisplayText(const ListColumn& column, const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return column.kind == ListColumn::Kind::YesNo ? QStringLiteral("Όχι")
               : column.kind == ListColumn::Kind::Check ? QStringLiteral("false")
                                                         : QString();
    switch (column.kind) {
    case ListColumn::Kind::Integer:
        return QString::number(value.toLongLong());
    case ListColumn::Kind::Number:
        return column.decimals >= 0 ? GreekFigure(value.toDouble(), column.decimals)
                                    : GreekFigureAsStored(value.toDouble());
    case ListColumn::Kind::Date:
        return StoredDateTime(value).date().toString(QStringLiteral("dd/MM/yyyy"));
    case ListColumn::Kind::DateTime:
        return StoredDateTime(value).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    case ListColumn::Kind::YesNo:
        return dbv::toBool(value) ? QStringLiteral("Ναι") : QStringLiteral("Όχι");
    case ListColumn::Kind::Check:
        return dbv::toBool(value) ? QStringLiteral("true") : QStringLiteral("false");
    case ListColumn::Kind::Choice:
        return column.texts.value(int(value.toLongLong()));
    case ListColumn::Kind::Text:
        break;
    }
    return value.toString();
}

ExportTable ExportRows(MasterList& list, const ExportLayout& layout)
{
    const QList<ListColumn>& columns = list.spec().columns;
    QList<int> taken;
    if (layout.fields.isEmpty()) {
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].shown)
                taken << i;
    } else {
        // The columns come in the order of the layout, not of the grid, and a hidden column can be
        // named too. A name that matches no column is left out, and one given twice is taken
        // twice.
        for (const QString& field : layout.fields)
            for (int i = 0; i < columns.size(); ++i)
                if (columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
                    taken << i;
    }
    ExportTable table;
    for (int i : taken)
        table.titles << (layout.fieldNamesAsTitles ? columns[i].field : columns[i].title);
    for (const QVariantList& row : list.allRows()) {
        QList<ExportTable::Cell> cells;
        for (int i : taken) {
            const QVariant value = i < row.size() ? row[i] : QVariant();
            const bool number = columns[i].kind == ListColumn::Kind::Integer || columns[i].kind == ListColumn::Kind::Number;
            ExportTable::Cell cell{ListDisplayText(columns[i], value), std::nullopt, false};
            // A null stays without a number, so it can't be taken for 0. An Integer column carries
            // a number too, but without the decimal mark, so it never takes the number format.
            if (number && !value.isNull()) {
                cell.number = value.toDouble();
                cell.decimal = columns[i].kind == ListColumn::Kind::Number;
            }
            cells << cell;
        }
        table.rows << cells;
    }
    return table;
}

void WriteXlsx(const ExportTable& table, const QString& path, const QString& sheetName)
{
    // libxlsxwriter writes the file itself; a failed write leaves no workbook behind.
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    if (!book)
        throw Error(cannotWrite(path));
    lxw_worksheet* sheet = workbook_add_worksheet(book, sheetName.toUtf8().constData());
    // The formats belong to the workbook and are freed with it by workbook_close.
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format* decimal = nullptr;
    if (!table.numberFormat.isEmpty()) {
        decimal = workbook_add_format(book);
        format_set_num_format(decimal, table.numberFormat.toUtf8().constData());
    }
    QList<int> widths;
    for (int c = 0; c < table.titles.size(); ++c) {
        worksheet_write_string(sheet, 0, lxw_col_t(c), table.titles[c].toUtf8().constData(), bold);
        widths << int(table.titles[c].size());
    }
    for (int r = 0; r < table.rows.size(); ++r) {
        const QList<ExportTable::Cell>& cells = table.rows[r];
        for (int c = 0; c < cells.size(); ++c) {
            const ExportTable::Cell& cell = cells[c];
            const auto row = lxw_row_t(r + 1);
            const auto col = lxw_col_t(c);
            if (cell.text.isEmpty())
                continue;
            if (cell.number)
                worksheet_write_number(sheet, row, col, *cell.number, cell.decimal ? decimal : nullptr);
            else
                worksheet_write_string(sheet, row, col, cell.text.toUtf8().constData(), nullptr);
            if (c < widths.size())
                widths[c] = std::max(widths[c], int(cell.text.size()));
        }
    }
    // Two characters of room, but no more than 80 in all: a longest text of 10 gives a width of
    // 12, one of 200 gives 80.
    for (int c = 0; c < widths.size(); ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::min(widths[c] + 2, 80), nullptr);
    // The library puts the file together in this call, so a full disk shows up here and not at the
    // writes above. The workbook is freed even when the call fails.
    if (workbook_close(book) != LXW_NO_ERROR) {
        QFile::remove(path);
        throw Error(cannotWrite(path));
    }
}

void WriteCsv(const ExportTable& table, const QString& path, const CsvForm& form)
{
    QStringList lines;
    QStringList fields;
    for (const QString& title : table.titles)
        fields << csvField(title, form.separator);
    lines << fields.join(form.separator);
    for (const QList<ExportTable::Cell>& row : table.rows) {
        QString line;
        for (int c = 0; c < row.size(); ++c) {
            // With a tab as separator, the values A and B give "A", tab, "B", tab. The title line
            // has no such closing tab, since its fields are joined.
            if (form.quoteEveryValue) {
                line += quotedField(row[c].text) + form.separator;
            } else {
                if (c > 0)
                    line += form.separator;
                line += csvField(row[c].text, form.separator);
            }
        }
        lines << line;
    }
    const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    QByteArray bytes;
    if (form.encoding == CsvForm::Encoding::GreekAnsi) {
        QStringEncoder greek("windows-1253");
        // Whether Qt has this code page depends on its build and the platform, so the encoder is
        // tested before use.
        if (!greek.isValid())
            throw Error(cannotWrite(path));
        bytes = greek.encode(text);
    } else {
        bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    }
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failed export
    // leaves an earlier file of that name as it was. After a write error commit returns false,
    // which covers the write below.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(cannotWrite(path));
    file.write(bytes);
    if (!file.commit())
        throw Error(cannotWrite(path));
}

QString ExportFileName(const QString& caption, const QString& extension)
{
    return SafeFileName(caption) + QLatin1Char('.') + extension;
}

} // namespace qv
