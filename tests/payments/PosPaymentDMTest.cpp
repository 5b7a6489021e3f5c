#include "masterdata/CustomerEdit.h"
#include "masterdata/Customers.h"
#include "shell/core/Errors.h"
#include "shell/db/Numbering.h"
#include "tests/payments/PosFixture.h"
#include "tests/support/ErrorOf.h"

using namespace qv;
using namespace qv::test;

class PosPaymentDM : public PosDbTest {
protected:
    // A receipt paid at the terminal (request id and temporary uid set).
    void markPaid(int id)
    {
        db().exec(QStringLiteral("UPDATE POSPAYMENTS SET ExternalSystemId = 'REQ-1', POSTempUid = 'TMP-1', "
                                 "IsSimInvoice = 1 WHERE POSPmntID = ?"),
                  {id});
    }
    QStringList takings()
    {
        QStringList out;
        for (const DbRow& r : AllRows(db().exec(QStringLiteral("SELECT * FROM TAKINGS ORDER BY TakingsId"))))
            out << QStringLiteral("%1/%2/%3/%4/%5/%6")
                       .arg(r.integer("CustID"))
                       .arg(r.dateTime("TakingsDate").toString(QStringLiteral("yyyy-MM-dd HH:mm")))
                       .arg(r.integer("TakingsNum"))
                       .arg(QString::number(r.number("TkngsCredit"), 'f', 2))
                       .arg(r.text("Remarks"))
                       .arg(r.integer("POSPmntID"));
        return out;
    }
};

// A new receipt is dated now and paid by card; choosing its series copies
// the prepayment flag and the transaction type; posting draws its key; a
// second post writes only what changed, so what another workstation wrote
// meanwhile stays.
TEST_P(PosPaymentDM, ReceiptPostsAndReadsBack)
{
    ASSERT_TRUE(dm->NewPOSPayment(-1));
    EXPECT_EQ(dm->Payment().POSPmntDate, clock.now());
    dm->ChooseSeries(kRefunds);
    EXPECT_EQ(dm->Payment().TransactionType, 1);
    EXPECT_FALSE(dm->Payment().IsPrepayment);
    dm->ChooseSeries(kPrepayments);
    EXPECT_EQ(dm->Payment().TransactionType, 0);
    EXPECT_TRUE(dm->Payment().IsPrepayment);
    dm->Payment().CustID = kRetailCustomer;
    dm->Payment().POSPmntAmount = 12.345;
    dm->DoPost();
    const int id = dm->Payment().POSPmntID;
    ASSERT_GT(id, 0);

    const DbRow stored = row(QStringLiteral("SELECT * FROM POSPAYMENTS WHERE POSPmntID = ?"), {id});
    EXPECT_DOUBLE_EQ(stored.number("POSPmntAmount"), 12.35);
    EXPECT_TRUE(stored.isNull("Remarks")); // blank texts are NULL
    EXPECT_TRUE(stored.isNull("POSPmntNum"));
    EXPECT_EQ(stored.integer("PaymentType"), 0);

    std::unique_ptr<Database> other = testDb().openAnother();
    other->exec(QStringLiteral("UPDATE POSPAYMENTS SET Comments = 'από αλλού' WHERE POSPmntID = ?"), {id});
    dm->Payment().POSPmntAmount = 20;
    dm->DoPost();
    const DbRow after = row(QStringLiteral("SELECT * FROM POSPAYMENTS WHERE POSPmntID = ?"), {id});
    EXPECT_DOUBLE_EQ(after.number("POSPmntAmount"), 20);
    EXPECT_EQ(after.text("Comments"), QStringLiteral("από αλλού"));

    ASSERT_TRUE(dm->NewPOSPayment(id));
    EXPECT_EQ(dm->Payment().Comments, QStringLiteral("από αλλού"));
    EXPECT_FALSE(dm->NewPOSPayment(id + 100));

    // The receipt as it is sent and printed: no code until numbered.
    std::optional<TPOSPaymentView> view = dm->ReadPayment(id);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->RcptCode.isEmpty());
    EXPECT_EQ(view->MyData_invoiceTypeType, QStringLiteral("8.4"));
    EXPECT_EQ(view->POSSeriesName, QStringLiteral("Προκαταβολή μέσω POS"));
    EXPECT_TRUE(view->MyData_branchCode.has_value());
    EXPECT_EQ(NextPOSSeriesNum(db(), id), 1);
    db().exec(QStringLiteral("UPDATE POSPAYMENTS SET POSPmntNum = 1 WHERE POSPmntID = ?"), {id});
    EXPECT_EQ(dm->ReadPayment(id)->RcptCode, QStringLiteral("ΠΡΟ-1"));
    EXPECT_FALSE(dm->ReadPayment(id + 100));

    // The row was deleted by another workstation: the post says so.
    ASSERT_TRUE(dm->NewPOSPayment(id));
    other->exec(QStringLiteral("DELETE FROM POSPAYMENTS WHERE POSPmntID = ?"), {id});
    dm->Payment().POSPmntAmount = 30;
    EXPECT_THROW(dm->DoPost(), DbError);
}

