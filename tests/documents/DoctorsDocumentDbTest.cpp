// The doctors' edition of the sales document, on its own seed: what it
// computes and fills differently from the general edition.
#include "shell/core/DataChangedBus.h"
#include "shell/core/GreekFigures.h"
#include "shell/db/StoredValues.h"
#include "tests/documents/DoctorsFixture.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/ScopedLocale.h"

using namespace qv;
using namespace qv::test;

namespace {

// The data-changed messages broadcast while it lives.
class Broadcasts {
public:
    Broadcasts()
    {
        m_connection = QObject::connect(&DataChangedBus::current(), &DataChangedBus::dataChanged,
                                        [this](int id) { m_ids << id; });
    }
    ~Broadcasts() { QObject::disconnect(m_connection); }
    bool contains(int id) const { return m_ids.contains(id); }

private:
    QMetaObject::Connection m_connection;
    QList<int> m_ids;
};

} // namespace

class DoctorsDocument : public DoctorsDbTest {
protected:
    ScopedLocale c; // the amounts asserted as the C locale writes them
};

// Choosing a patient on a new receipt posts the header and starts the first
// line with the medical-services item, quantity 1, waiting for its price; a
// further line chosen by code gets quantity 1, but a line typed as the only
// one after the first was deleted keeps no quantity until one is typed.
TEST_P(DoctorsDocument, PatientStartsTheReceipt)
{
    dm = module();
    dm->NewInvoice(-1, tInvCmd::cmnewInvo);
    EXPECT_EQ(dm->doc().header().SeriesID, kReceipt);
    EXPECT_EQ(dm->doc().header().ShipKind, QString()); // a services series carries no transport texts
    EXPECT_EQ(dm->getCustDetails(kPatientVat, kPatient), TLineFocus::Price);

    const TInvHeader& h = dm->doc().header();
    EXPECT_EQ(h.CustID, kPatient);
    EXPECT_EQ(h.CustName, QStringLiteral("Παπαδόπουλος Γιάννης"));
    EXPECT_EQ(h.PaymentID, 1000);
    EXPECT_EQ(h.InvID, 0); // posted: its key is drawn by the save
    EXPECT_EQ(dm->CustRec1().CustAddress, QStringLiteral("Οδός 1"));
    EXPECT_EQ(dm->CustRec1().CustCity, QStringLiteral("Θεσσαλονίκη"));
    EXPECT_EQ(dm->CustRec1().CustPhone, QStringLiteral("2310000001"));
    EXPECT_EQ(dm->CustRec1().CustMobile, QStringLiteral("690000001"));

    const TInvLine& first = dm->doc().currentLine();
    EXPECT_EQ(dm->doc().lineState(), TRecordState::Insert);
    EXPECT_EQ(first.MtrlCode, QStringLiteral("000001"));
    EXPECT_EQ(first.MtrlDesc, QStringLiteral("ΙΑΤΡΙΚΕΣ ΥΠΗΡΕΣΙΕΣ"));
    EXPECT_EQ(first.Qty, 1);
    priceLine(40);

    dm->doc().appendLine();
    dm->doc().setLineMtrlCode(QStringLiteral("Σ24"));
    EXPECT_EQ(dm->doc().currentLine().Qty, 1);
    EXPECT_EQ(dm->doc().currentLine().Price, 50);
    dm->doc().postLine();

    // Choosing the patient again starts an empty line, focused on its description.
    EXPECT_EQ(dm->getCustDetails(kPatientVat, kPatient), TLineFocus::Description);
    dm->doc().cancelLine();

    dm->doc().deleteLine(1);
    dm->doc().deleteLine(0);
    dm->doc().appendLine();
    dm->doc().setLineMtrlCode(QStringLiteral("Σ06"));
    EXPECT_EQ(dm->doc().currentLine().Qty, 0);
    EXPECT_EQ(errorOf([&] { dm->doc().postLine(); }), TDocumentCalculator::NoQuantity);
    dm->doc().setLineQty(2);
    dm->doc().postLine();
    EXPECT_EQ(dm->doc().lines().size(), 1);
}

