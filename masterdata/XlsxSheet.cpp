/*
 * Turns the first worksheet of an .xlsx file into rows of text. The bytes are opened as a ZIP in
 * memory, the workbook and relations parts lead to the sheet's part, and that part and the shared
 * strings are inflated and parsed as XML. The row loop then settles row numbers, columns and cell
 * texts. Element names are compared without their prefix, so x:row reads like row. Failures leave
 * as Error, so a caller gets a complete list or none.
 */
#include "masterdata/XlsxSheet.h"

#include "shell/core/Errors.h"

#include <QDir>
#include <QFile>
#include <cstring>
#include <optional>
#include <pugixml.hpp>
#include <zip.h>

namespace qv {

namespace {

// The workbook opened from memory; closed (and its source freed) with it.
class Archive {
public:
    explicit Archive(const QByteArray& bytes)
    {
        zip_error_t error;
        zip_error_init(&error);
        // The 0 tells libzip not to take over the buffer; it reads the bytes in place, so they
        // must outlive the Archive.
        zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
        if (source)
            m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
        // A successful open takes over the source; after a failed one it is still ours to free.
        if (source && !m_zip)
            zip_source_free(source);
        zip_error_fini(&error);
        if (!m_zip)
            throw Error(XlsxSheet::NotAWorkbook);
    }
    ~Archive() { zip_discard(m_zip); }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool has(const QString& name) const { return zip_name_locate(m_zip, name.toUtf8().constData(), 0) >= 0; }

    // A part inflated, never beyond the limit; nothing when there is no such part.
    std::optional<QByteArray> part(const QString& name) const
    {
        const zip_int64_t index = zip_name_locate(m_zip, name.toUtf8().constData(), 0);
        if (index < 0)
            return std::nullopt;
        zip_file_t* file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
        if (!file)
            throw Error(XlsxSheet::NotAWorkbook);
        QByteArray out;
        char buffer[64 * 1024];
        zip_int64_t n = 0;
        while ((n = zip_fread(file, buffer, sizeof buffer)) > 0) {
            // Checked against the bytes really inflated, before they are appended, so a small
            // entry that expands hugely stops at the limit instead of filling memory. Exactly
            // MaxPartBytes still passes.
            if (out.size() + n > XlsxSheet::MaxPartBytes) {
                zip_fclose(file);
                throw Error(XlsxSheet::CannotRead.arg(QStringLiteral("Το φύλλο εργασίας είναι υπερβολικά μεγάλο.")));
            }
            out.append(buffer, qsizetype(n));
        }
        zip_fclose(file);
        // zip_fread gives 0 at the end and a negative number on failure, so a damaged entry is
        // refused rather than returned cut short.
        if (n < 0)
            throw Error(XlsxSheet::NotAWorkbook);
        return out;
    }

private:
    zip_t* m_zip = nullptr;
};

// The name of an element without its namespace prefix.
QLatin1String localName(const pugi::xml_node& node)
{
    const char* name = node.name();
    const char* colon = std::strrchr(name, ':');
    return QLatin1String(colon ? colon + 1 : name);
}

// Returns the first match in document order, or a null node. pugixml lets a null node be searched
// like an empty one, so calls can be nested without a check at each level.
pugi::xml_node child(const pugi::xml_node& node, const char* name)
{
    for (pugi::xml_node c : node.children())
        if (c.type() == pugi::node_element && localName(c) == QLatin1String(name))
            return c;
    return {};
}

pugi::xml_attribute attribute(const pugi::xml_node& node, const char* name)
{
    for (pugi::xml_attribute a : node.attributes()) {
        const char* n = a.name();
        const char* colon = std::strrchr(n, ':');
        if (QLatin1String(colon ? colon + 1 : n) == QLatin1String(name))
            return a;
    }
    return {};
}

QString text(const pugi::xml_node& node) { return QString::fromUtf8(node.text().get()); }

// The text of a string item (<si> or <is>): its own <t>, or the <t> of each
// run; phonetic hints (<rPh>) are not part of it.
QString itemText(const pugi::xml_node& item)
{
    QString out;
    for (pugi::xml_node c : item.children()) {
        if (c.type() != pugi::node_element)
            continue;
        if (localName(c) == QLatin1String("t"))
            out += text(c);
        else if (localName(c) == QLatin1String("r"))
            out += text(child(c, "t"));
    }
    return out;
}

pugi::xml_document parse(const QByteArray& bytes)
{
    pugi::xml_document doc;
    // parse_ws_pcdata keeps text made of spaces alone, which pugixml drops by default; a run
    // holding just the space between two words would vanish otherwise. It also keeps line breaks
    // between elements as nodes, hence the node_element tests in the loops.
    if (!doc.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default | pugi::parse_ws_pcdata))
        throw Error(XlsxSheet::NotAWorkbook);
    return doc;
}

// The part of the first worksheet, found through the workbook's relations.
QString firstSheetPart(const Archive& zip)
{
    const QString fallback = QStringLiteral("xl/worksheets/sheet1.xml");
    const std::optional<QByteArray> workbook = zip.part(QStringLiteral("xl/workbook.xml"));
    const std::optional<QByteArray> relations = zip.part(QStringLiteral("xl/_rels/workbook.xml.rels"));
    if (!workbook || !relations)
        return fallback;
    const pugi::xml_document book = parse(*workbook);
    // Document order decides which sheet is first. Its part may have another number, such as
    // sheet3.xml, so it is looked up by relation id.
    const pugi::xml_node first = child(child(book.document_element(), "sheets"), "sheet");
    const QString id = QString::fromUtf8(attribute(first, "id").value());
    if (id.isEmpty())
        return fallback;
    const pugi::xml_document rels = parse(*relations);
    for (pugi::xml_node rel : rels.document_element().children()) {
        if (rel.type() != pugi::node_element || QString::fromUtf8(rel.attribute("Id").value()) != id)
            continue;
        const QString target = QString::fromUtf8(rel.attribute("Target").value());
        const QString path = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
        return QDir::cleanPath(path);
    }
    return fallback;
}

QStringList sharedStrings(const Archive& zip)
{
    QStringList out;
    const std::optional<QByteArray> part = zip.part(QStringLiteral("xl/sharedStrings.xml"));
    if (!part)
        return out;
    const pugi::xml_document doc = parse(*part);
    // Cells refer to these strings by position, so an item without text is still added; skipping
    // it would shift the ones after it.
    for (pugi::xml_node si : doc.document_element().children())
        if (si.type() == pugi::node_element && localName(si) == QLatin1String("si"))
            out << itemText(si);
    return out;
}

QString cellText(const pugi::xml_node& cell, const QStringList& shared)
{
    const QString type = QString::fromUtf8(cell.attribute("t").value());
    if (type == QLatin1String("inlineStr"))
        return itemText(child(cell, "is"));
    const QString value = text(child(cell, "v"));
    if (type == QLatin1String("s")) {
        bool ok = false;
        const int index = value.trimmed().toInt(&ok);
        return ok && index >= 0 && index < shared.size() ? shared[index] : QString();
    }
    if (type == QLatin1String("b"))
        return value.trimmed() == QLatin1String("1") ? QStringLiteral("True") : QStringLiteral("False");
    return value;
}

// The row's own number, else the one after the previous; a number past the
// last row a worksheet has is refused (it cannot come from a real sheet, and
// counting on from it would overflow).
int rowNumberOf(const pugi::xml_node& row, int previous)
{
    bool ok = false;
    const qint64 given = QString::fromUtf8(row.attribute("r").value()).toLongLong(&ok);
    // After row 7, a row without a usable number becomes 8. The sum is done in 64 bits and checked
    // before it is narrowed to int.
    const qint64 number = ok && given > 0 ? given : qint64(previous) + 1;
    if (number > XlsxSheet::MaxRows)
        throw Error(XlsxSheet::CannotRead.arg(XlsxSheet::RowOutOfSheet));
    return int(number);
}

} // namespace

