// Qt's own print dialogs as a user of the program meets them: every text they
// show, and the questions they ask, in Greek.
#include "printing/PreparedReport.h"
#include "printing/ui/QtReportOutput.h"
#include "shell/ui/GreekQtTexts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <functional>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// The user at the screen: each modal window, once it is up, is handed to
// `act` with how deep it stands (the print dialog 0, a box or dialog it
// opens 1, ...), once.
class User {
public:
    explicit User(std::function<void(QWidget&, int)> act) : m_act(std::move(act))
    {
        m_look.setInterval(5);
        QObject::connect(&m_look, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || m_met.contains(modal))
                return;
            m_met << modal;
            m_act(*modal, int(m_met.size()) - 1);
        });
        m_look.start();
    }

private:
    std::function<void(QWidget&, int)> m_act;
    QTimer m_look;
    QList<QPointer<QWidget>> m_met;
};

// Every text a window shows: titles, labels, buttons, group titles, the
// entries of its drop-downs (but the paper sizes, which are the standards'
// own names), its tabs and its tool bar's actions.
QStringList ShownTexts(QWidget& window)
{
    QStringList texts{window.windowTitle()};
    for (const QLabel* l : window.findChildren<QLabel*>())
        texts << l->text();
    for (const QAbstractButton* b : window.findChildren<QAbstractButton*>())
        texts << b->text();
    for (const QGroupBox* g : window.findChildren<QGroupBox*>())
        texts << g->title();
    for (const QComboBox* c : window.findChildren<QComboBox*>())
        if (c->objectName() != QLatin1String("pageSizeCombo"))
            for (int i = 0; i < c->count(); ++i)
                texts << c->itemText(i);
    for (const QTabWidget* t : window.findChildren<QTabWidget*>())
        for (int i = 0; i < t->count(); ++i)
            texts << t->tabText(i);
    for (const QToolBar* bar : window.findChildren<QToolBar*>())
        for (const QAction* a : bar->actions())
            texts << a->text() << a->toolTip();
    return texts;
}

// The texts with an English word in them. Words a Greek user reads as they
// stand (OK, PDF, the units' signs) are not English here.
QStringList EnglishIn(const QStringList& texts)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    static const QStringList standing = {QStringLiteral("OK"), QStringLiteral("PDF"), QStringLiteral("mm"),
                                         QStringLiteral("pt"), QStringLiteral("in"), QStringLiteral("CC"),
                                         QStringLiteral("DD")};
    QStringList english;
    for (const QString& text : texts) {
        QString plain = QString(text).remove(QLatin1Char('&'));
        for (auto m = word.globalMatch(plain); m.hasNext();)
            if (!standing.contains(m.next().captured())) {
                english << text;
                break;
            }
    }
    return english;
}

QAbstractButton* ButtonOf(QWidget& dialog, QDialogButtonBox::StandardButton which)
{
    for (QDialogButtonBox* box : dialog.findChildren<QDialogButtonBox*>())
        if (QAbstractButton* b = box->button(which))
            return b;
    return nullptr;
}

} // namespace

TEST(GreekPrintDialog, PrintingToAPdfFileThatExistsAsksInGreek)
{
    TGreekQtTexts greek;
    QTemporaryDir folder;
    const QString existing = folder.filePath(QStringLiteral("Τιμολόγιο.pdf"));
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n");
    }
    QString question;
    QStringList answers;
    QStringList english;
    User user([&](QWidget& window, int depth) {
        if (depth == 0) {
            // The print dialog: the PDF file as the printer, the file's name, "Εκτύπωση".
            english += EnglishIn(ShownTexts(window));
            auto* printers = window.findChild<QComboBox*>(QStringLiteral("printers"));
            ASSERT_NE(printers, nullptr);
            printers->setCurrentIndex(printers->count() - 1);
            auto* fileName = window.findChild<QLineEdit*>(QStringLiteral("filename"));
            ASSERT_NE(fileName, nullptr);
            fileName->setText(existing);
            QAbstractButton* print = ButtonOf(window, QDialogButtonBox::Ok);
            ASSERT_NE(print, nullptr);
            QTimer::singleShot(0, print, &QAbstractButton::click);
            return;
        }
        auto* box = qobject_cast<QMessageBox*>(&window);
        ASSERT_NE(box, nullptr);
        question = box->text();
        for (QAbstractButton* b : box->buttons())
            answers << b->text().remove(QLatin1Char('&'));
        // "Όχι": the file stays, and the dialog is left without printing.
        box->button(QMessageBox::No)->click();
        QTimer::singleShot(0, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                d->reject();
        });
    });
    QtReportOutput output;
    EXPECT_FALSE(output.printChoosingPrinter(PreparedReport{}, QStringLiteral("Τιμολόγιο")));

    EXPECT_EQ(question, QStringLiteral("Το %1 υπάρχει ήδη.\nΝα αντικατασταθεί;").arg(existing));
    answers.sort();
    EXPECT_EQ(answers, (QStringList{QStringLiteral("Όχι"), QStringLiteral("Ναι")}));
    EXPECT_TRUE(english.isEmpty()) << english.join(QLatin1Char('|')).toStdString();
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("%PDF-1.4\n"));
}

// Qt's print dialog with its printer's properties (the page, the job), and
// the print preview: every text the user reads there is Greek.
TEST(GreekPrintDialog, ThePrintDialogsAndThePreviewShowNoEnglish)
{
    TGreekQtTexts greek;
    QStringList english;
    QStringList read;
    {
        User user([&](QWidget& window, int depth) {
            read += ShownTexts(window);
            english += EnglishIn(ShownTexts(window));
            if (depth == 0) {
                // The file printer has properties of its own (the page).
                auto* printers = window.findChild<QComboBox*>(QStringLiteral("printers"));
                printers->setCurrentIndex(printers->count() - 1);
                if (auto* properties = window.findChild<QAbstractButton*>(QStringLiteral("properties"));
                    properties && properties->isEnabled()) {
                    QTimer::singleShot(0, properties, &QAbstractButton::click);
                    return;
                }
            }
            static_cast<QDialog&>(window).reject();
            if (depth > 0)
                QTimer::singleShot(0, [] {
                    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                        d->reject();
                });
        });
        QtReportOutput output;
        output.printChoosingPrinter(PreparedReport{}, QStringLiteral("Τιμολόγιο"));
    }
    {
        User user([&](QWidget& window, int) {
            read += ShownTexts(window);
            english += EnglishIn(ShownTexts(window));
            static_cast<QDialog&>(window).reject();
        });
        QtReportOutput output;
        output.preview(PreparedReport{}, QStringLiteral("Τιμολόγιο"));
    }
    english.removeDuplicates();
    EXPECT_TRUE(english.isEmpty()) << english.join(QLatin1Char('|')).toStdString();
    // What was read: the print dialog, the printer's properties with its page, the preview.
    for (const QString& text : {QStringLiteral("Εκτύπωση σε αρχείο (PDF)"), QStringLiteral("Ιδιότητες εκτυπωτή"),
                                QStringLiteral("Μέγεθος σελίδας:"), QStringLiteral("Χιλιοστά (mm)"),
                                QStringLiteral("Επόμενη σελίδα")})
        EXPECT_TRUE(read.contains(text)) << text.toStdString();
}