// A patient is found only by its own VAT number; one without a VAT number never.
TEST_P(DoctorsDocument, PatientByVatNumberAndId)
{
    struct Case {
        const char* name;
        QString vat;
        int id;
        bool found;
    } cases[] = {
        {"own VAT number", kPatientVat, kPatient, true},
        {"another patient's VAT number", kCreditPatientVat, kPatient, false},
        {"no VAT number given", QString(), kPatient, false},
        {"patient without VAT number", QString(), kNoVatPatient, false},
        {"no such patient", kPatientVat, 99, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dm = module();
        dm->NewInvoice(-1, tInvCmd::cmnewInvo);
        const QString error = errorOf([&] { dm->getCustDetails(c.vat, c.id); });
        EXPECT_EQ(error, c.found ? QStringLiteral("(no error)") : TDocumentCalculator::UnknownPatient);
        EXPECT_EQ(dm->doc().header().CustID.has_value(), c.found);
        EXPECT_EQ(dm->doc().lines().isEmpty() && dm->doc().lineState() == TRecordState::Browse, !c.found);
    }
}

// The VAT rate of a line is the one valid on the receipt's date (the row with
// the earliest end date not before it), reduced under the reduced regime and
// none for the exempt one; the stored analysis agrees.
TEST_P(DoctorsDocument, VatByDate)
{
    struct Case {
        const char* name;
        QDate date;
        int lowVat;
        QString item; // "Σ24" category 3, "Σ06" category 1
        double rate;
        double vat; // on a price of 100.00
    } cases[] = {
        {"24 % today", QDate(2024, 5, 10), 0, "Σ24", 24, 24},
        {"23 % on its last day", QDate(2016, 5, 31), 0, "Σ24", 23, 23},
        {"24 % the day after", QDate(2016, 6, 1), 0, "Σ24", 24, 24},
        {"21 % in 2009", QDate(2009, 12, 31), 0, "Σ24", 21, 21},
        {"23 % in 2010", QDate(2010, 1, 1), 0, "Σ24", 23, 23},
        {"reduced 16 % in 2016", QDate(2016, 5, 31), 1, "Σ24", 16, 16},
        {"exempt", QDate(2016, 5, 31), 2, "Σ24", 0, 0},
        {"6.5 % until July 2015", QDate(2015, 7, 19), 0, "Σ06", 6.5, 6.5},
        {"6 % after", QDate(2015, 7, 20), 0, "Σ06", 6, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startReceipt();
        dm->doc().cancelLine();
        dm->doc().setInvDate(QDateTime(c.date, QTime(0, 0)));
        dm->doc().setLowVat(c.lowVat);
        addLine(c.item, 100);
        const TInvLine& line = dm->doc().lines().first();
        EXPECT_DOUBLE_EQ(line.LnVatPercent, c.rate);
        EXPECT_DOUBLE_EQ(line.LnVatAmount, c.vat);
        EXPECT_DOUBLE_EQ(dm->doc().totals().total, 100 + c.vat);
        save();
        EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT VatPerc FROM V_InvoiceVat WHERE InvID = ?"),
                               {dm->doc().header().InvID}).toDouble(), c.rate);
        EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT TotAmount FROM V_INVOICES WHERE InvID = ?"),
                               {dm->doc().header().InvID}).toDouble(), 100 + c.vat);
    }
}

// Changing the date or the regime of a receipt values its lines again at the new rate.
TEST_P(DoctorsDocument, DateAndRegimeRevalueTheLines)
{
    startReceipt();
    dm->doc().cancelLine();
    addLine(QStringLiteral("Σ24"), 100);
    EXPECT_DOUBLE_EQ(dm->doc().totals().vat, 24);
    dm->doc().setInvDate(QDateTime(QDate(2016, 5, 31), QTime(0, 0)));
    EXPECT_DOUBLE_EQ(dm->doc().lines().first().LnVatAmount, 23);
    EXPECT_DOUBLE_EQ(dm->doc().totals().total, 123);
    dm->doc().setLowVat(1);
    EXPECT_DOUBLE_EQ(dm->doc().lines().first().LnVatAmount, 16);
    EXPECT_DOUBLE_EQ(dm->doc().totals().total, 116);
}

