/*
 * Builds the accounting export from the fixture's database and checks the XML that comes out. A
 * test first changes rows with SQL where it needs to, then gets the bytes from exportMay and hands
 * them to ExportedFile, which converts them to UTF-8 and parses them. Documents are picked by
 * their position in the export, so an index holds only for the rows that test has set up. Further
 * tests cover number formatting, the file on disk and the stored code settings.
 */
#include "reports/AccountingExport.h"
#include "tests/reports/ReportFixture.h"
#include "tests/support/ErrorOf.h"

#include <QFile>
#include <QTemporaryDir>
#include <iconv.h>
#include <pugixml.hpp>

namespace qv::test {

namespace {

using reports::TAccountingExport;

// The exported bytes read back: ISO-8859-7 to UTF-8, then parsed.
class ExportedFile {
public:
    explicit ExportedFile(const QByteArray& iso)
    {
        iconv_t cd = iconv_open("UTF-8", "ISO-8859-7");
        // iconv takes a non-const input pointer and moves it along, so it works on a copy.
        QByteArray in = iso;
        // A Greek letter is one byte in ISO-8859-7 and two in UTF-8, so twice the input, with 16
        // bytes to spare, holds Greek and ASCII text.
        QByteArray out(in.size() * 2 + 16, '\0');
        char* inp = in.data();
        char* outp = out.data();
        size_t inLeft = size_t(in.size()), outLeft = size_t(out.size());
        iconv(cd, &inp, &inLeft, &outp, &outLeft);
        iconv_close(cd);
        // iconv counts outLeft down as it writes, so the difference is the length produced: 11
        // Greek letters give a buffer of 38, leave 16 and keep 22 bytes.
        out.truncate(out.size() - int(outLeft));
        utf8 = out;
        // The encoding is given outright because the text still declares iso-8859-7 although its
        // bytes are UTF-8 by now. parse_declaration keeps the XML declaration, which the default
        // parsing drops.
        doc.load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_default | pugi::parse_declaration, pugi::encoding_utf8);
    }
    // The header of the n-th document.
    pugi::xml_node header(int n) const { return documents().at(n).child("data").child("new"); }
    // Each movement of the n-th document as "VatVal RegVal NetVal MvTp code".
    QStringList movements(int n) const
    {
        QStringList out;
        for (pugi::xml_node row : documents().at(n).child("detail").children("row")) {
            const pugi::xml_node mv = row.child("data").child("new");
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(a(mv, "VatVal"), a(mv, "RegVal"), a(mv, "NetVal"), a(mv, "MvTp"), a(mv, "FL_Ledg_cd"));
        }
        return out;
    }
    // The nodes are handles into doc, so they must not outlive this object. The strings from
    // movements() are copies and may be taken from a temporary.
    QList<pugi::xml_node> documents() const
    {
        QList<pugi::xml_node> rows;
        for (pugi::xml_node row : doc.child("Data").children("row"))
            rows << row;
        return rows;
    }
    static QString a(pugi::xml_node node, const char* name) { return QString::fromUtf8(node.attribute(name).value()); }
    // Tells a missing attribute from an empty one; a() gives an empty string for both.
    static bool has(pugi::xml_node node, const char* name) { return bool(node.attribute(name)); }

    QByteArray utf8;
    pugi::xml_document doc;
};

class AccountingExportDbTest : public ReportDbTest {
protected:
    // The value of segments is a setting, not a count: 1 gives codes of four parts such as
    // 30.00.00.0000, 0 gives two parts such as 30.0000. The default end of 6 May stops short of
    // the unnumbered invoice of 7 May, which would refuse the whole export.
    QByteArray exportMay(int segments, const QString& separator, QDate to = QDate(2024, 5, 6))
    {
        return TAccountingExport(db(), reports::TAccountCodes{segments, separator}).build(QDate(2024, 5, 1), to);
    }
};

} // namespace

