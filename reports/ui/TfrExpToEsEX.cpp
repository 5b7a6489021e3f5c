/*
 * The dialog takes a date range and a file name and hands them, with the account codes it was
 * built with, to the accounting export. Both dates start at today; the file name is typed or
 * filled in through the save dialog. The export runs inside an error-reporting wrapper, and the
 * dialog closes only when that ran through and the named file is then found on disk.
 */
#include "reports/ui/TfrExpToEsEX.h"

#include "shell/core/Async.h"
#include "shell/core/Clock.h"
#include "shell/core/UserPrompt.h"
#include "shell/ui/DateEdit.h"
#include "shell/ui/FileDialogs.h"

#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qv::reports {

namespace {

TfrExpToEsEX::FileChooser& exportFileChooser()
{
    // A function-local static: one chooser serves every dialog of the process until it is set
    // again, and an empty one means the real save dialog.
    static TfrExpToEsEX::FileChooser chooser;
    return chooser;
}

} // namespace

void TfrExpToEsEX::setFileChooser(FileChooser chooser) { exportFileChooser() = std::move(chooser); }

TfrExpToEsEX::TfrExpToEsEX(Database& db, TAccountCodes codes, QWidget* parent)
    : QDialog(parent), m_db(db), m_codes(std::move(codes))
{
    setObjectName(QStringLiteral("frExpToEsEX"));
    setWindowTitle(Caption);
    auto* layout = new QVBoxLayout(this);

    auto* dates = new QGroupBox(QStringLiteral("Ημερομηνία"), this);
    auto* datesRow = new QHBoxLayout(dates);
    // Read once before the loop, so both fields get the same day even around midnight.
    const QDate today = Clock::current().now().date();
    for (auto [edit, caption, name] : {std::tuple{&dpDateFrom, "Από:", "dpDateFrom"}, std::tuple{&dpDateTo, "Έως:", "dpDateTo"}}) {
        *edit = new TDateEdit(dates);
        (*edit)->setObjectName(QLatin1String(name));
        (*edit)->setDay(today);
        datesRow->addWidget(new QLabel(QString::fromUtf8(caption), dates));
        datesRow->addWidget(*edit);
    }
    datesRow->addStretch(1);
    layout->addWidget(dates);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("Όνομα αρχείου:"), this));
    eFileName = new QLineEdit(this);
    eFileName->setObjectName(QStringLiteral("eFileName"));
    eFileName->setMinimumWidth(360);
    fileRow->addWidget(eFileName, 1);
    auto* select = new QPushButton(QStringLiteral("Επιλογή αρχείου"), this);
    select->setObjectName(QStringLiteral("aSelectFile"));
    // An auto-default button takes Enter as a click. With that off, Enter on the focused button
    // goes on to keyPressEvent and moves the focus, while Space still presses it.
    select->setAutoDefault(false);
    connect(select, &QPushButton::clicked, this, &TfrExpToEsEX::aSelectFile);
    fileRow->addWidget(select);
    layout->addLayout(fileRow);

    auto* exportButton = new QPushButton(QStringLiteral("Εξαγωγή αρχείου"), this);
    exportButton->setObjectName(QStringLiteral("aExpTo"));
    exportButton->setAutoDefault(false);
    connect(exportButton, &QPushButton::clicked, this, &TfrExpToEsEX::aExpTo);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(exportButton);
    layout->addLayout(buttons);
}

void TfrExpToEsEX::keyPressEvent(QKeyEvent* event)
{
    // Shift+Enter falls through to QDialog, as do the other keys, such as Escape.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !(event->modifiers() & Qt::ShiftModifier)) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrExpToEsEX::aSelectFile()
{
    const QString path = exportFileChooser() ? exportFileChooser()(this)
                                       : AskSaveFileName(this, QStringLiteral("Αποθήκευση αρχείου ως"), DocumentsFolder(),
                                                         eFileName->text(), QStringLiteral("Αρχεία XML (*.xml)"));
    if (path.isEmpty())
        return;
    // "sales" becomes "sales.xml", while "SALES.XML" stays as it is. Only a chosen name gets the
    // ending; aExpTo uses the field's text as it stands.
    eFileName->setText(path.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive) ? path : path + QStringLiteral(".xml"));
}

void TfrExpToEsEX::aExpTo()
{
    const bool done = RunReportingErrors([&] {
        TAccountingExport(m_db, m_codes).write(dpDateFrom->date(), dpDateTo->date(), eFileName->text());
    });
    if (!done)
        return;
    if (QFile::exists(eFileName->text())) {
        UserPrompt::current().inform(TAccountingExport::Succeeded);
        accept();
    } else {
        UserPrompt::current().error(TAccountingExport::Failed);
    }
}

} // namespace qv::reports
