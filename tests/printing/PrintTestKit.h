#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

namespace qv::test {

// The texts of every QR code found in the picture (libzbar).
QStringList DecodeQrCodes(const QImage& image);

// The text of a PDF file as pdftotext (poppler) reads it, page by page in
// reading order with the layout kept; raises when pdftotext fails.
QString PdfText(const QString& pdfFile);
// The number of pages of a PDF file (pdfinfo).
int PdfPageCount(const QString& pdfFile);

} // namespace qv::test