// Letters are digits of base 26 running from 1 to 26, hence the final minus one: AA5 gives 1 * 26
// + 1 = 27, so column 26. Reading stops at the first other character, and a fourth letter gives
// -1, which keeps the sum small.
int XlsxSheet::columnOf(const QString& reference)
{
    int column = 0;
    int letters = 0;
    for (QChar c : reference) {
        const char16_t u = c.toUpper().unicode();
        if (u < u'A' || u > u'Z')
            break;
        if (++letters > 3)
            return -1;
        column = column * 26 + (u - u'A' + 1);
    }
    return letters == 0 ? -1 : column - 1;
}

QList<XlsxRow> XlsxSheet::readFirst(const QString& path, int columns)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(CannotRead.arg(path));
    if (file.size() > MaxPartBytes)
        throw Error(CannotRead.arg(QStringLiteral("Το αρχείο είναι υπερβολικά μεγάλο.")));
    return readFirst(file.readAll(), columns);
}

QList<XlsxRow> XlsxSheet::readFirst(const QByteArray& workbook, int columns)
{
    const Archive zip(workbook);
    const QString sheetPart = firstSheetPart(zip);
    const std::optional<QByteArray> sheetBytes = zip.part(sheetPart);
    if (!sheetBytes)
        throw Error(NotAWorkbook);
    const QStringList shared = sharedStrings(zip);
    const pugi::xml_document sheet = parse(*sheetBytes);
    const pugi::xml_node data = child(sheet.document_element(), "sheetData");

    QList<XlsxRow> rows;
    int rowNumber = 0;
    for (pugi::xml_node row : data.children()) {
        if (row.type() != pugi::node_element || localName(row) != QLatin1String("row"))
            continue;
        // Done before the row is known to hold anything, so that empty rows still advance the
        // count for unnumbered ones after them.
        rowNumber = rowNumberOf(row, rowNumber);
        XlsxRow out{rowNumber, {}};
        int column = -1;
        bool any = false;
        for (pugi::xml_node cell : row.children()) {
            if (cell.type() != pugi::node_element || localName(cell) != QLatin1String("c"))
                continue;
            const QString reference = QString::fromUtf8(cell.attribute("r").value());
            const int named = reference.isEmpty() ? -1 : columnOf(reference);
            // A cell without a reference follows its neighbour: after B2 (column 1) it is column
            // 2. The position moves on even for cells that are then skipped.
            column = named >= 0 ? named : column + 1;
            if (column >= columns)
                continue;
            const QString value = cellText(cell, shared);
            if (value.isEmpty())
                continue;
            // Pads the gap: a row with text in D alone gets four entries, the first three empty.
            // Nothing is added after the last text, so rows differ in length and XlsxRow::cell
            // answers for the rest.
            while (out.cells.size() <= column)
                out.cells << QString();
            out.cells[column] = value;
            any = true;
        }
        if (any)
            rows << out;
    }
    return rows;
}

} // namespace qv