TEST_P(AccountingExportDbTest, AnUnnumberedDocumentInThePeriodRefusesTheExport)
{
    // The invoice saved on 7 May has no number yet.
    EXPECT_EQ(errorOf([&] { exportMay(1, QStringLiteral("."), QDate(2024, 5, 31)); }), TAccountingExport::Unprinted);
}

TEST_P(AccountingExportDbTest, HeadersAndMovementsWithFourSegmentCodes)
{
    // With no phone stored, the header is expected to carry a single space in Party_PHONE1, not an
    // empty or absent attribute.
    db().exec(QStringLiteral("UPDATE CUSTOMERS SET Phone = NULL WHERE CustID = ?"), {kWholesaleCustomer});
    const ExportedFile file(exportMay(1, QStringLiteral(".")));
    EXPECT_TRUE(file.utf8.startsWith("<?xml version=\"1.0\" encoding=\"iso-8859-7\"?>"));
    EXPECT_EQ(ExportedFile::a(file.doc.child("Data"), "Style"), QStringLiteral("BRowse"));
    // An ASSERT, because the indexing below needs the four documents to be there.
    ASSERT_EQ(file.documents().size(), 4); // A, B, F, C in date order

    const pugi::xml_node a = file.header(0);
    EXPECT_EQ(ExportedFile::a(file.documents()[0], "name"), QStringLiteral("Hd"));
    EXPECT_EQ(ExportedFile::a(a, "Base_dt"), QStringLiteral("2024-05-02"));
    EXPECT_EQ(ExportedFile::a(a, "Ledger_Cust"), QStringLiteral("30.00.00.0000"));
    EXPECT_EQ(ExportedFile::a(a, "Base_INVOICE"), QStringLiteral("ΤΙΠ-2"));
    EXPECT_EQ(ExportedFile::a(a, "GlbCff"), QStringLiteral("1"));
    EXPECT_FALSE(ExportedFile::has(a, "DocID"));
    EXPECT_EQ(ExportedFile::a(a, "KepyoCatData_SUMKEPYOYP"), QStringLiteral("100"));
    EXPECT_EQ(ExportedFile::a(a, "KepyoCatData_SUMKEPYOVAT"), QStringLiteral("24"));
    EXPECT_EQ(ExportedFile::a(a, "Party_SNAME"), QStringLiteral("Πελάτης Χονδρικής"));
    EXPECT_EQ(ExportedFile::a(a, "Party_PHONE1"), QStringLiteral(" "));
    EXPECT_EQ(file.movements(0), QStringList{"24 100 100 1 70.00.00.0087"});
    // The credit note's movements are of kind 6; the services invoice books to 73.
    EXPECT_EQ(file.movements(1), QStringList{"4.8 20 20 6 70.00.00.0087"});
    // The VAT is 13 % of 30, and the code ends in 0036 where the lines at 24 % end in 0087.
    EXPECT_EQ(file.movements(2), QStringList{"3.9 30 30 1 70.00.00.0036"});
    EXPECT_EQ(file.movements(3), QStringList{"24 100 100 1 73.00.00.0087"});
    // The Greek is in the code page, one byte a letter.
    EXPECT_TRUE(exportMay(1, QStringLiteral(".")).contains(reports::ToIso88597(QStringLiteral("Λογαριασμός"))));
    // The same word takes 22 bytes in UTF-8, so 11 shows that the conversion took place.
    EXPECT_EQ(reports::ToIso88597(QStringLiteral("Λογαριασμός")).size(), 11);
}

TEST_P(AccountingExportDbTest, TwoSegmentCodes)
{
    const ExportedFile file(exportMay(0, QStringLiteral(".")));
    EXPECT_EQ(ExportedFile::a(file.header(0), "Ledger_Cust"), QStringLiteral("30.0000"));
    EXPECT_EQ(file.movements(0), QStringList{"24 100 100 1 70.0087"});
    // Without a separator the parts simply run together: 70 and 0087 become 700087.
    const ExportedFile plain(exportMay(0, QString()));
    EXPECT_EQ(plain.movements(0), QStringList{"24 100 100 1 700087"});
}

