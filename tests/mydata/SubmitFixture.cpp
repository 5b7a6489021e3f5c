/*
 * Builds what the submission tests stand on: a company and customer fit to send, a fake myDATA
 * that knows the same user and key, staged invoices, and send modules limited to chosen ones. A
 * test stages documents, runs a module over them, then reads back the state, the archived files or
 * the log. The archive and log readers look at fixed dates in March 2024, so what a run files
 * under another month or day does not show in them.
 */
#include "tests/mydata/SubmitFixture.h"

#include "mydata/MyDataInsert.h"
#include "shell/core/DailyLog.h"
#include "shell/core/LogCategories.h"
#include "shell/security/SecretBox.h"
#include "tests/masterdata/CustomerSaves.h"
#include "tests/mydata/XmlTestSupport.h"

#include <QFile>
#include <QSqlQuery>
#include <pugixml.hpp>

namespace qv::test {

void SubmitTest::SetUp()
{
    StagingTest::SetUp();
    // A skip in the base's SetUp only returns from that function; without this check the setup
    // below would still run.
    if (IsSkipped())
        return;
    testDb().makeMain();
    db().exec(QStringLiteral("UPDATE COMPANY SET AFM = ?, MyData_AADE_UserId = ?, MyData_SubscriptionKey = ?, "
                             "MyData_IsProdUrl = 0"),
              {QStringLiteral("800123456"), UserId, SealForStorage(SubscriptionKey)});
    // The invoices' customer has a valid VAT number, as myDATA takes an
    // invoice only with one; given in its window.
    SaveCustomer(db(), 1, [](TCustomer& c) { c.VatNum = QStringLiteral("094000012"); });
    mydata = std::make_unique<FakeMyData>(UserId, SubscriptionKey);
    mydata->serve();
}

void SubmitTest::TearDown()
{
    mydata.reset();
    StagingTest::TearDown();
}

int SubmitTest::stageInvoice(int invId, const QDate& date, double price)
{
    addDocument(invId, 7202, invId, date, 1, 2001);
    // The line's id is ten times the document's, 1010 for 101, so documents with different ids
    // never share a line id.
    addLine(invId * 10, invId, 4, 1, price, price, 3);
    set(invId, "MyData_IsErp", -1);
    InsertInvToMyData(db(), invId, true);
    const int id = headerId(invId);
    // An exception, because gtest's ASSERT macros work only in functions that return void.
    if (id == 0)
        throw std::runtime_error("document not staged");
    return id;
}

void SubmitTest::markForCancellation(int invId, const QString& mark)
{
    db().exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHMark = ?, MyData_DHIsCancel = 1 WHERE MyData_DHInvID = ?"),
              {mark, invId});
    db().exec(QStringLiteral("UPDATE INVOICES SET MyData_invoiceMark = ?, IsCancel = 1 WHERE InvID = ?"), {mark, invId});
}

std::unique_ptr<TMyDataSubmitDM> SubmitTest::module(const QList<int>& invIds, InvoiceBuilder builder)
{
    auto dm = std::make_unique<TMyDataSubmitDM>(db(), builder ? std::move(builder) : goldenBuilder());
    dm->setHttpTimeoutMs(test::ClientGuardMs);
    if (!invIds.isEmpty()) {
        QStringList marks;
        QVariantList values;
        for (int id : invIds) {
            marks << QStringLiteral("?");
            values << id;
        }
        // One placeholder per id: {101, 102} gives "MyData_DHInvID IN (?,?)" with the values 101
        // and 102. An empty list sets no selection at all.
        SqlFilter filter;
        filter.add(QStringLiteral("MyData_DHInvID IN (%1)").arg(marks.join(QLatin1Char(','))), values);
        dm->setSelection(filter);
    }
    return dm;
}

InvoiceBuilder SubmitTest::goldenBuilder()
{
    return [](Database& db, const TMyDataListingRow& row, mydata::TXMLInvoicesDoc& request) {
        // Read once for the whole process; the language guarantees a single initialisation even
        // when two send threads arrive here together.
        static const QByteArray golden = ReadMyDataTestFile(QStringLiteral("golden/several_vat_rates.xml"));
        pugi::xml_document source;
        source.load_buffer(golden.constData(), size_t(golden.size()));
        request.materialise().append_copy(source.document_element().child("invoice"));

        QSqlQuery header = db.exec(QStringLiteral("SELECT MyData_DHSeriesSr, MyData_DHinvAA, MyData_DHtransmissionFailure "
                                                  "FROM MyData_DocHeader WHERE MyData_DHID = ?"),
                                   {row.MyData_DHID});
        if (!header.next())
            throw Error(QStringLiteral("no header"));
        // The copy was appended last, so it is the item at count - 1, whatever the request held
        // before.
        mydata::TXMLAadeBookInvoiceType invoice = request.item(request.count() - 1);
        mydata::TXMLInvoiceHeaderType head = invoice.invoiceHeader();
        head.setSeries(header.value(0).toString());
        head.setAa(header.value(1).toString());
        head.setIssueDate(row.MyData_DHissueDate.date());
        // NULL reads as 0, which leaves the element out of the invoice.
        if (header.value(2).toInt() >= 1)
            invoice.setTransmissionFailure(header.value(2).toInt());
    };
}

int SubmitTest::state(int invId)
{
    return db().scalar(QStringLiteral("SELECT fnCheckmyDataInfo(?)"), {headerId(invId)}).toInt();
}

QDir SubmitTest::archiveFolder() const { return QDir(home->file(QStringLiteral("InvoiceSubmissions/2024/3"))); }

QStringList SubmitTest::archiveFiles() const { return archiveFolder().entryList(QDir::Files, QDir::Name); }

// A missing file and an empty one both answer an empty string; archiveFiles() tells them apart.
QString SubmitTest::archived(const QString& name) const
{
    QFile f(archiveFolder().filePath(name));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString SubmitTest::logText() const
{
    QFile f(DailyLogPath(LogCategory::MyDataSubmissions, QDate(2024, 3, 10)));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace qv::test
