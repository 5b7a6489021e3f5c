#pragma once

#include "documents/print/TPrintInvDM.h"
#include "tests/printing/PrintTestKit.h"

#include <QRegularExpression>

namespace qv::test {

// A document as it was printed: the prepared pages and its PDF file, with the
// PDF's words read back.
struct PrintedDocument {
    PreparedReport report;
    QString pdf;
    std::vector<PdfWord> words;

    // The PDF's text where the report drew its (first) object of that name; empty when it drew none.
    QString textOf(const QString& object) const
    {
        for (size_t p = 0; p < report.pages.size(); ++p)
            for (const PreparedItem& i : report.pages[p].items)
                if (i.objectName.compare(object, Qt::CaseInsensitive) == 0)
                    return PdfTextIn(words, int(p), i.rect);
        return {};
    }
};

// A document through the print module as the editor's preview shows it and as
// "Αποθήκευση σε PDF" writes it (its first copy).
inline PrintedDocument PreviewAndPdf(TPrintInvDM& print, RecordingReportOutput& output, int invId)
{
    const auto run = [&](bool preview) {
        try {
            print.PrintInvoice(invId, false, preview);
        } catch (...) {
            print.EndPrintInvoice();
            throw;
        }
        print.EndPrintInvoice();
    };
    run(true);
    PrintedDocument printed;
    if (!output.entries.empty())
        printed.report = output.entries.back().report;
    print.setExportPDF(true);
    run(false);
    printed.pdf = QString(print.pPdfFileName()).replace(QRegularExpression(QStringLiteral("\\.pdf$")),
                                                         QStringLiteral("_copy1.pdf"));
    printed.words = PdfWords(printed.pdf);
    return printed;
}

// A number as a Greek document prints it (1.234,56), or in English (1,234.56).
inline double PrintedNumber(QString text, bool english = false)
{
    text.remove(english ? QLatin1Char(',') : QLatin1Char('.'));
    if (!english)
        text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : std::nan("");
}

} // namespace qv::test
