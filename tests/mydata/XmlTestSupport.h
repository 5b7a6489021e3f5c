#pragma once

#include "mydata/InvoicesDocv1012.h"
#include "tests/support/SchemaValidation.h"

#include <QByteArray>
#include <QString>

#include <QStringList>

#include <functional>
#include <ostream>
#include <vector>

// Readable Qt strings in test failures.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '[';
    for (const QString& text : list)
        *os << "\n  \"" << text.toStdString() << '"';
    *os << " ]";
}
inline void PrintTo(const QByteArray& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace qv::test {

// A file under tests/mydata ("golden/retail_receipt.xml").
QByteArray ReadMyDataTestFile(const QString& relativePath);

// Compares two XML texts as trees: names with their prefixes, attributes,
// element order and texts (whitespace between elements ignored). Returns ""
// when they are the same, else where they first differ.
QString CompareXmlTrees(const QByteArray& expected, const QByteArray& actual);

// One request document of one invoice, built in code.
struct SampleInvoice {
    const char* name; // golden file: golden/<name>.xml
    std::function<void(mydata::TXMLAadeBookInvoiceType&)> build;
};
inline void PrintTo(const SampleInvoice& s, std::ostream* os) { *os << s.name; }
const std::vector<SampleInvoice>& SampleInvoices();
const SampleInvoice& SampleInvoiceNamed(const char* name);

// The request text of one sample: an InvoicesDoc holding that invoice.
QByteArray BuildSampleRequest(const SampleInvoice& sample);

} // namespace qv::test