// The ledger row of a receipt: a credit of the series' direction times the
// amount, on the receipt's date and number; written once however often it
// is asked for; none for a receipt without a number.
TEST_P(PosPaymentDM, LedgerRowIsWrittenOnce)
{
    const int collection = addPayment(kCollections, kRetailCustomer, 12.5, 3);
    const int refund = addPayment(kRefunds, kRetailCustomer, 12.5, 3);
    const int unnumbered = addPayment(kCollections, kRetailCustomer, 5);
    EXPECT_TRUE(dm->AddToPaymentsTable(collection));
    EXPECT_FALSE(dm->AddToPaymentsTable(collection));
    EXPECT_TRUE(dm->AddToPaymentsTable(refund));
    EXPECT_FALSE(dm->AddToPaymentsTable(unnumbered));
    EXPECT_FALSE(dm->AddToPaymentsTable(9999));
    EXPECT_EQ(takings(), QStringList({QStringLiteral("2/2024-05-10 10:20/3/12.50/Από Απόδειξη Είσπραξης POS ΑΕΙ 3/%1")
                                          .arg(collection),
                                      QStringLiteral("2/2024-05-10 10:20/3/-12.50/Από Απόδειξη Επιστροφής POS ΑΕΠ 3/%1")
                                          .arg(refund)}));
    EXPECT_EQ(row(QStringLiteral("SELECT * FROM TAKINGS WHERE POSPmntID = ?"), {collection}).integer("TkngsDebit"), 0);
    EXPECT_EQ(row(QStringLiteral("SELECT * FROM TAKINGS WHERE POSPmntID = ?"), {refund}).integer("TypeKind"), 0);
    // The customer's balance: the collection and the refund cancel out.
    EXPECT_DOUBLE_EQ(dm->GetBalance(kRetailCustomer, 0), 0);
    EXPECT_DOUBLE_EQ(dm->GetBalance(kWholesaleCustomer, 0), 0);

    // Another receipt with the same day, number, customer and amount (of the
    // prepayment series) is a ledger row of its own.
    const int prepayment = addPayment(kPrepayments, kRetailCustomer, 12.5, 3);
    EXPECT_TRUE(dm->AddToPaymentsTable(prepayment));
    EXPECT_EQ(count(QStringLiteral("TAKINGS")), 3);
    EXPECT_DOUBLE_EQ(dm->GetBalance(kRetailCustomer, 0), -12.5);
    EXPECT_DOUBLE_EQ(dm->GetBalance(kRetailCustomer, 1), 0);
}

// A customer whose only book is a card payment (posted, not yet paid: no
// ledger row) is not deleted: the list's delete says what holds it, and the
// customer and the payment stay.
TEST_P(PosPaymentDM, ACustomerWithACardPaymentIsNotDeleted)
{
    TCustNewDM customer(db(), TCustomerSettings{});
    customer.openCustomer(-1, QStringLiteral("800000021"));
    customer.record().CustName = QStringLiteral("ΠΕΛΑΤΗΣ ΜΕ ΚΑΡΤΑ");
    customer.record().CustAcnID = 1101;
    customer.fieldChanged();
    ASSERT_TRUE(customer.save());
    const int custId = customer.record().CustID;
    ASSERT_TRUE(dm->NewPOSPayment(-1));
    dm->ChooseSeries(kPrepayments);
    dm->Payment().CustID = custId;
    dm->Payment().POSPmntAmount = 30;
    dm->DoPost();
    ASSERT_EQ(count(QStringLiteral("TAKINGS")), 0);

    EXPECT_EQ(errorOf([&] { TCustomerService(db()).DeleteCustomerWithValidation(custId, QStringLiteral("ΠΕΛΑΤΗΣ ΜΕ ΚΑΡΤΑ")); }),
              TCustomerRepository::HeldByBooks.arg(QStringLiteral("ΠΕΛΑΤΗΣ ΜΕ ΚΑΡΤΑ"), TCustomerRepository::CardPayments));
    for (const char* table : {"CUSTOMERS", "POSPAYMENTS"})
        EXPECT_EQ(row(QStringLiteral("SELECT COUNT(*) AS N FROM %1 WHERE CustID = ?").arg(QLatin1String(table)), {custId})
                      .integer("N"),
                  1)
            << table;
}

