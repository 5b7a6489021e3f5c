#pragma once

#include "printing/ReportOutput.h"
#include "shell/core/Errors.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace qv::test {

// A customer's name and activity of 150 characters, and a company's of 127
// (its columns hold 128): the longest that come to paper.
inline const QString kLongCustomerName = QStringLiteral(
    "Ανώνυμη Εταιρεία Εμπορίας, Διανομής και Συντήρησης Ηλεκτρολογικού και Ηλεκτρονικού Εξοπλισμού Βορείου Ελλάδος "
    "και Νήσων Αιγαίου με έδρα τη Βέροια Α.Ε.");
inline const QString kLongCustomerActivity = QStringLiteral(
    "Χονδρικό και λιανικό εμπόριο ηλεκτρικών συσκευών, ηλεκτρονικών υπολογιστών, περιφερειακών μονάδων και "
    "λογισμικού, τεχνική υποστήριξη και εγκαταστάσεις");
inline const QString kLongCompanyName = QStringLiteral(
    "Αφοί Παπαδόπουλοι Ο.Ε. Εισαγωγών, Εξαγωγών και Χονδρικού Εμπορίου Ειδών Οικιακής Χρήσης, Ηλεκτρικών Συσκευών και "
    "Ειδών Γραφείου");
inline const QString kLongCompanyActivity = QStringLiteral(
    "Χονδρικό εμπόριο ειδών οικιακής χρήσης, ηλεκτρικών συσκευών, επίπλων γραφείου και εξοπλισμού καταστημάτων, "
    "εισαγωγές - εξαγωγές");

// Texts of a prepared report that run into each other: for every page, each
// pair of texts whose drawn lines (their box, or further down when the lines
// need more room than it has) cross, as "page n: 'a' over 'b'". Empty when
// every text keeps to its own place.
QStringList OverlappingTexts(const PreparedReport& report);

// The texts of every QR code found in the picture (libzbar).
QStringList DecodeQrCodes(const QImage& image);

// The text of a PDF file as pdftotext (poppler) reads it, page by page in
// reading order with the layout kept; raises when pdftotext fails.
QString PdfText(const QString& pdfFile);
// With QV_SCREENSHOTS set, the first page of a PDF file as <name>.png in that
// folder (pdftoppm at the resolution given), for the pictures of docs/.
void SavePdfPicture(const QString& pdfFile, const QString& name, int dpi = 90);
// The number of pages of a PDF file (pdfinfo).
int PdfPageCount(const QString& pdfFile);

// A word of a PDF file as pdftotext -bbox finds it: its page (from 0), its
// box in millimetres from the page's top left corner, its text.
struct PdfWord {
    int page = 0;
    QRectF box;
    QString text;
};
std::vector<PdfWord> PdfWords(const QString& pdfFile);
// The words of a page whose middle lies in the box, joined by spaces in the
// order the PDF holds them.
QString PdfTextIn(const std::vector<PdfWord>& words, int page, const QRectF& box);
// Each text of a prepared report that holds the words, as the report's PDF
// reads back where the text was drawn (a text that wraps, as a whole).
QStringList PdfTextsHolding(const PreparedReport& report, const std::vector<PdfWord>& words, const QString& held);
// Where the words of a text drawn on a page leave its box: each word of the
// text (found in the PDF's order) that is not within the box or the page, or
// that runs into a word of another text, as "'word' ...". Empty when the text
// is found and stays inside.
QStringList WordsOutsideBox(const std::vector<PdfWord>& words, int page, const QString& text, const QRectF& box,
                            const QSizeF& pageSize);
// A text a report draws in its named object, and the box it must stay in: a
// rectangle the report draws under that name, or (empty) the object's own.
struct TextInBox {
    QString object;
    QString text;
    QString box;
};
// Where the texts, read back word by word from the report's PDF file, leave
// their boxes (WordsOutsideBox), each line naming its object.
QStringList TextsOutsideTheirBoxes(const PreparedReport& report, const QString& pdfFile,
                                   const std::vector<TextInBox>& texts);

// Records what would go to the printer and the preview, and installs itself
// as the program's output for its life.
class RecordingReportOutput : public ReportOutput {
public:
    struct Entry {
        PreparedReport report;
        PrintJob job;
        bool preview = false;
        bool chosenPrinter = false; // went to the printer the user picked in the system's dialog
    };
    RecordingReportOutput() { ReportOutput::install(this); }
    ~RecordingReportOutput() override { ReportOutput::install(nullptr); }

    // As the system's output does, refuses a printer this computer lacks
    // (an empty name among them).
    void print(const PreparedReport& report, const PrintJob& job) override
    {
        if (!hasPrinter(job.printer))
            throw Error(UnknownPrinter.arg(job.printer));
        entries.push_back({report, job, false});
        if (onPrint)
            onPrint(job);
    }
    bool hasPrinter(const QString& name) const override
    {
        return !name.isEmpty() && !missingPrinters.contains(name);
    }
    QString defaultPrinter() const override { return systemDefault; }
    // The system's print dialog: the user picks a printer (choosePrinter) or cancels.
    bool printChoosingPrinter(const PreparedReport& report, const QString& documentName) override
    {
        ++printerDialogs;
        if (choosePrinter)
            entries.push_back({report, PrintJob{QString(), 1, false, documentName}, false, true});
        return choosePrinter;
    }
    void preview(const PreparedReport& report, const QString& title) override
    {
        entries.push_back({report, PrintJob{QString(), 1, false, title}, true});
    }
    // The text of one named object of an entry's report (first page it is on), empty when absent.
    QString text(size_t entry, const QString& object) const;

    std::vector<Entry> entries;
    std::function<void(const PrintJob&)> onPrint;
    QStringList missingPrinters; // printers this computer lacks; it has any other
    QString systemDefault = QStringLiteral("Προεπιλεγμένος"); // the system's default printer; empty: it has none
    bool choosePrinter = true;   // the answer of the system's print dialog
    int printerDialogs = 0;
};

} // namespace qv::test
