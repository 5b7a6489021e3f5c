#include "printing/ReportPainter.h"
#include "shell/core/Rounding.h"
#include "transmission/DocumentTransmission.h"
#include "tests/documents/DoctorsFixture.h"
#include "tests/documents/FakeSignatureDevice.h"
#include "tests/documents/FlowFixture.h"
#include "tests/documents/PrintedPdf.h"
#include "tests/masterdata/CustomerSaves.h"
#include "tests/masterdata/StreetsAsTyped.h"

#include <QDir>

namespace qv::test {
namespace {

// A print form of a sales document: the workstation's page format, the
// series' special form (its SRPRINTFORMS id, 0 for none) and the
// workstation's signature device (0 none, 3 a type-A device, 2 the type-B
// device), each choosing one of the shipped templates.
struct Form {
    const char* name;
    int series;
    const char* printForm;
    int specialForm;
    int driverB;

    bool english() const { return specialForm == 3; }
    bool roll() const { return specialForm == 9 || specialForm == 11; }
};

// What the paper says, read back from the PDF of the print module's output:
// on every shipped form of a sales document the discounts are the ones given,
// the totals the stored ones, a line's price and value stand on one footing,
// prices keep their decimals, the balances are those of the document's place
// in the ledger and long names stay inside their boxes.
class PrintedDocuments : public PrintDbTest {
protected:
    static std::vector<Form> forms()
    {
        return {
            {"invoice", kInvoice, "A4P", 0, 0},
            {"credit note", kCreditNote, "A4P", 0, 0},
            {"retail receipt", kRetail, "A4P", 0, 0},
            {"delivery note", kDeliveryNote, "A4P", 1, 0},
            {"retail slip 80 mm", kRetail, "A4P", 11, 0},
            {"invoice 80 mm", kInvoice, "A4P", 9, 0},
            {"invoice in English", kInvoice, "A4P", 3, 0},
            {"invoice of a branch", kInvoice, "A4P", 6, 0},
            {"delivery note of a branch", kDeliveryNote, "A4P", 8, 0},
            {"invoice with withholdings", kInvoice, "A4P", 4, 0},
            {"invoice A5", kInvoice, "A5", 0, 0},
            {"receipt on a type-A device", kRetail, "A4P", 0, 3},
            {"receipt on a type-A device, A5", kRetail, "A5", 0, 3},
            {"receipt on the type-B device", kRetail, "A4P", 0, 2},
            {"receipt on the type-B device, A5", kRetail, "A5", 0, 2},
        };
    }

    void SetUp() override
    {
        PrintDbTest::SetUp();
        if (IsSkipped())
            return;
        print->setSignatureDevice(&device);
        CaptureDevicePrints(output, home.path(), QStringLiteral("Sbox"));
        mydata = ServeCompanyMyData(db());
    }
    void TearDown() override
    {
        mydata.reset();
        PrintDbTest::TearDown();
    }

    void useForm(const Form& f)
    {
        setParams(QStringLiteral("PrintForm = '%1', DriverB = %2").arg(QLatin1String(f.printForm)).arg(f.driverB));
        setSeries(f.series, f.specialForm ? QStringLiteral("UseSrForm = 1, SrPrintForm = %1").arg(f.specialForm)
                                          : QStringLiteral("UseSrForm = 0"));
    }

    // A document of the form's series with lines (code, quantity, price, line discount %) and a document discount.
    struct Line {
        const char* code;
        double qty;
        double price;
        double discount = 0;
    };
    int issue(const Form& f, int custId, const std::vector<Line>& lines, double docDiscount = 0)
    {
        startNew(f.series, custId, vatOf(custId));
        for (const Line& l : lines) {
            dm->doc().appendLine();
            dm->doc().setLineMtrlCode(QString::fromLatin1(l.code));
            dm->doc().setLineQty(l.qty);
            dm->doc().setLinePrice(l.price);
            if (l.discount)
                dm->doc().setLineDiscount(l.discount);
            dm->doc().postLine();
        }
        if (docDiscount)
            dm->doc().setDiscPerc(docDiscount);
        save();
        EXPECT_TRUE(dm->printInvoice());
        const int invId = dm->doc().header().InvID;
        // Transmitted as the editor transmits it (a series that does not send keeps no MARK).
        TDocumentTransmission(db(), *main).SubmitInvoice(invId);
        return invId;
    }

