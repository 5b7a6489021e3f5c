/*
 * Issues retail documents on the cash register by exchanging files with its driver: a command file
 * goes into m_folder and a result file is read back from it. DatecsPrintToCashier clears the old
 * result, reads the document, has writeCommand choose and write the command, waits, and turns the
 * result lines into a JSON answer. It leaves the database as it is; storing the register's numbers
 * is a later call to UpdateInvForDatecsResp by the caller. DatecsGetStatus is an exchange apart,
 * with a result file of its own.
 */
#include "devices/TDatecsCashier.h"

#include "devices/DeviceFiles.h"
#include "shell/app/DocumentKinds.h"
#include "shell/core/Clock.h"
#include "shell/core/DailyLog.h"
#include "shell/core/LogCategories.h"
#include "shell/core/Rounding.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"

#include <QDir>
#include <QUrl>
#include <nlohmann/json.hpp>

namespace qv {

namespace {

constexpr int kDescriptionPiece = 18;
constexpr int kRemarkPiece = 32;
constexpr int kCancelRemarks = 200;

const QString kReceipt = QStringLiteral("receipt");
const QString kCredit = QStringLiteral("creditrec");
const QString kCancel = QStringLiteral("cancelrec");
const QString kReprint = QStringLiteral("reprintrec");

QString amount(double value)
{
    // A tiny negative value can round to negative zero, which would print as \"-0.00\"; it equals
    // 0, so the next line swaps in a plain 0.0.
    const double rounded = RoundValue(value, -2);
    return QString::number(rounded == 0 ? 0.0 : rounded, 'f', 2);
}

QString quantity(double value)
{
    // Works as amount() does but with three decimals: 1.5 becomes \"1.500\".
    const double rounded = RoundValue(value, -3);
    return QString::number(rounded == 0 ? 0.0 : rounded, 'f', 3);
}

// Consecutive pieces of the text, the last one shorter.
QStringList pieces(const QString& text, int size)
{
    QStringList list;
    for (qsizetype at = 0; at < text.size(); at += size)
        list << text.mid(at, size);
    return list;
}

// A description the register takes in pieces of 18 characters.
QString registerDescription(const QString& text)
{
    // Cleaning comes before cutting, and the {n} marks are added last. A text of 40 characters
    // becomes pieces of 18, 18 and 4 with {n} between them.
    const QString field = TDatecsCashier::FieldText(text);
    return field.size() <= kDescriptionPiece ? field : pieces(field, kDescriptionPiece).join(QStringLiteral("{n}"));
}

// The daily log must never stop an exchange with the register.
void log(const QString& message)
{
    try {
        WriteDailyLog(message, LogCategory::General);
    } catch (...) {
    }
}

std::string utf8(const QString& s) { return s.toStdString(); }

QString asciiJson(const nlohmann::ordered_json& value)
{
    // The last argument escapes characters outside ASCII, so Greek error texts pass through any
    // later byte conversion unchanged; -1 keeps the JSON on one line.
    return QString::fromStdString(value.dump(-1, ' ', true));
}

} // namespace

// The document's values as read once by DatecsPrintToCashier; the file writers work from this and
// query only for the lines, the charges and the cancelled document. Values kept as QVariant can
// still be told apart as null.
struct TDatecsCashier::Document {
    int invId = 0;
    int invNum = 0;
    QDateTime invDate;
    int srSaleMv = 0;
    int invoiceTypeId = 0;
    QVariant paymentType;
    double discount = 0;
    QVariant remarks;
    QVariant invIds;
    // Optional, so that a missing register number differs from 0; writeReprintFile needs both this
    // and receiptNum.
    std::optional<int> zetaNum;
    std::optional<int> receiptNum;
};

TDatecsCashier::TDatecsCashier(Database& db, QString resFile, bool reprintDoc, QString folder)
    : m_db(db), m_resFile(std::move(resFile)), m_reprintDoc(reprintDoc),
      m_folder(folder.isEmpty() ? devices::CashRegisterFolder() : std::move(folder))
{
}

QString TDatecsCashier::resultFile() const { return QDir(m_folder).filePath(m_resFile); }

QString TDatecsCashier::commandPath(const QString& fileName) const { return QDir(m_folder).filePath(fileName); }

// The bar separates the fields of a command line and a line break ends it, so either one inside a
// text would shift the fields or begin another command. Characters are replaced one for one and
// the length stays the same: \"A|B\" becomes \"A/B\".
QString TDatecsCashier::FieldText(const QString& text)
{
    QString field = text;
    for (QChar& c : field) {
        if (c == QLatin1Char('|'))
            c = QLatin1Char('/');
        else if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return field;
}

QString TDatecsCashier::StoredQrAddress(const QString& address)
{
    const QString trimmed = address.trimmed();
    // An address over the limit is dropped whole, since a shortened one would point somewhere
    // else.
    if (trimmed.isEmpty() || trimmed.size() > QrUrlMaxLength)
        return {};
    const QUrl url(trimmed, QUrl::StrictMode);
    // Only a valid http or https address with a host is kept; anything else gives an empty string,
    // which UpdateInvForDatecsResp takes as no address to store.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return {};
    return trimmed;
}

// Builds the command lines in the order they apply: each sale line with its own discount straight
// after it, then the charges, the discount on the whole document, the remarks and last the
// payment. Two pieces of \"Milk\" at 1.5 in department 3 with 0.3 off give
// \"S|Milk|2.000|1.50||3\" and \"DA|0.30\".
QStringList TDatecsCashier::SaleLines(const TCashierReceipt& receipt)
{
    QStringList lines;
    for (const TCashierReceipt::Line& l : receipt.lines) {
        // The four values go into one arg call, which fills the places in a single pass; a \"%2\"
        // inside a description is therefore not taken for a placeholder.
        lines << QStringLiteral("S|%1|%2|%3||%4")
                     .arg(registerDescription(l.description), quantity(l.qty), amount(l.price), l.department.toString());
        if (l.discount > 0)
            lines << QStringLiteral("DA|") + amount(l.discount);
    }
    // A charge is sent as a sale of quantity 1 whose price is its total.
    for (const TCashierReceipt::Charge& c : receipt.charges)
        lines << QStringLiteral("S|%1|%2|%3||%4")
                     .arg(registerDescription(c.name), quantity(1), amount(c.total), c.department.toString());
    if (receipt.discount > 0)
        lines << QStringLiteral("TDA|") + amount(receipt.discount);
    // Null remarks send no MCMT line at all.
    if (!receipt.remarks.isNull()) {
        const QString remarks = FieldText(receipt.remarks.toString());
        if (remarks.size() <= kRemarkPiece) {
            lines << QStringLiteral("MCMT|%1|||0").arg(remarks);
        } else {
            // More than 32 characters means at least two pieces here. Remarks of 70 characters
            // give 32, 32 and 6; the command has three places, so text beyond 96 characters is
            // left out.
            const QStringList p = pieces(remarks, kRemarkPiece);
            lines << (p.size() == 2 ? QStringLiteral("MCMT|%1|%2||0").arg(p[0], p[1])
                                    : QStringLiteral("MCMT|%1|%2|%3|0").arg(p[0], p[1], p[2]));
        }
    }
    lines << QStringLiteral("PAY||") + receipt.paymentType.toString();
    return lines;
}

// The wait for an answer looks only at whether the file is there and free, so a result left from
// an earlier exchange would be read as the answer to the new command. It must be gone before a
// command is written.
void TDatecsCashier::clearResultFile()
{
    if (!devices::RemoveWhenReleased(resultFile(), kReleaseStepMs, kReleaseLimitMs))
        throw Error(NoAccess);
}

// Returns the JSON answer for a completed command and raises for everything else. The document
// checks come before any command is written, so a document that is missing, unnumbered or not
// retail never reaches the driver.
QString TDatecsCashier::DatecsPrintToCashier(int invId)
{
    m_answer.clear();
    devices::MakeExchangeFolder(m_folder);
    clearResultFile();

    const DbRow row = FirstRow(m_db.exec(
        QStringLiteral("SELECT v.InvID, v.InvNum, v.InvDate, v.SrSaleMv, v.MyData_invoiceTypeID, v.UsePrice, "
                       "v.RetailVatMode, p.CashierPaymentType, v.Discount, v.Remarks, v.InvIDS, "
                       "i.Cashier_ZetaNum, i.Cashier_ReceiptNum "
                       "FROM V_INVOICES v JOIN INVOICES i ON i.InvID = v.InvID "
                       "LEFT JOIN PAYMENT p ON p.PaymentID = v.PaymentID WHERE v.InvID = ?"),
        {invId}));
    if (!row.found())
        throw Error(NotFound);
    Document doc;
    doc.invId = invId;
    doc.invNum = row.integer("InvNum");
    if (doc.invNum == 0)
        throw Error(NotNumbered);
    // Either mark is enough to make the document retail; it is refused only when both are absent.
    if (row.integer("UsePrice") != 2 && row.integer("RetailVatMode") != 1)
        throw Error(NotRetail);
    doc.invDate = row.dateTime("InvDate");
    doc.srSaleMv = row.integer("SrSaleMv");
    doc.invoiceTypeId = row.integer("MyData_invoiceTypeID");
    doc.paymentType = row.value("CashierPaymentType");
    doc.discount = row.number("Discount");
    doc.remarks = row.value("Remarks");
    doc.invIds = row.value("InvIDS");
    doc.zetaNum = row.optInteger("Cashier_ZetaNum");
    doc.receiptNum = row.optInteger("Cashier_ReceiptNum");

    // A null payment type converts to 0 and so gets the ordinary limit.
    const int payment = doc.paymentType.toInt();
    const int limitMs = (payment == 2 || payment == 4 || payment == 9) ? kCardLimitMs : kLimitMs;

    QString recType;
    // A failure to write the command is also kept in m_answer as an error object before it is
    // raised again. Failures after this block leave m_answer empty, as cleared at the start.
    try {
        writeCommand(doc, recType);
    } catch (const std::exception& e) {
        nlohmann::ordered_json error;
        error["error"]["errorName"] = utf8(errorClassName(e));
        error["error"]["errorDescr"] = utf8(errorText(e));
        m_answer = asciiJson(error);
        log(QStringLiteral("errorName: %1 - errorDescr: %2").arg(errorClassName(e), errorText(e)));
        throw;
    }

    if (!devices::WaitUntil([&] { return devices::IsFileReady(resultFile()); }, kStepMs, limitMs))
        throw Error(NoAccess);

    const QStringList lines = devices::ReadAnsiLines(resultFile());
    // The first line is the register's code, and \"0\" means success. value() gives an empty
    // string for an empty file, which then takes the error path below.
    if (lines.value(0) == QLatin1String("0")) {
        const bool reprint = recType == kReprint;
        const int needed = reprint ? 3 : 7;
        if (lines.size() < needed)
            throw Error(ShortResult.arg(lines.size()).arg(needed));
        nlohmann::ordered_json answer;
        answer["data"]["recType"] = utf8(recType);
        answer["data"]["DayID"] = utf8(lines[1]);
        answer["data"]["DayReceipt"] = utf8(lines[2]);
        if (!reprint)
            answer["data"]["qrurl"] = utf8(lines[6]);
        m_answer = asciiJson(answer);
        log(QStringLiteral("Request: recType: %1 - InvID: %2 - DayID: %3 - DayReceipt: %4")
                .arg(recType)
                .arg(invId)
                .arg(lines[1], lines[2]));
        return m_answer;
    }

    // The answer may be short at this point, so the log uses value(), which tolerates missing
    // lines.
    log(QStringLiteral("Code: %1 - Error: %2 - Command: %3").arg(lines.value(1), lines.value(2), lines.value(3)));
    if (recType == kReceipt || recType == kCredit) {
        // A half-printed receipt is closed on the register.
        devices::WriteAnsiLines(commandPath(QStringLiteral("%1.txt").arg(invId)), {QStringLiteral("VOID_DOCUMENT")});
        log(QStringLiteral("There was an error in document with ID:%1and we have send VOID command").arg(invId));
    }
    // Checked only after the log entry and the VOID command, so a short error answer still gets
    // its receipt closed.
    if (lines.size() < 4)
        throw Error(ShortResult.arg(lines.size()).arg(4));
    throw Error(RegisterError.arg(lines[1], lines[2], lines[3]));
}

// The reprint flag is tested first, so a credit receipt or a cancellation printed again is sent as
// a reprint. recType is set only once the file is written; it later decides how many result lines
// are needed and whether an error calls for a VOID command.
QString TDatecsCashier::writeCommand(const Document& doc, QString& recType)
{
    if (m_reprintDoc) {
        writeReprintFile(doc);
        recType = kReprint;
    } else if (doc.srSaleMv == SaleKind::Cancellation && doc.invoiceTypeId == 0) {
        writeCancellationFile(doc);
        recType = kCancel;
    } else if (doc.srSaleMv == SaleKind::ReturnReceipt && doc.invoiceTypeId == InvoiceTypeId::RetailCredit) {
        writeSaleFile(doc, QStringLiteral("%1_cr.txt").arg(doc.invNum), true);
        recType = kCredit;
    } else {
        writeSaleFile(doc, QStringLiteral("%1.txt").arg(doc.invNum), false);
        recType = kReceipt;
    }
    return recType;
}

void TDatecsCashier::writeSaleFile(const Document& doc, const QString& fileName, bool credit)
{
    TCashierReceipt receipt;
    // Lines without a positive amount are skipped, and the description typed on the document wins
    // over the material's own.
    for (const DbRow& l : AllRows(m_db.exec(
             QStringLiteral("SELECT COALESCE(l.MtrlDesc, m.MtrlDesc) AS MtrlDesc, l.Qty, l.Price, l.discvalue, "
                            "m.Cashier_DeptNum FROM V_MTRLINES l JOIN MTRLS m ON m.MtrlID = l.MtrlID "
                            "WHERE l.InvID = ? AND l.Amount > 0 ORDER BY l.InvLineID"),
             {doc.invId})))
        receipt.lines.push_back({l.text("MtrlDesc"), l.number("Qty"), l.number("Price"), l.number("discvalue"),
                                 l.value("Cashier_DeptNum")});
    // Tested before the charges are read, so a document holding nothing but charges is refused
    // too.
    if (receipt.lines.empty())
        throw Error(NoLines);
    // One charge row for each line whose material carries a charge and a
    // register department; a charge the document does not hold is not sent
    // as a nameless sale of nothing.
    for (const DbRow& c : AllRows(m_db.exec(
             QStringLiteral("SELECT e.ExpName, qv_round(e.ExpVal + COALESCE(e.ExpVatVal, 0), -2) AS ExpTotAmount, "
                            "m.Cashier_DeptNum FROM INVLINES ln JOIN MTRLS m ON m.MtrlID = ln.MtrlID "
                            "JOIN V_EXPENSESANAL e ON e.InvId = ln.InvID AND e.ExpID = m.ExpID "
                            "WHERE ln.InvID = ? AND m.ExpID > 0 AND COALESCE(m.Cashier_DeptNum, 0) > 0 "
                            "ORDER BY ln.InvLineID, e.ExpAnalLineID"),
             {doc.invId})))
        receipt.charges.push_back({c.text("ExpName"), c.number("ExpTotAmount"), c.value("Cashier_DeptNum")});
    receipt.discount = doc.discount;
    receipt.remarks = doc.remarks;
    receipt.paymentType = doc.paymentType;

    QStringList lines = SaleLines(receipt);
    // Put in front of the sale lines so that the driver meets it before the first item; the rest
    // of a credit file is the same as a sale's.
    if (credit)
        lines.prepend(QStringLiteral("INV_SET|3"));
    devices::WriteAnsiLines(commandPath(fileName), lines);
}

// doc is the cancelling document, and its InvIDS names the one being cancelled. That second
// document must be marked cancelled, dated today and carry a register number; its receipt number,
// not doc's, goes into the command.
void TDatecsCashier::writeCancellationFile(const Document& doc)
{
    const DbRow self = FirstRow(m_db.exec(QStringLiteral("SELECT InvID FROM V_INVOICES WHERE InvID = ?"), {doc.invId}));
    if (!self.found())
        throw Error(CancellationNotFound);
    const DbRow cancelled = FirstRow(m_db.exec(
        QStringLiteral("SELECT v.InvDate, i.Cashier_ZetaNum, i.Cashier_ReceiptNum FROM V_INVOICES v "
                       "JOIN INVOICES i ON i.InvID = v.InvID WHERE v.InvID = ? AND v.IsCancel = 1"),
        {doc.invIds.isNull() ? QVariant(-1) : doc.invIds}));
    if (!cancelled.found())
        throw Error(CancelledNotFound);
    // The command names a receipt without its Z number, so only a document of the current day is
    // let through.
    if (cancelled.dateTime("InvDate").date() != Clock::current().now().date())
        throw Error(CancelledNotToday);
    if (cancelled.isNull("Cashier_ReceiptNum") && cancelled.isNull("Cashier_ZetaNum"))
        throw Error(CancelledNotOnRegister);
    QString line = QStringLiteral("DOC_CANCEL|%1").arg(cancelled.optInteger("Cashier_ReceiptNum").value_or(0));
    // Null remarks read as empty and add no field. Receipt 57 with the remark \"Wrong item\" gives
    // \"DOC_CANCEL|57|Wrong item\".
    const QString remarks = FieldText(doc.remarks.toString());
    if (!remarks.isEmpty())
        line += QLatin1Char('|') + remarks.left(kCancelRemarks);
    devices::WriteAnsiLines(commandPath(QStringLiteral("%1_cn.txt").arg(doc.invNum)), {line});
}

void TDatecsCashier::writeReprintFile(const Document& doc)
{
    if (!doc.zetaNum || !doc.receiptNum)
        throw Error(NoRegisterNumbers);
    // Receipt 57 under Z number 120 is asked for as \"DOC_REPRINT||57\" on the day of issue and as
    // \"DOC_REPRINT|120|57\" on other days.
    const bool today = doc.invDate.date() == Clock::current().now().date();
    const QString line = today ? QStringLiteral("DOC_REPRINT||%1").arg(*doc.receiptNum)
                               : QStringLiteral("DOC_REPRINT|%1|%2").arg(*doc.zetaNum).arg(*doc.receiptNum);
    devices::WriteAnsiLines(commandPath(QStringLiteral("%1_rp.txt").arg(doc.invNum)), {line});
}

void TDatecsCashier::UpdateInvForDatecsResp(int invId, int zetaNum, int receiptNum, const QString& qrCodeUrl)
{
    const QString address = StoredQrAddress(qrCodeUrl);
    try {
        // The numbers are stored even when the address was refused; that statement leaves the
        // address column out, so a value already there is kept.
        if (address.isEmpty())
            m_db.exec(QStringLiteral("UPDATE INVOICES SET Cashier_ZetaNum = ?, Cashier_ReceiptNum = ? WHERE InvID = ?"),
                      {zetaNum, receiptNum, invId});
        else
            m_db.exec(QStringLiteral("UPDATE INVOICES SET Cashier_ZetaNum = ?, Cashier_ReceiptNum = ?, "
                                     "Cashier_qrCodeUrl = ? WHERE InvID = ?"),
                      {zetaNum, receiptNum, address, invId});
    } catch (const DbError&) {
        // log() swallows its own failures, so the database error is the one that reaches the
        // caller.
        log(UpdateFailed.arg(invId));
        throw;
    }
}

// Returns 1 when the register answers \"0\", -1 when it answers \"16\", and 0 for any other
// answer, an empty file included. A file that stays held or never appears raises NoAccess instead.
int TDatecsCashier::DatecsGetStatus()
{
    devices::MakeExchangeFolder(m_folder);
    const QString statusFile = QDir(m_folder).filePath(QStringLiteral("chrstatus.res"));
    if (!devices::RemoveWhenReleased(statusFile, kReleaseStepMs, kReleaseLimitMs))
        throw Error(NoAccess);
    // The command names its own result file, so a status query does not disturb the file that
    // DatecsPrintToCashier waits for. The old status file has to be removed first, for the same
    // reason as there.
    devices::WriteAnsiLines(commandPath(QStringLiteral("GetStatus.txt")),
                            {QStringLiteral("RESULT_FILENAME|") + statusFile, QStringLiteral("STATUS")});
    // This pause comes on top of the polling limit below, so the longest wait is about the sum of
    // the two.
    Clock::current().sleepMs(kStatusPauseMs);
    if (!devices::WaitUntil([&] { return devices::IsFileReady(statusFile); }, 200, kReleaseLimitMs))
        throw Error(NoAccess);
    const QStringList lines = devices::ReadAnsiLines(statusFile);
    if (lines.value(0) == QLatin1String("0"))
        return 1;
    if (lines.value(0) == QLatin1String("16")) {
        log(QStringLiteral("Get Status - Code: %1 - Error: %2 - Command: %3")
                .arg(lines.value(0), lines.value(1), lines.value(2)));
        return -1;
    }
    return 0;
}

} // namespace qv
