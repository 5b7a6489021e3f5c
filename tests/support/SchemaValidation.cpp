/*
 * Checks XML in memory against an XSD file with libxml2 and answers the errors as text. The schema
 * comes from a cache shared by all threads or is parsed on first use; then the document is parsed
 * and validated, with messages from both steps gathered by one callback. An empty answer means
 * valid, so each failure has to yield some text.
 */
#include "tests/support/SchemaValidation.h"

#include <QDir>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

namespace qv::test {

namespace {

QMutex g_mutex;
// Guarded by g_mutex. The schemas are kept until the process ends, so callers must not free them.
QHash<QString, xmlSchemaPtr> g_schemas;

// ctx is the QString given when the callback was set. A message longer than 1023 bytes is cut.
void collect(void* ctx, const char* format, ...)
{
    auto* errors = static_cast<QString*>(ctx);
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    errors->append(QString::fromUtf8(buffer));
}

xmlSchemaPtr schemaFor(const QString& xsdPath, QString& errors)
{
    QMutexLocker lock(&g_mutex);
    if (auto it = g_schemas.find(xsdPath); it != g_schemas.end())
        return *it;
    const QByteArray path = QFile::encodeName(xsdPath);
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(path.constData());
    xmlSchemaSetParserErrors(parser, collect, collect, &errors);
    xmlSchemaPtr schema = xmlSchemaParse(parser);
    xmlSchemaFreeParserCtxt(parser);
    // A failed parse is not kept, so the next call tries again and reports its errors afresh.
    if (schema)
        g_schemas.insert(xsdPath, schema);
    return schema;
}

} // namespace

QString ValidateAgainstSchema(const QByteArray& xml, const QString& xsdPath)
{
    QString errors;
    xmlSchemaPtr schema = schemaFor(xsdPath, errors);
    if (!schema)
        return QStringLiteral("cannot read the schema %1: %2").arg(xsdPath, errors);
    // XML_PARSE_NONET keeps the parser from fetching anything over the network.
    xmlDocPtr doc = xmlReadMemory(xml.constData(), int(xml.size()), "document.xml", nullptr, XML_PARSE_NONET);
    if (!doc)
        return QStringLiteral("not well-formed XML");
    xmlSchemaValidCtxtPtr validator = xmlSchemaNewValidCtxt(schema);
    xmlSchemaSetValidErrors(validator, collect, collect, &errors);
    const int rc = xmlSchemaValidateDoc(validator, doc);
    xmlSchemaFreeValidCtxt(validator);
    xmlFreeDoc(doc);
    if (rc == 0)
        return {};
    // libxml2 can fail without a message; the code then stands in, since an empty text would read
    // as valid.
    return errors.isEmpty() ? QStringLiteral("invalid (code %1)").arg(rc) : errors.trimmed();
}

QString MyDataSchemaPath(const QString& fileName)
{
    return QDir(QStringLiteral(QV_MYDATA_XSD_DIR)).filePath(fileName);
}

QString ValidateInvoicesDoc(const QByteArray& xml)
{
    return ValidateAgainstSchema(xml, MyDataSchemaPath(QStringLiteral("InvoicesDoc-v1.0.12.xsd")));
}

QString ValidateResponseDoc(const QByteArray& xml)
{
    return ValidateAgainstSchema(xml, MyDataSchemaPath(QStringLiteral("response-v1.0.12.xsd")));
}

} // namespace qv::test