// A delivery failure is marked once: the first code and its time stay.
TEST_P(PosPaymentDM, FailureMarkKeepsTheFirst)
{
    const int id = addPayment(kCollections, kRetailCustomer, 10, 1);
    EXPECT_TRUE(dm->AddFailureToDB(id, 1));
    const QDateTime first = row(QStringLiteral("SELECT TransmissionFailureDate FROM POSPAYMENTS WHERE POSPmntID = ?"),
                                {id})
                                .dateTime("TransmissionFailureDate");
    EXPECT_TRUE(first.isValid());
    EXPECT_FALSE(dm->AddFailureToDB(id, 2));
    const DbRow after = row(QStringLiteral("SELECT * FROM POSPAYMENTS WHERE POSPmntID = ?"), {id});
    EXPECT_EQ(after.integer("TransmissionFailure"), 1);
    EXPECT_EQ(after.dateTime("TransmissionFailureDate"), first);
}

// Correlations are added once each; the correlations, and the receipt, of a
// receipt that was never processed can be removed; one paid at the terminal,
// numbered or registered keeps them.
TEST_P(PosPaymentDM, CorrelationsAndUnprocessedReceipts)
{
    const int fresh = addPayment(kCollections, kRetailCustomer, 10);
    EXPECT_TRUE(dm->AddCorrelatedToDB(500, fresh));
    EXPECT_FALSE(dm->AddCorrelatedToDB(500, fresh));
    EXPECT_TRUE(dm->AddCorrelatedToDB(501, fresh));
    EXPECT_EQ(count(QStringLiteral("POSCorrelatedInvoices")), 2);

    const int numbered = addPayment(kCollections, kRetailCustomer, 10, 1);
    const int paid = addPayment(kCollections, kRetailCustomer, 10);
    markPaid(paid);
    for (int id : {numbered, paid})
        EXPECT_TRUE(dm->AddCorrelatedToDB(700, id));

    dm->DeleteNotPostedCorrelated(numbered);
    dm->DeleteNotPostedCorrelated(paid);
    EXPECT_FALSE(dm->NeedRefresh());
    EXPECT_EQ(count(QStringLiteral("POSCorrelatedInvoices")), 4);
    dm->DeleteNotPostedCorrelated(fresh);
    EXPECT_TRUE(dm->NeedRefresh());
    EXPECT_EQ(count(QStringLiteral("POSCorrelatedInvoices"), QStringLiteral("POSPmntID = %1").arg(fresh)), 0);

    dm->setNeedRefresh(false);
    dm->DeleteNotProcessed(paid);
    EXPECT_FALSE(dm->NeedRefresh());
    EXPECT_EQ(count(QStringLiteral("POSPAYMENTS")), 3);
    dm->AddCorrelatedToDB(800, fresh);
    dm->DeleteNotProcessed(fresh);
    EXPECT_TRUE(dm->NeedRefresh());
    EXPECT_EQ(count(QStringLiteral("POSPAYMENTS"), QStringLiteral("POSPmntID = %1").arg(fresh)), 0);
    EXPECT_EQ(count(QStringLiteral("POSCorrelatedInvoices"), QStringLiteral("POSPmntID = %1").arg(fresh)), 0);
}