TEST_P(AccountingExportDbTest, RetailDocumentsBookNoRegisteredValue)
{
    // The export goes by the series as it stands when it runs, so this changes how the saved
    // services invoice, the fourth document, is booked.
    db().exec(QStringLiteral("UPDATE SERIES SET SrSaleMv = 120 WHERE SeriesID = ?"), {kServicesInvoice});
    const ExportedFile file(exportMay(1, QStringLiteral(".")));
    const pugi::xml_node c = file.header(3);
    EXPECT_EQ(ExportedFile::a(c, "Ledger_Cust"), QStringLiteral("30.00.01.0000"));
    EXPECT_EQ(ExportedFile::a(c, "KepyoCatData_ISAGRYP"), QStringLiteral("1"));
    EXPECT_EQ(ExportedFile::a(c, "Party_ISK_D_A_CD"), QStringLiteral("64"));
    EXPECT_EQ(ExportedFile::a(c, "cdRetailIdentity"), QStringLiteral("ΑΝΕΥ"));
    EXPECT_EQ(ExportedFile::a(c, "IsHand"), QStringLiteral("1"));
    EXPECT_EQ(ExportedFile::a(c, "KepyoCatData_SUMKEPYONOTYP"), QStringLiteral("100"));
    EXPECT_FALSE(ExportedFile::has(c, "KepyoCatData_SUMKEPYOYP"));
    // The net value stays 100 while the registered value drops to 0. The header matches this: its
    // sum moves from KepyoCatData_SUMKEPYOYP to KepyoCatData_SUMKEPYONOTYP.
    EXPECT_EQ(file.movements(3), QStringList{"24 0 100 1 73.03.00.0087"});
    // A return receipt: its own third segment and movements of kind 6.
    db().exec(QStringLiteral("UPDATE SERIES SET SrSaleMv = 150 WHERE SeriesID = ?"), {kServicesInvoice});
    EXPECT_EQ(ExportedFile(exportMay(1, QStringLiteral("."))).movements(3), QStringList{"24 0 100 6 73.95.03.0087"});
    // The short form is not the long code with its middle cut out: the last part is 4087 here and
    // 0087 above.
    EXPECT_EQ(ExportedFile(exportMay(0, QStringLiteral("."))).movements(3), QStringList{"24 0 100 6 73.4087"});
}

TEST_P(AccountingExportDbTest, ACancellationReversesItsDocumentAndNeitherCarriesSums)
{
    // Puts the cancellation on 6 May, the last day exportMay covers by default.
    clock.set(QDateTime(QDate(2024, 5, 6), QTime(13, 0)));
    dm = module();
    dm->pCancelInvo(docF, tInvCmd::cmcancelInvo);
    save();
    // The cancellation has to be printed, since an unprinted document in the period refuses the
    // export.
    ASSERT_TRUE(dm->printInvoice());
    // Read before dm is released below.
    const int cancellation = dm->doc().header().InvID;
    dm.reset();

    const ExportedFile file(exportMay(1, QStringLiteral(".")));
    // The four documents and the cancellation, which comes right after the invoice it cancels and
    // moves the services invoice to the last place.
    ASSERT_EQ(file.documents().size(), 5);
    const pugi::xml_node cancelled = file.header(2);
    EXPECT_EQ(ExportedFile::a(cancelled, "DocID"), QString::number(docF));
    EXPECT_EQ(ExportedFile::a(cancelled, "GlbCff"), QStringLiteral("1"));
    EXPECT_FALSE(ExportedFile::has(cancelled, "KepyoCatData_SUMKEPYOYP"));
    EXPECT_FALSE(ExportedFile::has(cancelled, "KepyoCatData_SUMKEPYOVAT"));
    EXPECT_EQ(file.movements(2), QStringList{"3.9 30 30 1 70.00.00.0036"});
    const pugi::xml_node reversing = file.header(3);
    EXPECT_EQ(ExportedFile::a(reversing, "GlbCff"), QStringLiteral("-1"));
    // Both headers carry the cancelled invoice's id, which ties the pair together; the check below
    // makes sure that the cancellation's own id is a different one.
    EXPECT_EQ(ExportedFile::a(reversing, "DocID"), QString::number(docF));
    EXPECT_NE(cancellation, docF);
    EXPECT_FALSE(ExportedFile::has(reversing, "KepyoCatData_SUMKEPYOVAT"));
    // The amounts change sign while kind and code stay the same, so the pair adds up to zero: 3.9
    // - 3.9 and 30 - 30.
    EXPECT_EQ(file.movements(3), QStringList{"-3.9 -30 -30 1 70.00.00.0036"});
}