    // The document on the form: the preview and "Αποθήκευση σε PDF"; a signed
    // document's device prints on paper only, so that print goes into the PDF
    // as the program writes one (the type-B device's copy with its signature).
    PrintedDocument printed(const Form& f, int invId)
    {
        output.entries.clear();
        if (f.driverB == 0)
            return PreviewAndPdf(*print, output, invId);
        printDoc(invId, true);
        PrintedDocument p;
        for (const auto& e : output.entries)
            if (f.driverB != 2 || e.job.printer == QLatin1String("Laser"))
                p.report = e.report;
        p.pdf = QDir(home.path()).filePath(QStringLiteral("signed.pdf"));
        WriteReportPdf(p.report, p.pdf, PdfInfo{p.report.name});
        p.words = PdfWords(p.pdf);
        return p;
    }

    static QString money(double v, bool english = false)
    {
        ReportFormat f;
        f.english = english;
        return f.number(v, 2);
    }
    double stored(int invId, const char* column)
    {
        return value(QStringLiteral("SELECT %1 FROM V_INVOICES WHERE InvID = ?").arg(QLatin1String(column)), {invId})
            .toDouble();
    }

    FakeSignatureDevice device;
    std::unique_ptr<FakeMyData> mydata;
};

TEST_P(PrintedDocuments, LongNamesAndActivitiesStayInsideTheirBoxesInEveryForm)
{
    db().exec(QStringLiteral("UPDATE COMPANY SET NAME = ?, ACTIVITY = ?"), {kLongCompanyName, kLongCompanyActivity});
    const int custId = addCustomer(kLongCustomerName, QStringLiteral("090000045"));
    SaveCustomer(db(), custId, [](TCustomer& c) { c.JobType = kLongCustomerActivity; });
    for (const Form& f : forms()) {
        SCOPED_TRACE(f.name);
        useForm(f);
        const PrintedDocument p = printed(f, issue(f, custId, {{"000004", 2, 12.40}}));
        ASSERT_FALSE(p.report.pages.empty());
        // The customer's lines stay in the customer's box where the form draws one, else in their own.
        const QString box = p.report.itemsNamed(QStringLiteral("CustomerBox")).empty() ? QString()
                                                                                        : QStringLiteral("CustomerBox");
        EXPECT_EQ(TextsOutsideTheirBoxes(p.report, p.pdf,
                                         {{QStringLiteral("CustName"), kLongCustomerName, box},
                                          {QStringLiteral("CustJob"), kLongCustomerActivity, box},
                                          {QStringLiteral("CompanyName"), kLongCompanyName, {}},
                                          {QStringLiteral("CompanyActivity"), kLongCompanyActivity, {}}}),
                  QStringList{});
        EXPECT_EQ(OverlappingTexts(p.report), QStringList{});
    }
}

// A fuel's price of 1,859 prints as 1,859 and a plain one with two decimals,
// on every form that prints prices; the line's value is quantity × price.
TEST_P(PrintedDocuments, PricesPrintWithTheDecimalsTheyWereEnteredWith)
{
    const int custId = addCustomer(QStringLiteral("Πρατήριο Καυσίμων Βέροιας"), QStringLiteral("090000045"));
    for (const Form& f : forms()) {
        SCOPED_TRACE(f.name);
        useForm(f);
        const PrintedDocument p = printed(f, issue(f, custId, {{"000004", 10, 1.859}, {"000002", 3, 2.5}}));
        const auto number = [&](double v, int decimals) {
            ReportFormat format;
            format.english = f.english();
            return format.number(v, decimals);
        };
        if (f.series == kDeliveryNote) {
            EXPECT_TRUE(p.report.itemsNamed(QStringLiteral("LinePrice")).empty());
            EXPECT_FALSE(PdfText(p.pdf).contains(number(1.859, 3)));
            continue;
        }
        QStringList prices;
        if (f.roll()) {
            for (const PreparedItem* i : p.report.itemsNamed(QStringLiteral("LineDesc")))
                prices << PdfTextIn(p.words, 0, i->rect).section(QStringLiteral(" x "), 1);
        } else {
            for (const PreparedItem* i : p.report.itemsNamed(QStringLiteral("LinePrice")))
                prices << PdfTextIn(p.words, 0, i->rect);
        }
        EXPECT_EQ(prices, (QStringList{number(1.859, 3), number(2.5, 2)}));
        QStringList values;
        for (const PreparedItem* i : p.report.itemsNamed(QStringLiteral("LineValue")))
            values << PdfTextIn(p.words, 0, i->rect);
        EXPECT_EQ(values, (QStringList{number(18.59, 2), number(7.5, 2)}));
    }
}

struct DiscountCase {
    const char* name;
    int series;
    int specialForm;
    std::vector<std::tuple<const char*, double, double, double>> lines; // code, quantity, price, discount %
    double docDiscount;
    const char* gross;     // the lines before discounts, on their footing; null: no discount printed
    const char* discounts; // the discounts given
};

// The discounts printed are the ones given, on the lines' footing (with VAT
// where the prices include it), the totals net, VAT and amount due as stored,
// and each line's value is its quantity × price to the cent less its
// discount. A retail receipt of 21,53 prints no discount at all.
TEST_P(PrintedDocuments, TheDiscountsPrintedAreTheDocumentsAndTheTotalsAreAsStored)
{
    const int custId = addCustomer(QStringLiteral("Δομική Κατασκευαστική Α.Ε."), QStringLiteral("090000045"));
    const DiscountCase cases[] = {
        {"retail receipt without discounts", kRetail, 0, {{"000004", 1, 21.53, 0}}, 0, nullptr, nullptr},
        {"retail receipt with a line discount", kRetail, 0, {{"000004", 2, 10.75, 10}, {"000002", 1, 3.20, 0}}, 0,
         "24,70", "2,15"},
        // 2 × 10,75 = 21,50 less 10 % = 19,35; 5 % of it 0,97.
        {"retail slip with both discounts", kRetail, 11, {{"000004", 2, 10.75, 10}}, 5, "21,50", "3,12"},
        // 3 × 19,99 = 59,97 less 10 % (6,00) = 53,97, and 7,30 at 6 %; 5 % of each VAT
        // category: 2,70 and 0,37.
        {"invoice with line and document discounts", kInvoice, 0, {{"000004", 3, 19.99, 10}, {"000002", 1, 7.30, 0}}, 5,
         "67,27", "9,07"},
        {"invoice without discounts", kInvoice, 0, {{"000004", 3, 19.99, 0}}, 0, nullptr, nullptr},
        {"credit note with a line discount", kCreditNote, 0, {{"000003", 4, 2.5, 20}}, 0, "10,00", "2,00"},
    };
    for (const DiscountCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Form f{c.name, c.series, "A4P", c.specialForm, 0};
        useForm(f);
        std::vector<Line> lines;
        for (const auto& [code, qty, price, discount] : c.lines)
            lines.push_back({code, qty, price, discount});
        const int invId = issue(f, c.series == kRetail ? kRetailCustomer : custId, lines, c.docDiscount);
        const PrintedDocument p = printed(f, invId);
        const QString text = PdfText(p.pdf);
        if (!c.discounts) {
            EXPECT_FALSE(text.contains(QStringLiteral("Εκπτώσεις"))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("προ έκπτωσης"))) << text.toStdString();
        } else {
            EXPECT_EQ(p.textOf(QStringLiteral("TotalDiscount")), QString::fromUtf8(c.discounts));
            if (!f.roll()) {
                EXPECT_EQ(p.textOf(QStringLiteral("TotalGross")), QString::fromUtf8(c.gross));
            }
        }
        if (!f.roll()) {
            EXPECT_EQ(p.textOf(QStringLiteral("TotalNet")), money(stored(invId, "NetAmount")));
            EXPECT_EQ(p.textOf(QStringLiteral("TotalVat")), money(stored(invId, "VatAmount")));
        }
        EXPECT_EQ(p.textOf(QStringLiteral("TotalPayable")), money(stored(invId, "TotAmount")));

        // Each line, as the PDF shows it: quantity × price = value + discount, to the cent.
        const auto values = p.report.itemsNamed(QStringLiteral("LineValue"));
        ASSERT_EQ(values.size(), c.lines.size());
        for (size_t i = 0; i < values.size(); ++i) {
            const double shownValue = PrintedNumber(PdfTextIn(p.words, 0, values[i]->rect));
            double qty = 0, price = 0, discount = 0;
            if (f.roll()) {
                const QString desc = PdfTextIn(p.words, 0, p.report.itemsNamed(QStringLiteral("LineDesc"))[i]->rect);
                qty = PrintedNumber(desc.section(QStringLiteral(" x "), 0, 0).section(QLatin1Char(' '), -1));
                price = PrintedNumber(desc.section(QStringLiteral(" x "), 1));
                const auto disc = p.report.itemsNamed(QStringLiteral("LineDisc"));
                for (const PreparedItem* d : disc)
                    if (std::abs(d->rect.top() - values[i]->rect.top()) < 8)
                        discount = PrintedNumber(PdfTextIn(p.words, 0, d->rect).section(QLatin1Char(' '), -1));
            } else {
                qty = PrintedNumber(PdfTextIn(p.words, 0, p.report.itemsNamed(QStringLiteral("LineQty"))[i]->rect));
                price = PrintedNumber(PdfTextIn(p.words, 0, p.report.itemsNamed(QStringLiteral("LinePrice"))[i]->rect));
                const QString disc = PdfTextIn(p.words, 0, p.report.itemsNamed(QStringLiteral("LineDisc"))[i]->rect);
                discount = disc.isEmpty() ? 0 : PrintedNumber(disc);
            }
            EXPECT_EQ(money(RoundAmount(qty * price)), money(shownValue + discount)) << "line " << i + 1;
            EXPECT_EQ(std::get<3>(c.lines[i]) > 0, discount > 0) << "line " << i + 1;
        }
    }
}

// "Προηγούμενο υπόλοιπο" and the new balance are those of the document's
// place in the ledger, on the first print and on a reprint after later
// documents, on every form that prints them: A of 41,83 and then B of 7,75 on
// the same day for the same customer, both on credit (an invoice of 51,87 and
// then one of 9,61 with VAT; a retail receipt's prices include it). A credit
// note lowers the balance; a delivery note leaves the one an invoice made.
TEST_P(PrintedDocuments, AReprintKeepsTheBalancesOfItsOwnDayInEveryForm)
{
    setParams(QStringLiteral("PrintCustBalance = 1"));
    int n = 0;
    for (const Form& f : forms()) {
        SCOPED_TRACE(f.name);
        useForm(f);
        const int custId = addCustomer(QStringLiteral("Πελάτης με πίστωση %1").arg(++n), QStringLiteral("090000045"));
        const auto balances = [&](int invId) {
            const PrintedDocument p = printed(f, invId);
            if (p.report.itemsNamed(QStringLiteral("GetBalancePrevBalance")).empty())
                return QString();
            return p.textOf(QStringLiteral("GetBalancePrevBalance")) + QLatin1Char('|')
                   + p.textOf(QStringLiteral("GetBalanceTotBalance"));
        };
        const auto ledger = [&](double prev, double next) {
            return QStringLiteral("%1: %2|%3: %4")
                .arg(f.english() ? QStringLiteral("Previous balance") : QStringLiteral("Προηγούμενο υπόλοιπο"),
                     money(prev, f.english()), f.english() ? QStringLiteral("New balance") : QStringLiteral("Νέο υπόλοιπο"),
                     money(next, f.english()));
        };
        double opening = 0, ofA = 51.87, ofB = 9.61;
        if (f.series == kRetail) {
            ofA = 41.83;
            ofB = 7.75;
        } else if (f.series == kCreditNote) {
            ofA = -ofA;
            ofB = -ofB;
        } else if (f.series == kDeliveryNote) {
            issue(Form{"invoice", kInvoice, f.printForm, 0, 0}, custId, {{"000004", 1, 41.83}});
            opening = 51.87;
            ofA = ofB = 0;
        }
        const int a = issue(f, custId, {{"000004", 1, 41.83}});
        const QString printedA = balances(a);
        if (f.roll()) {
            EXPECT_EQ(printedA, QString()) << "an 80 mm slip prints no balance";
            continue;
        }
        EXPECT_EQ(printedA, ledger(opening, opening + ofA));
        const int b = issue(f, custId, {{"000004", 1, 7.75}});
        EXPECT_EQ(balances(b), ledger(opening + ofA, opening + ofA + ofB));
        EXPECT_EQ(balances(a), printedA) << "reprinted after B";
    }
}

// The counterparty's street prints with its number after it, kept apart in
// its card ("Αριθμός:") as the registry fills it, on every form that prints
// the counterparty's address; the delivery place prints it so too, and the
// company's street its own number. Each number prints once, also when the
// street was typed with it.
TEST_P(PrintedDocuments, TheCounterpartysStreetPrintsWithItsNumberInEveryForm)
{
    const int custId = SaveCustomer(db(), -1, [](TCustomer& c) {
        c.CustName = QStringLiteral("Δομικά Υλικά Βορείου Α.Ε.");
        c.VatNum = QStringLiteral("090000045");
        FillDomesticCustomer(c);
    });
    for (const StreetsAsTyped& typed : kStreetsAsTyped) {
        SCOPED_TRACE(typed.customer);
        TypeStreets(db(), custId, typed);
        for (const Form& f : forms()) {
            SCOPED_TRACE(f.name);
            useForm(f);
            const PrintedDocument p = printed(f, issue(f, custId, {{"000004", 2, 12.40}}));
            const QStringList streets = PdfTextsHolding(p.report, p.words, QStringLiteral("Λαγκαδά"));
            EXPECT_FALSE(streets.isEmpty());
            for (const QString& street : streets) {
                EXPECT_TRUE(street.contains(QStringLiteral("Λαγκαδά 12"))) << street.toStdString();
                EXPECT_FALSE(street.contains(QStringLiteral("12 12"))) << street.toStdString();
            }
            const QStringList seats = PdfTextsHolding(p.report, p.words, QStringLiteral("Εγνατίας"));
            EXPECT_FALSE(seats.isEmpty());
            for (const QString& seat : seats) {
                EXPECT_TRUE(seat.contains(QStringLiteral("Εγνατίας 45"))) << seat.toStdString();
                EXPECT_FALSE(seat.contains(QStringLiteral("45 45"))) << seat.toStdString();
            }
        }
    }
}

QV_INSTANTIATE_ENGINES(PrintedDocuments);

// The doctors' edition: receipts for services to a patient on the
// workstation's A4 form, with the customer's balance.
class PrintedDoctorsReceipts : public DoctorsDbTest {
protected:
    void SetUp() override
    {
        DoctorsDbTest::SetUp();
        if (IsSkipped())
            return;
        SetUpPrinting(db(), true);
        printing.emplace(db(), main->vClntVlSer, home.path());
    }
    void TearDown() override
    {
        printing.reset();
        DoctorsDbTest::TearDown();
    }
    PrintedDocument printed(int invId) { return PreviewAndPdf(printing->print, printing->output, invId); }