// The document discount of a receipt written by a workstation of the general
// edition scales the whole sum: total = (net − net × p/100) × total / net, the
// net less its rounded discount, the VAT what remains; the document's own
// charge adds its amount and the VAT of its category.
TEST_P(DoctorsDocument, DiscountOnTheDocumentSum)
{
    struct Case {
        const char* name;
        double percent;
        QList<QPair<QString, double>> lines;
        double expences;
        QString expDesc;
        double net, vat, total;
    } cases[] = {
        {"no discount", 0, {{"Σ24", 100}}, 0, {}, 100, 24, 124},
        {"10 % of one rate", 10, {{"Σ24", 100}}, 0, {}, 90, 21.60, 111.60},
        // Per VAT category the discount would give 17.52 / 2.63 / 20.15.
        {"12.5 % of two rates", 12.5, {{"Σ24", 10.01}, {"Σ06", 10.01}}, 0, {}, 17.52, 2.62, 20.14},
        {"charge of 10.00 at 24 %", 0, {{"Σ24", 100}}, 10, "Έξοδα αποστολής", 100, 26.40, 136.40},
        {"charge without description", 0, {{"Σ24", 100}}, 10, {}, 100, 24, 124},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startReceipt();
        dm->doc().cancelLine();
        for (const auto& [code, price] : c.lines)
            addLine(code, price);
        TInvHeader& h = dm->doc().headerForEdit();
        h.DiscPerc = c.percent;
        if (c.expences > 0) {
            h.ExpDesc = c.expDesc;
            h.Expences = c.expences;
            h.ExpVatCat = 3;
        }
        dm->doc().getInvTotals();
        EXPECT_NEAR(dm->doc().totals().net, c.net, 0.005);
        EXPECT_NEAR(dm->doc().totals().vat, c.vat, 0.005);
        EXPECT_NEAR(dm->doc().totals().total, c.total, 0.005);
        EXPECT_EQ(dm->doc().pInvTotAmnt(), GreekFigure(c.total));
    }
}

// A typed amount gives the price to two decimals and the amount again from it;
// a line discount stays when the quantity or the price is typed again.
TEST_P(DoctorsDocument, LineAmountsAndDiscount)
{
    startReceipt();
    dm->doc().setLineQty(3);
    dm->doc().setLineAmount(10);
    EXPECT_DOUBLE_EQ(dm->doc().currentLine().Price, 3.33);
    EXPECT_DOUBLE_EQ(dm->doc().currentLine().Amount, 9.99);
    dm->doc().postLine();

    dm->doc().appendLine();
    dm->doc().setLineMtrlCode(QStringLiteral("Σ24"));
    dm->doc().setLineQty(2);
    dm->doc().setLinePrice(50);
    dm->doc().setLineDiscount(10);
    EXPECT_DOUBLE_EQ(dm->doc().currentLine().Amount, 90);
    dm->doc().setLineQty(2);
    dm->doc().setLinePrice(50);
    EXPECT_DOUBLE_EQ(dm->doc().currentLine().Amount, 90);
    // A line of no value is accepted.
    dm->doc().setLinePrice(0);
    dm->doc().postLine();
    EXPECT_DOUBLE_EQ(dm->doc().lines().last().Amount, 0);
}

// Items of the other kind than a goods or services series are refused when
// the receipt is saved again; any item is taken on its own, active or not.
TEST_P(DoctorsDocument, KindOfItemsAtSave)
{
    db().exec(QStringLiteral("UPDATE MTRLS SET IsActive = 0 WHERE MtrlCode = ?"), {QStringLiteral("Σ24")});
    startReceipt();
    priceLine(40);
    addLine(QStringLiteral("Σ24"), 10); // inactive: taken all the same
    addLine(QStringLiteral("Ε01"), 10); // goods on a services series
    EXPECT_EQ(errorOf([&] { save(); }), TDocumentCalculator::CheckSeriesAndItems);
    dm->doc().deleteLine(2);
    save();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM INVLINES WHERE InvID = ?"), {dm->doc().header().InvID}).toInt(), 2);
}