TEST_P(AccountingExportDbTest, AWithholdingBooksItsOwnRow)
{
    const int charge = addCharge(QStringLiteral("Παρακράτηση"), 1, std::nullopt, 0, 20, 1, 1, true);
    db().exec(QStringLiteral("INSERT INTO EXPENSESANAL (ExpAnalLineID, InvId, ExpID, ExpVal, ExpType) VALUES (1, ?, ?, 20, 1)"),
              {docA, charge});
    const ExportedFile file(exportMay(1, QStringLiteral(".")));
    // The charge of 20 adds a second row, negative and without VAT, and leaves the sales row as it
    // was. The outer parentheses are needed because the macro would split its arguments at the
    // comma inside the braces.
    EXPECT_EQ(file.movements(0), (QStringList{"24 100 100 1 70.00.00.0087", "0 -20 -20 5 33.13.99.0000"}));
}

TEST_P(AccountingExportDbTest, NumbersAndTheFileOnDisk)
{
    EXPECT_EQ(reports::ExportNumber(1234.5), QStringLiteral("1234.5"));
    EXPECT_EQ(reports::ExportNumber(100), QStringLiteral("100"));
    EXPECT_EQ(reports::ExportNumber(-3.456), QStringLiteral("-3.46"));
    // Rounds to zero at two decimals, and the minus sign must go with it.
    EXPECT_EQ(reports::ExportNumber(-0.001), QStringLiteral("0"));

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("export.xml"));
    TAccountingExport exporter(db(), reports::TAccountCodes{1, QStringLiteral(".")});
    exporter.write(QDate(2024, 5, 1), QDate(2024, 5, 6), path);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Compares with a fresh build of the same period, so the output must not vary from one run to
    // the next.
    EXPECT_EQ(written.readAll(), exportMay(1, QStringLiteral(".")));
    EXPECT_EQ(errorOf([&] { exporter.write(QDate(2024, 5, 1), QDate(2024, 5, 6), QString()); }), TAccountingExport::NoFileName);
    EXPECT_FALSE(errorOf([&] { exporter.write(QDate(2024, 5, 1), QDate(2024, 5, 6), folder.filePath("missing/x.xml")); }).isEmpty());
}

TEST_P(AccountingExportDbTest, TheWorkstationsCodeSettings)
{
    // EsExPNum is read back as segments and EsExSepr as the separator.
    db().exec(QStringLiteral("UPDATE APPLPARAMS SET EsExPNum = 1, EsExSepr = '/' WHERE IsClnt = 0"));
    const reports::TAccountCodes codes = reports::TAccountCodes::ofWorkstation(db(), 0, main->vClntVlSer);
    EXPECT_EQ(codes.segments, 1);
    EXPECT_EQ(codes.separator, QStringLiteral("/"));
}

// A TEST_P body runs only for the parameters its suite is instantiated with, so the suite needs
// this line to run at all.
QV_INSTANTIATE_ENGINES(AccountingExportDbTest);

} // namespace qv::test
