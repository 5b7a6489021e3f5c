/*
 * Prepares a company database with documents ready for transmission and connects it to one of two
 * fake providers. The base SetUp writes the company, customer and provider rows; the add methods
 * then write documents, and stage() turns a finished document into the myDATA header that the
 * sending code works on. The derived fixtures start their fake first, because its address has to
 * be written into the provider's row before any settings are read. Changes to a document therefore
 * belong between its add call and stage(), and changes to the provider before module() or the
 * login.
 */
#include "tests/providers/ProviderFixture.h"

#include "mydata/MyDataInsert.h"
#include "shell/app/TDmMain.h"
#include "shell/security/SecretBox.h"

#include <QDir>
#include <QFile>

namespace qv::test {

// Returns the file's bytes unchanged. A missing file throws, so it can't pass for empty expected
// content.
QByteArray ReadProviderTestFile(const QString& relativePath)
{
    QFile f(QStringLiteral(QV_PROVIDERS_TEST_DATA_DIR "/") + relativePath);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing test file " + relativePath.toStdString());
    return f.readAll();
}

void RenewProviderTestFile(const QString& relativePath, const QByteArray& content)
{
    // Without a value in this variable the call does nothing, so ordinary runs leave the expected
    // files alone.
    if (qEnvironmentVariableIsEmpty("QV_RENEW_GOLDEN"))
        return;
    QFile f(QStringLiteral(QV_PROVIDERS_TEST_DATA_DIR "/") + relativePath);
    // A short write counts as a failure too, since Truncate has already discarded the old content.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
        throw std::runtime_error("cannot write " + relativePath.toStdString());
}

// Runs after the staging fixture's setup and stops if that skipped. The provider's row is inserted
// before the company is pointed at it.
void ProviderDocumentsTest::SetUp()
{
    StagingTest::SetUp();
    if (IsSkipped())
        return;
    testDb().makeMain();
    Database& d = db();
    d.exec(QStringLiteral("UPDATE COMPANY SET AFM = ?, ADDRESS = 'Γρ. Λαμπράκη', STREETNUMBER = '150', ZIP = '54638', "
                          "CITY = 'Θεσσαλονίκη', GemiNum = '123456789000'"),
           {CompanyVat});
    d.exec(QStringLiteral("UPDATE CUSTOMERS SET VatNum = '094000001', Address = 'Τσιμισκή', StreetNumber = '1', "
                          "Zip = '54624', City = 'Θεσσαλονίκη', Email = 'agores@example.com' WHERE CustID = 1"));
    d.exec(QStringLiteral("UPDATE SERIES SET MyData_sendDoc = 1 WHERE SeriesID = ?"), {RetailSeries});
    // The password is stored sealed, while the tests and the fake use the plain constant. The send
    // address is a placeholder on the local machine that Provider1DocumentsTest replaces with its
    // fake's address.
    d.exec(QStringLiteral("INSERT INTO E_PROVIDERS (ProviderId, ProviderName, ProviderWebsite, ProviderStartDate, "
                          "ProviderLoginUrl, ProviderSendUrl, ProviderLogin, ProviderPass, ProviderSubmitType, "
                          "ProviderIsActive) VALUES (1, 'ORVELIK', 'www.orvelik.example', ?, NULL, "
                          "'https://127.0.0.1:1/', ?, ?, 0, 1)"),
           {QDateTime(QDate(2024, 1, 1), QTime()), ProviderLogin, SealForStorage(ProviderPassword)});
    d.exec(QStringLiteral("UPDATE COMPANY SET ProviderId = 1, MyData_paroxosSubmit = 1"));
}

TProviderSelection ProviderDocumentsTest::selection() const
{
    TProviderSelection s;
    // The same day as ProviderStartDate in the provider's row; the two have to be changed
    // together.
    s.paroxosStartDate = QDate(2024, 1, 1);
    s.fromDate = QDate(2024, 3, 10);
    s.toDate = QDate(2024, 3, 11);
    return s;
}

// Builds a data module for this one call, so the record reflects the database as it stands now. A
// record fetched earlier doesn't follow later changes to the provider's row.
TMyDataRec ProviderDocumentsTest::myDataRec() { return TDmMain(db(), 0, 0, QStringLiteral("demo")).GetMyDataRec(); }

void ProviderDocumentsTest::setProviderUrl(const QString& url)
{
    db().exec(QStringLiteral("UPDATE E_PROVIDERS SET ProviderSendUrl = ? WHERE ProviderId = 1"), {url});
}

// Without a number of its own the invoice takes its id as number: 301 becomes ΤΙΠ-301. The time of
// day is stored on 30 December 1899, the zero day of Delphi dates.
void ProviderDocumentsTest::addDomesticInvoice(int invId, int invNum)
{
    addDocument(invId, InvoiceSeries, invNum > 0 ? invNum : invId, QDate(2024, 3, 10), 1, 2001);
    set(invId, "InvStTime", QDateTime(QDate(1899, 12, 30), QTime(9, 15, 30)));
    set(invId, "Remarks", QStringLiteral("Παράδοση στην αποθήκη"));
    // Line ids come from the document's id, so 301 gets 3011 and 3012. A test that adds further
    // lines has to avoid these.
    addLine(invId * 10 + 1, invId, 4, 2, 10.00, 18.00, 3, 10.0);
    addLine(invId * 10 + 2, invId, 3, 3, 3.35, 10.05, 2);
    // 3.6 % of the net 18.00 + 10.05 = 28.05 is 1.0098, rounded to 1.01.
    addCharge(1, invId, 4, 1.01, {}, 3);
    db().exec(QStringLiteral("INSERT INTO InvCorrelatedInvoices (InvID, MARK) VALUES (?, ?), (?, ?)"),
              {invId, 400000000000012LL, invId, 400000000000011LL});
}

void ProviderDocumentsTest::addPrepaidRetailReceipt(int invId)
{
    addDocument(invId, RetailSeries, invId, QDate(2024, 3, 10), 2, 1000);
    set(invId, "InvStTime", QDateTime(QDate(1899, 12, 30), QTime(18, 5)));
    // The 12.40 is the price with VAT and the 10.00 the net value: 10.00 x 1.24 = 12.40.
    addLine(invId * 10 + 1, invId, 4, 1, 12.40, 10.00, 3);
    // The payment id is fixed at 1, so a second receipt added in the same test would ask for the
    // same id. With 5.00 prepaid, 7.40 of the 12.40 is left.
    addCardPrepayment(1, invId, 5.00, 400000000000901LL);
}

void ProviderDocumentsTest::addInvoiceWithFreight(int invId)
{
    addDocument(invId, InvoiceSeries, invId, QDate(2024, 3, 10), 1, 2001);
    set(invId, "InvStTime", QDateTime(QDate(1899, 12, 30), QTime(11, 0)));
    set(invId, "Expences", 5.0);
    set(invId, "ExpVatCat", 3);
    set(invId, "ExpDesc", QStringLiteral("Μεταφορικά"));
    // With the freight the net total is 35.00; at 24 % the VAT is 7.20 + 1.20 = 8.40 and the gross
    // 43.40.
    addLine(invId * 10 + 1, invId, 5, 1, 30.00, 30.00, 3);
}

void ProviderDocumentsTest::addDeliveryNote(int invId)
{
    // Several notes in one test share this branch, so an existing row is left as it is. Its code 2
    // and address are repeated in the document's start fields below and should stay equal to them.
    db().exec(QStringLiteral("INSERT INTO BRANCH (BRANCHID, COMPANY, TITLE, MYDATA_BRANCHCODE, ADDRESS, ZIP, CITY, "
                             "ISWHOUSE, ISACTIVE) VALUES (1, 1, 'Αποθήκη Καλοχωρίου', 2, 'Οδός Αποθήκης', '57009', "
                             "'Καλοχώρι', 1, 1) ON CONFLICT (BRANCHID) DO NOTHING"));
    addDocument(invId, 7201, invId, QDate(2024, 3, 10), 1, 2001);
    set(invId, "MyData_invoiceTypeID", 28);
    set(invId, "TruckNo", QStringLiteral("ΝΑΒ1234"));
    set(invId, "MyData_movePerpose", 1);
    set(invId, "InvDispatchDate", QDate(2024, 3, 11));
    set(invId, "BRANCHID", 1);
    set(invId, "StartBranchCode", 2);
    set(invId, "StartAddress", QStringLiteral("Οδός Αποθήκης"));
    set(invId, "StartZip", QStringLiteral("57009"));
    set(invId, "StartCity", QStringLiteral("Καλοχώρι"));
    set(invId, "DlvAddress", QStringLiteral("Εργοταξίου"));
    set(invId, "DlvStreetNum", QStringLiteral("7"));
    set(invId, "DlvZip", QStringLiteral("41500"));
    set(invId, "DlvCity", QStringLiteral("Λάρισα"));
    set(invId, "OutOfDlvLoc", 1);
    addLine(invId * 10 + 1, invId, 4, 5, 10.00, 50.00, 3);
    // A line with quantity 2 but neither price nor value, so the note's total stays at the 50.00
    // of the first line.
    addLine(invId * 10 + 2, invId, 3, 2, 0, 0, 2);
}

// The credited document is named twice, by its id and by its MARK as text. The MARK is the
// caller's to supply and isn't looked up, so it has to match the one the credited document
// received.
void ProviderDocumentsTest::addCreditNote(int invId, int credited, qint64 creditedMark)
{
    addDocument(invId, 7303, invId, QDate(2024, 3, 10), 1, 2001);
    set(invId, "MyData_invoiceTypeID", 13);
    set(invId, "InvIDS", credited);
    set(invId, "MyData_DHcorrelatedInvoices", QString::number(creditedMark));
    addLine(invId * 10 + 1, invId, 4, 1, 10.00, 10.00, 3);
}

void ProviderDocumentsTest::addCardPrepayment(int paymentId, int invId, double amount, qint64 mark)
{
    // The customer is taken from the invoice, which therefore has to exist before its prepayment
    // is added.
    const QVariant custId = db().scalar(QStringLiteral("SELECT CustID FROM INVOICES WHERE InvID = ?"), {invId});
    // Number, UID and temporary UID all derive from the payment id: payment 1 gets UID-PREPAID-1
    // and TEMP-1. It is dated 9 March, the day before the documents.
    db().exec(QStringLiteral("INSERT INTO POSPAYMENTS (POSPmntID, POSSeriesID, POSPmntNum, POSPmntDate, CustID, "
                             "POSPmntAmount, IsPrepayment, MyData_invoiceMark, MyData_invoiceUid, POSTempUid) "
                             "VALUES (?, 3, ?, ?, ?, ?, 1, ?, ?, ?)"),
              {paymentId, paymentId, QDate(2024, 3, 9), custId, amount, mark,
               QStringLiteral("UID-PREPAID-%1").arg(paymentId), QStringLiteral("TEMP-%1").arg(paymentId)});
    // The same MARK in both tables is what ties the payment to the document.
    db().exec(QStringLiteral("INSERT INTO InvCorrelatedInvoices (InvID, MARK) VALUES (?, ?)"), {invId, mark});
}

void ProviderDocumentsTest::stage(int invId)
{
    // Removing an unsent header first lets a test change a document and stage it again. The
    // exemptions are brought up to date before the insert, so that the header is made from current
    // data.
    DeleteUnsentMyDataDoc(db(), invId);
    SyncInvVatExemption(db(), invId);
    InsertInvToMyData(db(), invId, true);
    // Header id 0 means that no header was made. The exception carries the prompts shown so far,
    // which would otherwise go unseen in a test.
    if (headerId(invId) == 0)
        throw std::runtime_error("document " + std::to_string(invId) + " was not staged: "
                                 + prompt->texts().join(QLatin1Char('\n')).toStdString());
}

int ProviderDocumentsTest::state(int invId)
{
    // The state is computed by the database function from the header's id, so a document that
    // wasn't staged is asked for with id 0.
    return db().scalar(QStringLiteral("SELECT fnCheckmyDataInfo(?)"), {headerId(invId)}).toInt();
}

QVariantMap ProviderDocumentsTest::document(int invId)
{
    const auto rows = rowsOf(QStringLiteral("SELECT * FROM INVOICES WHERE InvID = ?"), {invId});
    // An unknown document gives an empty map, not an error.
    return rows.empty() ? QVariantMap() : rows.front();
}

void ProviderDocumentsTest::markForCancellation(int invId)
{
    // Both the staged header and the invoice carry a cancellation flag, and the two are set
    // together to keep them in agreement.
    db().exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHIsCancel = 1 WHERE MyData_DHInvID = ?"), {invId});
    db().exec(QStringLiteral("UPDATE INVOICES SET IsCancel = 1 WHERE InvID = ?"), {invId});
}

QStringList ProviderDocumentsTest::archiveFiles() const
{
    // The month is written without a leading zero. Names come sorted, so tests can compare the
    // whole list; a folder that doesn't exist gives an empty one.
    return QDir(home->file(QStringLiteral("InvoiceSubmissions/2024/3"))).entryList(QDir::Files, QDir::Name);
}

QByteArray ProviderDocumentsTest::archived(const QString& name) const
{
    QFile f(QDir(home->file(QStringLiteral("InvoiceSubmissions/2024/3"))).filePath(name));
    // A file that can't be opened gives empty bytes, the same result as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Provider1DocumentsTest::SetUp()
{
    ProviderDocumentsTest::SetUp();
    if (IsSkipped())
        return;
    // The fake is given the plain password, so a login matches only if the sealed one from the
    // database was opened correctly. Its address is known once it exists, hence the update
    // afterwards.
    provider = std::make_unique<FakeProvider1>(ProviderLogin, ProviderPassword);
    setProviderUrl(provider->url());
}

// Reads the settings when called, so changes to the provider must come first. The ids narrow the
// day's selection.
std::unique_ptr<TQebJSONDM> Provider1DocumentsTest::module(const QList<int>& invIds)
{
    auto m = std::make_unique<TQebJSONDM>(db());
    m->setProviderSettings(myDataRec());
    m->setHttpTimeoutMs(test::ClientGuardMs);
    TProviderSelection s = selection();
    QStringList marks;
    QVariantList values;
    for (int id : invIds) {
        marks << QStringLiteral("?");
        values << id;
    }
    // One placeholder for each id: 301 and 302 give "InvID IN (?,?)" with the two values in the
    // same order. The list must not be empty, as the brackets would be too.
    s.conditions.add(QStringLiteral("InvID IN (%1)").arg(marks.join(QLatin1Char(','))), values);
    m->setSelection(s);
    return m;
}

// The module is a temporary that lives until the send returns; nothing of it is kept for the next
// call.
void Provider1DocumentsTest::send(const QList<int>& invIds) { module(invIds)->aSendTo_Paroxos(); }

void Provider1DocumentsTest::TearDown()
{
    provider.reset();
    ProviderDocumentsTest::TearDown();
}

void Provider2DocumentsTest::SetUp()
{
    ProviderDocumentsTest::SetUp();
    if (IsSkipped())
        return;
    // The fake has to exist before the insert below, which stores its address as the login
    // address.
    provider = std::make_unique<FakeProvider2>();
    // No port for the status requests: they go to the port of the send address the login gives.
    db().exec(QStringLiteral("INSERT INTO E_PROVIDERS (ProviderId, ProviderName, ProviderWebsite, ProviderStartDate, "
                             "ProviderLoginUrl, ProviderLogin, ProviderPass, ProviderApiKey, ProviderSubmitType, "
                             "ProviderIsActive) VALUES (2, 'EPSILONDIGITAL', 'www.epsilon.example', ?, ?, "
                             "'user@example.gr', ?, ?, 0, 1)"),
              {QDateTime(QDate(2024, 1, 1), QTime()), provider->url(), SealForStorage(QStringLiteral("pass")),
               SealForStorage(QStringLiteral("key"))});
    db().exec(QStringLiteral("UPDATE COMPANY SET ProviderId = 2"));
    // The factory makes the session a TEpsilonJWT, the type session() relies on. The module is
    // created after the provider's rows are in place, because the login uses them.
    dmMain = std::make_unique<TDmMain>(db(), 0, 0, QStringLiteral("demo"),
                                       [] { return std::make_unique<TEpsilonJWT>(); });
    ASSERT_TRUE(dmMain->DataModuleCreate());
    ASSERT_NE(dmMain->EpsilonConnection(), nullptr);
}

void Provider2DocumentsTest::TearDown()
{
    // The data module holds the session with the fake, so it is destroyed while the fake is still
    // there.
    dmMain.reset();
    provider.reset();
    ProviderDocumentsTest::TearDown();
}

// The unchecked cast holds because SetUp's factory makes this type, and the pointer was asserted
// there. The reference is valid until TearDown resets dmMain.
TEpsilonJWT& Provider2DocumentsTest::session() { return static_cast<TEpsilonJWT&>(*dmMain->EpsilonConnection()); }

} // namespace qv::test