// The withholding is kept on the receipt with its description and never
// enters its totals or its ledger rows; clearing it clears the description.
TEST_P(DoctorsDocument, Withholding)
{
    struct Case {
        const char* name;
        std::optional<double> percent;
        QString description;
        QString storedDescription;
    } cases[] = {
        {"20 %", 20.0, "Παρακράτηση φόρου", "Παρακράτηση φόρου"},
        {"15.5 %", 15.5, "Κράτηση", "Κράτηση"},
        {"cleared", std::nullopt, "Παρακράτηση φόρου", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(QStringLiteral("DELETE FROM TAKINGS"));
        startReceipt();
        priceLine(100);
        dm->doc().headerForEdit().TaxDesc = c.description;
        dm->doc().setTax(c.percent);
        EXPECT_DOUBLE_EQ(dm->doc().totals().total, 100);
        save();
        ASSERT_TRUE(dm->printInvoice());
        const DbRow r = FirstRow(db().exec(QStringLiteral("SELECT Tax, TaxDesc, DocTotAmount FROM INVOICES WHERE InvID = ?"),
                                           {dm->doc().header().InvID}));
        EXPECT_EQ(r.isNull("Tax"), !c.percent);
        EXPECT_DOUBLE_EQ(r.number("Tax"), c.percent.value_or(0));
        EXPECT_EQ(r.text("TaxDesc"), c.storedDescription);
        EXPECT_DOUBLE_EQ(r.number("DocTotAmount"), 100);
        EXPECT_EQ(takings(kPatient).first().section(QLatin1Char('/'), 0, 0), QStringLiteral("100.00"));
    }
}

// Issuing writes the ledger rows of the receipt's total, the credit of a cash
// payment for the whole amount, and tells the collections lists.
TEST_P(DoctorsDocument, IssueWritesTheLedger)
{
    struct Case {
        const char* name;
        int series;
        int patient;
        QStringList takings;
    } cases[] = {
        {"cash receipt", kReceipt, kPatient,
         {"40.00/0.00/Απόδειξη Παροχής Υπηρεσίων ΑΠΥ 1", "0.00/40.00/Από Απόδειξη Παροχής Υπηρεσίων ΑΠΥ 1"}},
        {"receipt on credit", kReceipt, kCreditPatient, {"40.00/0.00/Απόδειξη Παροχής Υπηρεσίων ΑΠΥ 2"}},
        {"return paid in cash", kReturn, kPatient,
         {"-40.00/0.00/Απόδειξη Επιστροφής ΑΕΠΥ 1", "0.00/-40.00/Από Απόδειξη Επιστροφής ΑΕΠΥ 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(QStringLiteral("DELETE FROM TAKINGS"));
        startReceipt(c.patient, c.series);
        dm->doc().setLowVat(2); // the reduced regime of the credit patient would change the amount
        priceLine(40);
        save();
        Broadcasts broadcasts;
        ASSERT_TRUE(dm->printInvoice());
        EXPECT_EQ(takings(c.patient), c.takings);
        EXPECT_TRUE(broadcasts.contains(Msg::WM_REFRESH_TAKINGS));
        EXPECT_TRUE(dm->doc().readOnly());
    }
}

// The date order of a series is checked against the receipt that carries its
// last number: an earlier day is refused, the same day at any time accepted.
TEST_P(DoctorsDocument, DateOrderByTheLastNumber)
{
    startReceipt();
    dm->doc().setInvDate(QDateTime(QDate(2026, 3, 10), QTime(0, 0)));
    priceLine(40);
    save();
    ASSERT_TRUE(dm->printInvoice());
    // A receipt of a later day written without number does not count.
    db().exec(QStringLiteral("UPDATE INVOICES SET InvDate = ? WHERE InvID <> ?"),
              {QDateTime(QDate(2027, 1, 1), QTime(0, 0)), dm->doc().header().InvID});
    EXPECT_FALSE(dm->CheckPrevInvDate(kReceipt, QDateTime(QDate(2026, 3, 9), QTime(23, 59))));
    EXPECT_TRUE(dm->CheckPrevInvDate(kReceipt, QDateTime(QDate(2026, 3, 10), QTime(0, 0))));
    EXPECT_TRUE(dm->CheckPrevInvDate(kReceipt, QDateTime(QDate(2026, 3, 10), QTime(23, 59))));
    EXPECT_TRUE(dm->CheckPrevInvDate(kReturn, QDateTime(QDate(2000, 1, 1), QTime(0, 0))));
}

// Choosing another series fills every line again from its item: a typed
// description goes, the price stays; a goods series brings the transport texts.
TEST_P(DoctorsDocument, SeriesRefillsTheLines)
{
    startReceipt();
    dm->doc().setLineMtrlDesc(QStringLiteral("Επίσκεψη"));
    priceLine(40);
    dm->doc().setSeriesID(7102);
    const TInvLine& line = dm->doc().lines().first();
    EXPECT_EQ(line.MtrlDesc, QStringLiteral("ΙΑΤΡΙΚΕΣ ΥΠΗΡΕΣΙΕΣ"));
    EXPECT_DOUBLE_EQ(line.Price, 40);
    const TInvHeader& h = dm->doc().header();
    EXPECT_EQ(h.FromLoc, TDocumentCalculator::OurPremises);
    EXPECT_EQ(h.DestLoc, TDocumentCalculator::TheirPremises);
    EXPECT_EQ(h.ShipKind, TDocumentCalculator::ForSale);
    EXPECT_EQ(h.Shipment, TDocumentCalculator::ByRoad);
    dm->doc().setSeriesID(kReceipt);
    EXPECT_EQ(dm->doc().header().ShipKind, QString());
}

// A receipt opened again shows its patient's contact details; its copy and
// its cancellation take the patient and lines, the cancellation's own text
// refuses another day, and a cancellation may itself be copied.
TEST_P(DoctorsDocument, OpenCopyAndCancel)
{
    startReceipt();
    priceLine(40);
    save();
    ASSERT_TRUE(dm->printInvoice());
    const int invId = dm->doc().header().InvID;

    dm = module();
    dm->pEditInvo(invId, tInvCmd::cmeditInvo);
    EXPECT_EQ(dm->pCustVatNum(), kPatientVat);
    dm->getDctrCustDetails(dm->pCustVatNum(), kPatient);
    EXPECT_EQ(dm->CustRec2().CustPhone, QStringLiteral("2310000001"));
    EXPECT_TRUE(dm->doc().readOnly());

    dm = module();
    dm->pCopyInvo(invId, tInvCmd::cmcopyInvo);
    EXPECT_EQ(dm->doc().header().CustID, kPatient);
    ASSERT_EQ(dm->doc().lines().size(), 1);
    EXPECT_DOUBLE_EQ(dm->doc().lines().first().Price, 40);

    dm = module();
    dm->pCancelInvo(invId, tInvCmd::cmcancelInvo);
    EXPECT_EQ(dm->doc().header().SeriesID, kReceiptCancellation);
    EXPECT_EQ(dm->doc().header().InvIDS, invId);
    dm->doc().setInvDate(QDateTime(QDate(2024, 5, 11), QTime(0, 0)));
    EXPECT_EQ(errorOf([&] { dm->doPost(false); }), TDocumentEdition::Doctors().cancelOtherDate);
    dm->doc().setInvDate(QDateTime(QDate(2024, 5, 10), QTime(0, 0)));
    save();
    ASSERT_TRUE(dm->printInvoice());
    const int cancellation = dm->doc().header().InvID;
    EXPECT_EQ(value(QStringLiteral("SELECT IsCancel FROM INVOICES WHERE InvID = ?"), {invId}).toInt(), 1);

    dm = module();
    EXPECT_EQ(errorOf([&] { dm->pCopyInvo(cancellation, tInvCmd::cmcopyInvo); }), QStringLiteral("(no error)"));
}

QV_INSTANTIATE_ENGINES(DoctorsDocument);