    // A receipt on credit of quantity × the medical services' price, less a document discount.
    int issueReceipt(double qty, double price, double discount = 0)
    {
        startReceipt(kCreditPatient);
        dm->doc().setLineQty(qty);
        priceLine(price);
        if (discount)
            dm->doc().setDiscPerc(discount);
        save();
        EXPECT_TRUE(dm->printInvoice());
        return dm->doc().header().InvID;
    }
    QString stored(int invId, const char* column)
    {
        ReportFormat f;
        return f.number(value(QStringLiteral("SELECT %1 FROM V_INVOICES WHERE InvID = ?").arg(QLatin1String(column)),
                              {invId})
                            .toDouble(),
                        2);
    }

    std::optional<PrintModule> printing;
};

// A patient's receipt of 10 × 1,859 less 10 %: the price as entered, the
// discount given and the stored totals; the long names of the patient and of
// the doctor inside their boxes; and, reprinted after a later receipt, the
// balances of its own place in the ledger.
TEST_P(PrintedDoctorsReceipts, AReceiptPrintsWhatWasGivenInsideItsBoxesWithItsOwnBalances)
{
    db().exec(QStringLiteral("UPDATE COMPANY SET NAME = ?, ACTIVITY = ?"), {kLongCompanyName, kLongCompanyActivity});
    SaveCustomer(
        db(), kCreditPatient,
        [](TCustomer& c) {
            c.CustName = kLongCustomerName;
            c.JobType = kLongCustomerActivity;
            c.Address = QStringLiteral("Λαγκαδά");
            c.StreetNumber = QStringLiteral("12");
            c.MyData_branchCode = 0; // the window asks for it before it saves
        },
        TCustomerSettings::from(*main));
    const int first = issueReceipt(10, 1.859, 10);
    const PrintedDocument p = printed(first);
    // The patient's street with its number.
    const QStringList streets = PdfTextsHolding(p.report, p.words, QStringLiteral("Λαγκαδά"));
    ASSERT_EQ(streets.size(), 1);
    EXPECT_TRUE(streets.first().startsWith(QStringLiteral("Λαγκαδά 12"))) << streets.first().toStdString();
    EXPECT_EQ(p.textOf(QStringLiteral("LinePrice")), QStringLiteral("1,859"));
    EXPECT_EQ(p.textOf(QStringLiteral("LineValue")), QStringLiteral("18,59"));
    EXPECT_EQ(p.textOf(QStringLiteral("TotalGross")), QStringLiteral("18,59"));
    EXPECT_EQ(p.textOf(QStringLiteral("TotalDiscount")), QStringLiteral("1,86"));
    EXPECT_EQ(p.textOf(QStringLiteral("TotalNet")), stored(first, "NetAmount"));
    EXPECT_EQ(p.textOf(QStringLiteral("TotalVat")), stored(first, "VatAmount"));
    EXPECT_EQ(p.textOf(QStringLiteral("TotalPayable")), stored(first, "TotAmount"));
    EXPECT_EQ(TextsOutsideTheirBoxes(p.report, p.pdf,
                                     {{QStringLiteral("CustName"), kLongCustomerName, QStringLiteral("CustomerBox")},
                                      {QStringLiteral("CustJob"), kLongCustomerActivity, QStringLiteral("CustomerBox")},
                                      {QStringLiteral("CompanyName"), kLongCompanyName, {}},
                                      {QStringLiteral("CompanyActivity"), kLongCompanyActivity, {}}}),
              QStringList{});
    const QString ofFirst = QStringLiteral("Προηγούμενο υπόλοιπο: 0,00|Νέο υπόλοιπο: 16,73");
    const auto balances = [&](int invId) {
        const PrintedDocument p = printed(invId);
        return p.textOf(QStringLiteral("GetBalancePrevBalance")) + QLatin1Char('|')
               + p.textOf(QStringLiteral("GetBalanceTotBalance"));
    };
    EXPECT_EQ(balances(first), ofFirst);
    const int second = issueReceipt(1, 5);
    EXPECT_EQ(balances(second), QStringLiteral("Προηγούμενο υπόλοιπο: 16,73|Νέο υπόλοιπο: 21,73"));
    EXPECT_EQ(balances(first), ofFirst);
}

QV_INSTANTIATE_ENGINES(PrintedDoctorsReceipts);

// The demo company (the one a new database has), printing for a customer of
// 150-character name and activity a fuel priced 1,859: its invoice (the
// workstation's series) and its retail receipt, through "Αποθήκευση σε PDF".
// With QV_SCREENSHOTS=docs their first pages become docs/printed-invoice.png
// and docs/printed-retail-receipt.png.
class DemoCompanyPrints : public DocumentDbTest {
protected:
    void SetUp() override
    {
        DocumentDbTest::SetUp();
        if (IsSkipped())
            return;
        printing.emplace(db(), main->vClntVlSer, home.path());
        mydata = ServeCompanyMyData(db());
    }
    void TearDown() override
    {
        mydata.reset();
        printing.reset();
        DocumentDbTest::TearDown();
    }

