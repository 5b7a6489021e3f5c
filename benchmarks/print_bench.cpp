// Printing a five-line invoice to PDF (A4, the shipped template, the MARK and
// its QR code), on SQLite:
//   - the whole print to PDF through the document module (read, prepare, write);
//   - the prepared report written as PDF (WriteReportPdf);
//   - the raw baseline: QPdfWriter alone drawing the same texts, lines and
//     boxes at the same places with one font per size;
// QV_BENCH_REPEATS rounds (9) of QV_BENCH_PRINTS documents (20) each, the
// writer and the raw baseline taking turns, medians with their range and the
// ratio of each round. Run it under valgrind --tool=callgrind with
// QV_BENCH_PRINTS=1 QV_BENCH_REPEATS=1 for instruction counts.
//     build/benchmarks/print_bench [--gtest_filter=*SQLite*]
#include "benchmarks/BenchFigures.h"
#include "printing/ReportLayout.h"
#include "printing/ReportPainter.h"
#include "tests/documents/PrintFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

using namespace qv;
using namespace qv::bench;

namespace {

// Milliseconds a document, over a round of documents.
double msPerDocument(int documents, const std::function<void(int)>& work)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < documents; ++i)
        work(i);
    return double(t.nsecsElapsed()) / 1e6 / documents;
}

// QPdfWriter alone: the prepared texts, lines and boxes drawn as they stand,
// one font made for each size and weight.
void writeRawPdf(const PreparedReport& report, const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the raw PDF");
    QPdfWriter writer(&file);
    writer.setResolution(600);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setPageSize(QPageSize(report.pages[0].size, QPageSize::Millimeter));
    QPainter painter(&writer);
    const double scale = writer.resolution() / 25.4;
    std::map<std::tuple<QString, double, bool>, QFont> fonts;
    for (size_t p = 0; p < report.pages.size(); ++p) {
        if (p > 0)
            writer.newPage();
        for (const PreparedItem& item : report.pages[p].items) {
            const QRectF box(item.rect.left() * scale, item.rect.top() * scale, item.rect.width() * scale,
                             item.rect.height() * scale);
            if (item.kind == PreparedItem::Kind::Text) {
                auto key = std::make_tuple(item.fontFamily, item.fontSize, item.bold);
                auto it = fonts.find(key);
                if (it == fonts.end())
                    it = fonts.emplace(key, ReportFont(item.fontFamily, item.fontSize, item.bold, false)).first;
                painter.setFont(it->second);
                painter.drawText(box, int(item.align) | Qt::TextDontClip, item.lines.join(QLatin1Char('\n')));
            } else if (item.kind == PreparedItem::Kind::Line) {
                painter.drawLine(box.topLeft(), box.bottomRight());
            } else if (item.kind == PreparedItem::Kind::Rect) {
                painter.drawRect(box);
            } else if (item.kind == PreparedItem::Kind::Qr) {
                const int n = item.qr.size();
                const double module = std::min(box.width(), box.height()) / (n + 8);
                for (int y = 0; y < n; ++y)
                    for (int x = 0; x < n; ++x)
                        if (item.qr.dark(x, y))
                            painter.fillRect(QRectF(box.left() + (4 + x) * module, box.top() + (4 + y) * module, module,
                                                    module),
                                             Qt::black);
            }
        }
    }
}

} // namespace

class PrintBench : public test::PrintDbTest {};

TEST_P(PrintBench, AFiveLineInvoiceToPdf)
{
    if (GetParam() != Engine::SQLite)
        GTEST_SKIP() << "the print does not depend on the engine";
    const int documents = envInt("QV_BENCH_PRINTS", 20);
    const int rounds = envInt("QV_BENCH_REPEATS", 9);
    const int custId = addCustomer(QStringLiteral("Ηλεκτρικά Είδη Μαρουσίου Μονοπρόσωπη Ι.Κ.Ε."), QStringLiteral("090000045"));
    const int invId = issued(kInvoice, custId,
                             {{QStringLiteral("000004"), 10}, {QStringLiteral("000002"), 3}, {QStringLiteral("000003"), 1},
                              {QStringLiteral("000001"), 7}, {QStringLiteral("000004"), 2}});
    transmit(invId);
    printDoc(invId); // the recording printer keeps the prepared report
    ASSERT_EQ(output.entries.size(), 1u);
    const PreparedReport report = output.entries[0].report;
    QTemporaryDir out;
    const QString ours = out.filePath(QStringLiteral("ours.pdf"));
    const QString raw = out.filePath(QStringLiteral("raw.pdf"));

    std::vector<double> whole, writing, rawWriting, ratios;
    print->setExportPDF(true);
    for (int round = 0; round < rounds; ++round) {
        whole.push_back(msPerDocument(documents, [&](int) {
            print->setExportPDF(true);
            printDoc(invId, true);
        }));
        const double w = msPerDocument(documents, [&](int) { WriteReportPdf(report, ours, PdfInfo{}); });
        const double r = msPerDocument(documents, [&](int) { writeRawPdf(report, raw); });
        writing.push_back(w);
        rawWriting.push_back(r);
        ratios.push_back(w / r);
    }
    auto show = [](const char* what, const Spread& s, const char* unit) {
        std::printf("  %-62s %8.2f %s [%.2f .. %.2f]\n", what, s.median, unit, s.low, s.high);
    };
    std::printf("\nA five-line invoice to PDF, median of %d rounds of %d documents [range]:\n", rounds, documents);
    show("print to PDF through the module (read, prepare, write), a copy", spreadOf(whole), "ms");
    show("the prepared report written as PDF (WriteReportPdf)", spreadOf(writing), "ms");
    show("raw: QPdfWriter alone drawing the same items", spreadOf(rawWriting), "ms");
    show("WriteReportPdf / raw", spreadOf(ratios), "x ");
    std::printf("  file sizes: ours %lld bytes, raw %lld bytes\n\n", QFileInfo(ours).size(), QFileInfo(raw).size());
}

QV_INSTANTIATE_ENGINES(PrintBench);