// The provider's answers about the receipt document: what a reply must hold
// for anything to be stored, and which columns it fills. Each provider leaves
// the other's request id empty.
TEST_P(PosPaymentDM, SignedDataOfTheProviders)
{
    enum Writer { Orvelik, Parochos, OrvelikLate, ParochosLate };
    struct Case {
        const char* name;
        Writer writer;
        QString reply;
        // What the receipt holds after it: uid, MARK, QR address,
        // authentication code, provider 1's request id, provider 2's process
        // id; empty when nothing may be stored.
        QStringList stored;
    } cases[] = {
        {"provider 1 reply", Orvelik,
         R"({"userRequestID":"U-1","response":{"responses":[{"invoiceUid":"UID1","invoiceMark":400001,"invoiceUrl":"https://q/1","authenticationCode":"AC1"}]}})",
         {"UID1", "400001", "https://q/1", "AC1", "U-1", ""}},
        {"provider 1 reply with the mark as text", Orvelik,
         R"({"response":{"responses":[{"invoiceUid":"UID2","invoiceMark":"400002","invoiceUrl":"https://q/2","authenticationCode":"AC2"}]}})",
         {"UID2", "400002", "https://q/2", "AC2", "", ""}},
        {"provider 1 reply without responses", Orvelik, R"({"userRequestID":"U-3","response":{"responses":[]}})", {}},
        {"provider 1 reply that is not JSON", Orvelik, "<html>Bad gateway</html>", {}},
        {"provider 2 reply", Parochos,
         R"({"externalSystemId":"REQ-1","processId":"P-9","signing":{"uid":"UID3","mark":"400003","qrCode":"https://q/3","authenticationCode":"AC3","processId":"P-inner"}})",
         {"UID3", "400003", "https://q/3", "AC3", "", "P-9"}},
        {"provider 2 reply with the process id inside", Parochos,
         R"({"externalSystemId":"REQ-1","signing":{"uid":"UID4","mark":400004,"qrCode":"https://q/4","authenticationCode":"AC4","processId":"P-inner"}})",
         {"UID4", "400004", "https://q/4", "AC4", "", "P-inner"}},
        {"provider 2 reply about another payment", Parochos,
         R"({"externalSystemId":"REQ-2","signing":{"uid":"UID5","mark":1,"qrCode":"q","authenticationCode":"A"}})", {}},
        {"provider 1 late answer", OrvelikLate,
         R"({"response":{"records":[{"invoiceUid":"UID6","invoiceMark":400006,"invoiceUrl":"https://q/6","authenticationCode":"AC6"}]}})",
         {"UID6", "400006", "https://q/6", "AC6", "", ""}},
        {"provider 1 late answer with mark 0", OrvelikLate,
         R"({"response":{"records":[{"invoiceUid":"UID7","invoiceMark":0,"invoiceUrl":"https://q/7","authenticationCode":"AC7"}]}})",
         {}},
        {"provider 1 late answer without its address", OrvelikLate,
         R"({"response":{"records":[{"invoiceUid":"UID8","invoiceMark":8,"invoiceUrl":"","authenticationCode":"AC8"}]}})",
         {}},
        {"provider 2 status 1", ParochosLate,
         R"({"status":1,"externalSystemId":"REQ-1","processId":"P-10","signing":{"uid":"UID9","mark":400009,"qrCode":"https://q/9","authenticationCode":"AC9"}})",
         {"UID9", "400009", "https://q/9", "AC9", "", "P-10"}},
        {"provider 2 status 2", ParochosLate,
         R"({"status":2,"externalSystemId":"REQ-1","signing":{"uid":"UID10","mark":10,"qrCode":"q","authenticationCode":"A"}})",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(QStringLiteral("DELETE FROM POSPAYMENTS"));
        const int id = addPayment(kCollections, kRetailCustomer, 10, 1);
        markPaid(id);
        dm = std::make_unique<TNewPOSPaymentDM>(db(), TMyDataRec());
        bool stored = false;
        switch (c.writer) {
        case Orvelik:
            stored = dm->SaveOrvelikSignedData(c.reply, id);
            break;
        case Parochos:
            stored = dm->SaveParochosSignedData(c.reply, id);
            break;
        case OrvelikLate:
            stored = dm->UpdateOrvelikSavedDataAfterReceive(c.reply, id);
            break;
        case ParochosLate:
            stored = dm->UpdateParochosSavedDataAfterReceive(c.reply, id);
            break;
        }
        EXPECT_EQ(stored, !c.stored.isEmpty());
        const DbRow r = row(QStringLiteral("SELECT * FROM POSPAYMENTS WHERE POSPmntID = ?"), {id});
        const QStringList held = {r.text("MyData_invoiceUid"),
                                  r.isNull("MyData_invoiceMark") ? QString()
                                                                 : QString::number(r.longInteger("MyData_invoiceMark")),
                                  r.text("MyData_qrCodeUrl"),
                                  r.text("MyData_authenticationCode"),
                                  r.text("Paroxos_userRequestID"),
                                  r.text("EpsilonProcessId")};
        EXPECT_EQ(held, c.stored.isEmpty() ? QStringList(6, QString()) : c.stored);
    }
}

// A request id read from an earlier reply of provider 1 is kept for the
// reply that lacks one.
TEST_P(PosPaymentDM, ProviderOneRequestIdCarriesOver)
{
    const int id = addPayment(kCollections, kRetailCustomer, 10, 1);
    EXPECT_FALSE(dm->SaveOrvelikSignedData(R"({"userRequestID":"U-77","response":{}})", id));
    EXPECT_TRUE(dm->SaveOrvelikSignedData(
        R"({"response":{"responses":[{"invoiceUid":"U","invoiceMark":5,"invoiceUrl":"q","authenticationCode":"A"}]}})", id));
    EXPECT_EQ(row(QStringLiteral("SELECT Paroxos_userRequestID FROM POSPAYMENTS WHERE POSPmntID = ?"), {id})
                  .text("Paroxos_userRequestID"),
              QStringLiteral("U-77"));
}

// The terminal's exchanges through the module: a reply without a
// transaction id or tip leaves the id NULL and the tip 0.
TEST_P(PosPaymentDM, TerminalExchangeLog)
{
    TWritePOSRequestDataToDB request = dm->RequestLogger();
    TWritePOSResponseDataToDB response = dm->ResponseLogger();
    request(nullptr, QStringLiteral("https://pos/txninit"), QStringLiteral("{}"), QStringLiteral("S-1"),
            QStringLiteral("T-77"), QStringLiteral("TMP-1"), QStringLiteral("H-SIG"));
    const int first = dm->POSTransDBID();
    EXPECT_GT(first, 0);
    response(nullptr, QStringLiteral("{\"Result\": 2}"), QStringLiteral("S-1"), QString(), 0, 1);
    const DbRow r = row(QStringLiteral("SELECT * FROM PosTrans WHERE POSTransID = ?"), {first});
    EXPECT_TRUE(r.isNull("TransactionID"));
    EXPECT_DOUBLE_EQ(r.number("TipAmount"), 0);
    EXPECT_EQ(r.integer("ErrorID"), 1);
    EXPECT_TRUE(r.isNull("DocID"));
    EXPECT_EQ(r.text("Signature"), QStringLiteral("H-SIG"));
}

// A database failure in a writer rolls back what the writer did and is
// raised, never swallowed.
TEST_P(PosPaymentDM, DatabaseFailuresAreRaised)
{
    const int id = addPayment(kCollections, kRetailCustomer, 10, 1);
    markPaid(id);

    // The ledger: the row cannot be written (the table is now a view).
    db().execRaw(QStringLiteral("DROP VIEW V_CUST_TAKINGS"));
    db().execRaw(QStringLiteral("ALTER TABLE TAKINGS RENAME TO TAKINGS_KEPT"));
    db().execRaw(QStringLiteral("CREATE VIEW TAKINGS AS SELECT DISTINCT * FROM TAKINGS_KEPT"));
    EXPECT_THROW(dm->AddToPaymentsTable(id), DbError);
    EXPECT_EQ(count(QStringLiteral("TAKINGS_KEPT")), 0);

    // A receipt of a customer that is not there is refused whole.
    ASSERT_TRUE(dm->NewPOSPayment(-1));
    dm->ChooseSeries(kCollections);
    dm->Payment().CustID = 9999;
    dm->Payment().POSPmntAmount = 5;
    EXPECT_THROW(dm->DoPost(), DbError);
    EXPECT_EQ(count(QStringLiteral("POSPAYMENTS")), 1);

    // A correlation with a receipt that is not there.
    EXPECT_THROW(dm->AddCorrelatedToDB(5, id + 100), DbError);
    EXPECT_EQ(count(QStringLiteral("POSCorrelatedInvoices")), 0);

    // The receipts cannot be reached at all.
    db().execRaw(QStringLiteral("DROP VIEW V_CUST_POSPAYMENTS"));
    db().execRaw(QStringLiteral("ALTER TABLE POSPAYMENTS RENAME TO POSPAYMENTS_KEPT"));
    const QString reply =
        R"({"response":{"responses":[{"invoiceUid":"U","invoiceMark":5,"invoiceUrl":"q","authenticationCode":"A"}]}})";
    EXPECT_THROW(dm->AddFailureToDB(id, 1), DbError);
    EXPECT_THROW(dm->SaveOrvelikSignedData(reply, id), DbError);
    EXPECT_THROW(dm->DeleteNotProcessed(id), DbError);
    const DbRow kept = row(QStringLiteral("SELECT * FROM POSPAYMENTS_KEPT WHERE POSPmntID = ?"), {id});
    EXPECT_TRUE(kept.isNull("TransmissionFailure"));
    EXPECT_TRUE(kept.isNull("MyData_invoiceUid"));

    // The exchange logs never stop a payment.
    db().execRaw(QStringLiteral("DROP TABLE PosTrans"));
    EXPECT_NO_THROW(dm->WritePOSRequestToDB(nullptr, {}, {}, QStringLiteral("S"), {}, {}, {}));
}

QV_INSTANTIATE_ENGINES(PosPaymentDM);