    std::optional<PrintModule> printing;
    std::unique_ptr<FakeMyData> mydata;
};

TEST_P(DemoCompanyPrints, TheInvoiceAndTheRetailReceiptWithALongNameAndAFuelPrice)
{
    db().exec(QStringLiteral("UPDATE MTRLS SET MtrlDesc = CASE MtrlCode WHEN '000004' THEN 'Πετρέλαιο κίνησης' "
                             "WHEN '000002' THEN 'Ελαιόλαδο εξαιρετικό παρθένο 1 lt' ELSE MtrlDesc END"));
    const int custId = SaveCustomer(db(), -1, [](TCustomer& c) {
        c.CustName = kLongCustomerName;
        c.VatNum = QStringLiteral("090000045");
        c.Address = QStringLiteral("Μητροπόλεως 12");
        c.Zip = QStringLiteral("59100");
        c.City = QStringLiteral("Βέροια");
        c.JobType = kLongCustomerActivity;
        FillDomesticCustomer(c);
    });
    const struct {
        int series;
        double fuel;
        const char* picture;
    } documents[] = {{kDefaultSeries, 250, "printed-invoice"}, {kRetail, 40, "printed-retail-receipt"}};
    for (const auto& d : documents) {
        SCOPED_TRACE(d.picture);
        startNew(d.series, custId, QStringLiteral("090000045"));
        addLine(QStringLiteral("000004"), d.fuel, 1.859);
        addLine(QStringLiteral("000002"), 6, 7.90);
        save();
        ASSERT_TRUE(dm->printInvoice());
        const int invId = dm->doc().header().InvID;
        TDocumentTransmission(db(), *main).SubmitInvoice(invId);
        const PrintedDocument p = PreviewAndPdf(printing->print, printing->output, invId);
        EXPECT_EQ(p.textOf(QStringLiteral("LinePrice")), QStringLiteral("1,859"));
        ReportFormat format;
        EXPECT_EQ(p.textOf(QStringLiteral("LineValue")), format.number(RoundAmount(d.fuel * 1.859), 2));
        EXPECT_FALSE(PdfText(p.pdf).contains(QStringLiteral("Εκπτώσεις")));
        EXPECT_EQ(TextsOutsideTheirBoxes(p.report, p.pdf,
                                         {{QStringLiteral("CustName"), kLongCustomerName, QStringLiteral("CustomerBox")},
                                          {QStringLiteral("CustJob"), kLongCustomerActivity, QStringLiteral("CustomerBox")}}),
                  QStringList{});
        SavePdfPicture(p.pdf, QString::fromLatin1(d.picture), 80);
    }
}

QV_INSTANTIATE_ENGINES(DemoCompanyPrints);

} // namespace
} // namespace qv::test
