#pragma once

#include <QByteArray>
#include <QString>

namespace qv::test {

// Validates an XML text against an XSD file, in process (libxml2). Answers
// the validation errors, empty when the document is valid. The parsed schema
// is kept per file, so thousands of documents validate quickly.
QString ValidateAgainstSchema(const QByteArray& xml, const QString& xsdPath);

// The tax authority's schemas, the copies kept with the tests.
QString MyDataSchemaPath(const QString& fileName);
QString ValidateInvoicesDoc(const QByteArray& xml);
QString ValidateResponseDoc(const QByteArray& xml);

} // namespace qv::test
