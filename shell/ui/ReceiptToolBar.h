#pragma once

#include <QString>

#include <functional>

class QAction;
class QToolBar;
class QWidget;

namespace qv {

// The tool bar of a receipt's window: "Καταχώρηση" (Ctrl+S), "Άκυρο" and
// "Εκτύπωση", whose drop-down offers "Εκτύπωση σε Pdf" and "Αποστολή με
// Email". The window names the three print actions and connects them all.
struct TReceiptToolBar {
    QToolBar* bar = nullptr;
    QAction* post = nullptr;
    QAction* cancel = nullptr;
    QAction* print = nullptr;
    QAction* pdf = nullptr;
    QAction* email = nullptr;
};

struct TReceiptActionNames {
    QString print;
    QString pdf;
    QString email;
};

TReceiptToolBar AddReceiptToolBar(QWidget* window, const TReceiptActionNames& names);

// Where "Εκτύπωση σε Pdf" writes a receipt: the chooser a test gives, else the
// save dialog over window; empty when the user cancelled. A name typed without
// ".pdf" gets the ending (a file of that name asked about before it is replaced).
using ReceiptPdfChooser = std::function<QString(QWidget* window, const QString& proposed)>;
QString AskReceiptPdfPath(QWidget* window, const QString& proposed, const ReceiptPdfChooser& chooser);

} // namespace qv
