/*
 * Drives the exchange log, a few document-module queries and the transformation service against a
 * test database, then checks the stored rows or returned values. The log tests follow one path: a
 * request call inserts a row and keeps its id, later calls complete that row, and plain SQL reads
 * it back independently of the log class. The order matters, because a response has no row to
 * complete until its request is written. The transformation test also works on program-wide state,
 * which it frees before ending.
 */
#include "documents/TExchangeLog.h"
#include "documents/TTranformDocsService.h"
#include "shell/core/Errors.h"
#include "tests/documents/DocumentDbFixture.h"

using namespace qv;
using namespace qv::test;

// Adds to the shared database fixture a reader that bypasses the classes under test, so a wrong
// write cannot be hidden by an equally wrong read.
class ExchangeLogs : public DocumentDbTest {
protected:
    // Returns the columns of the first result row in SELECT order, or an empty list when nothing
    // matches. Callers that index several columns therefore assert the size first; otherwise a
    // missing row would be read out of range.
    QVariantList row(const QString& sql, const QVariantList& values)
    {
        QSqlQuery q = db().exec(sql, values);
        QVariantList out;
        if (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                out << q.value(i);
        return out;
    }
};

// A signing exchange with the provider: the request row, its reply with the
// milliseconds it took, and the payment's temporary id and signature.
TEST_P(ExchangeLogs, ProviderExchange)
{
    TExchangeLog log(db());
    log.WriteProviderRequestToDB(3, QStringLiteral("https://provider.example/sign"), QStringLiteral("REQ-1"),
                                 QStringLiteral("{\"amount\":12.40}"));
    EXPECT_EQ(log.ProvTransDBID(), 1);
    // Moves the fixture's clock between request and reply, so the elapsed time is exact: 1250 ms
    // here must appear as 1250 in Ticks, however fast the test runs.
    clock.advanceMs(1250);
    log.WriteProviderResponseToDB(3, QStringLiteral("REQ-1"), QString(), QStringLiteral("200"), QStringLiteral("{}"));
    // Completes the same row a second time. The temporary id is given and the signature is a null
    // string, so POSTempUid becomes TMP-9 while Signature is expected to stay NULL.
    log.UpdateProviderResponseToDB(3, QStringLiteral("REQ-1"), QStringLiteral("TMP-9"), QString());
    const QVariantList r = row(QStringLiteral("SELECT ProviderId, Url, UniqueRequestID, Request, UserRequestID, Response, "
                                              "ResponseStatus, Ticks, POSTempUid, Signature FROM ProviderTrans "
                                              "WHERE PrvTransID = 1"),
                               {});
    ASSERT_EQ(r.size(), 10);
    EXPECT_EQ(r[0].toInt(), 3);
    EXPECT_EQ(r[1].toString(), QStringLiteral("https://provider.example/sign"));
    EXPECT_EQ(r[3].toString(), QStringLiteral("{\"amount\":12.40}"));
    EXPECT_TRUE(r[4].isNull()); // not given
    EXPECT_EQ(r[5].toString(), QStringLiteral("{}"));
    EXPECT_EQ(r[6].toString(), QStringLiteral("200"));
    EXPECT_EQ(r[7].toLongLong(), 1250);
    EXPECT_EQ(r[8].toString(), QStringLiteral("TMP-9"));
    EXPECT_TRUE(r[9].isNull());
}

// Terminal exchanges: each request its own row, each reply completes its own;
// no transaction id stays NULL, a tip of 0 or less is 0. The id of a row comes
// from its insert, so a row another workstation logs in between is not ours.
TEST_P(ExchangeLogs, TerminalExchanges)
{
    TExchangeLog log(db());
    // A second connection plays the other workstation; its insert must not disturb the id that the
    // log holds for its own row.
    std::unique_ptr<Database> other = testDb().openAnother();

    log.WritePOSRequestToDB(nullptr, QStringLiteral("https://pos/1"), QStringLiteral("pay 10"), QStringLiteral("S1"),
                            QStringLiteral("T-77"), QStringLiteral("TMP-1"), QStringLiteral("SIG-1"));
    const int first = log.POSTransDBID();
    // Lands between our request and our reply and reuses TransID S1, so neither the newest row nor
    // the TransID alone identifies ours. It takes id first + 1, which is why the second request
    // below is expected at first + 2.
    other->exec(QStringLiteral("INSERT INTO PosTrans (URL, TransID, Request) VALUES ('https://pos/x', 'S1', 'theirs')"));
    // Exercises both normalisations at once: the null transaction id must be stored as NULL and
    // the tip of -1.5 as 0.
    log.WritePOSResponseToDB(nullptr, QStringLiteral("ok 10"), QStringLiteral("S1"), QString(), -1.5, 0);

    log.WritePOSRequestToDB(nullptr, QStringLiteral("https://pos/2"), QStringLiteral("pay 20"), QStringLiteral("S2"),
                            QStringLiteral("T-77"), QStringLiteral("TMP-2"), QStringLiteral("SIG-2"));
    const int second = log.POSTransDBID();
    EXPECT_EQ(second, first + 2);
    log.WritePOSResponseToDB(nullptr, QStringLiteral("ok 20"), QStringLiteral("S2"), QStringLiteral("TX-2"), 1.50, 7);

    struct Expected {
        int id;
        QString response;
        QVariant transaction;
        double tip;
        int error;
    } rows[] = {{first, "ok 10", QVariant(), 0.0, 0}, {second, "ok 20", QStringLiteral("TX-2"), 1.50, 7}};
    for (const Expected& e : rows) {
        const QVariantList r = row(QStringLiteral("SELECT Response, TransactionID, TipAmount, ErrorID, DocID FROM PosTrans "
                                                  "WHERE POSTransID = ?"),
                                   {e.id});
        ASSERT_EQ(r.size(), 5);
        EXPECT_EQ(r[0].toString(), e.response);
        // NULL is compared apart from the text, since a null QVariant also converts to an empty
        // string and the next check alone would accept '' in place of NULL.
        EXPECT_EQ(r[1].isNull(), e.transaction.isNull());
        EXPECT_EQ(r[1].toString(), e.transaction.toString());
        EXPECT_DOUBLE_EQ(r[2].toDouble(), e.tip);
        EXPECT_EQ(r[3].toInt(), e.error);
        EXPECT_TRUE(r[4].isNull());
    }
    // The other workstation's row must still have no response, which shows that "ok 10" went to
    // the row with our id.
    EXPECT_TRUE(row(QStringLiteral("SELECT Response FROM PosTrans WHERE Request = 'theirs'"), {})[0].isNull());
}

// A log row that cannot be written never stops the payment.
TEST_P(ExchangeLogs, AFailedWriteIsDropped)
{
    TExchangeLog log(db());
    // With both tables gone, each of the four writes below fails in the database, and the log has
    // to swallow the error instead of passing it to the payment code.
    db().execRaw(QStringLiteral("DROP TABLE ProviderTrans"));
    db().execRaw(QStringLiteral("DROP TABLE PosTrans"));
    EXPECT_NO_THROW(log.WriteProviderRequestToDB(1, QStringLiteral("u"), QStringLiteral("R"), QStringLiteral("x")));
    EXPECT_NO_THROW(log.WriteProviderResponseToDB(1, QStringLiteral("R"), {}, {}, QStringLiteral("x")));
    EXPECT_NO_THROW(log.WritePOSRequestToDB(nullptr, {}, {}, QStringLiteral("S"), {}, {}, {}));
    EXPECT_NO_THROW(log.WritePOSResponseToDB(nullptr, {}, QStringLiteral("S"), {}, 0, 0));
    // The connection is still usable afterwards.
    EXPECT_EQ(count(QStringLiteral("SERIES"), QStringLiteral("SeriesID = 7202")), 1);
}

// The small queries the editor asks before a payment.
TEST_P(ExchangeLogs, PaymentQueries)
{
    dm = module();
    EXPECT_EQ(dm->GetPOSPaymentId(), -1); // the seeded card method is of type 1
    // Inserts the type only if it is absent, so the test works whether or not the seed data
    // already holds it. The payment methods below refer to types 7 and 8.
    db().exec(QStringLiteral("INSERT INTO AADE_PaymentMethodTypes (MyData_paymentMethodType, MyData_paymentMethodName) "
                             "SELECT 7, 'POS' WHERE NOT EXISTS (SELECT 1 FROM AADE_PaymentMethodTypes WHERE MyData_paymentMethodType = 7)"));
    db().exec(QStringLiteral("INSERT INTO AADE_PaymentMethodTypes (MyData_paymentMethodType, MyData_paymentMethodName) "
                             "SELECT 8, 'IRIS' WHERE NOT EXISTS (SELECT 1 FROM AADE_PaymentMethodTypes WHERE MyData_paymentMethodType = 8)"));
    db().exec(QStringLiteral("INSERT INTO PAYMENT (PaymentID, Name, MyData_paymentMethodType, isAutoPayment) VALUES "
                             "(4000, 'Πιστωτική Κάρτα', 7, 1), (4001, 'Πληρωμές IRIS', 8, 1)"));
    // The lookup goes by payment type: type 7 leads to 4000 and type 8 to 4001. Before these rows
    // existed the POS query answered -1.
    EXPECT_EQ(dm->GetPOSPaymentId(), 4000);
    EXPECT_EQ(dm->GetIRISPaymentId(), 4001);

    db().exec(QStringLiteral("INSERT INTO BRANCH (BRANCHID, COMPANY, TITLE, MYDATA_BRANCHCODE, ADDRESS, ZIP, CITY) VALUES "
                             "(1, 1, 'Κεντρικό', 0, 'Α', '1', 'Β'), (2, 1, 'Αποθήκη', 4, 'Γ', '2', 'Δ')"));
    // The whole JSON text is compared, so the order of branches, the order of keys and the compact
    // spacing are all part of what is checked.
    EXPECT_EQ(dm->GetBranches().dump(),
              "{\"Branches\":[{\"ID\":1,\"Name\":\"Κεντρικό\",\"BranchCode\":0},"
              "{\"ID\":2,\"Name\":\"Αποθήκη\",\"BranchCode\":4}]}");

    startInvoice();
    addLine(QStringLiteral("000004"), 1);
    addLine(QStringLiteral("000001"), 1); // 0 % VAT: a line of some value still
    EXPECT_EQ(dm->doc().GetLinesWithZeroAmnt(), 0);
    // No invoice 4242 is created here; an unknown id is expected to give 0 rather than an error.
    EXPECT_EQ(dm->GetInvTypeOfCanceled(4242), 0);
}

// The transformation service is one object for the program until it is freed.
TEST_P(ExchangeLogs, TransformationChoices)
{
    TTranformDocsService& service = TTranformDocsService::GetInstance();
    service.AddIdToList(9);
    service.AddIdToList(3);
    service.SetNewDocSeries(kInvoice);
    service.SetNewDocKeepPrices(true);
    service.SetNewDocDate(QDate(2024, 5, 10));
    EXPECT_EQ(&TTranformDocsService::GetInstance(), &service);
    // Ids keep the order in which they were added, 9 before 3, and are not sorted.
    EXPECT_EQ(TTranformDocsService::GetInstance().InvList(), (QList<int>{9, 3}));
    service.ClearFields();
    EXPECT_TRUE(service.InvList().isEmpty());
    EXPECT_EQ(service.NewDocSeries(), 0);
    EXPECT_FALSE(service.NewDocKeepPrices());
    EXPECT_FALSE(service.NewDocDate().isValid());
    // Puts something in the list before freeing, so that the empty list afterwards proves a new
    // object was made. The reference taken above must not be used after FreeInstance.
    service.AddIdToList(1);
    TTranformDocsService::FreeInstance();
    EXPECT_TRUE(TTranformDocsService::GetInstance().InvList().isEmpty());
    // The check above created the instance again; freeing it keeps its state from reaching later
    // tests in the same process.
    TTranformDocsService::FreeInstance();

    // The series a series may be transformed into, and the refusal without any.
    db().exec(QStringLiteral("INSERT INTO SERIES_TRFTO (SeriesID, SeriesTrfTo, SeriesTrfToCode, SeriesTrfToName) VALUES "
                             "(7201, 7202, 'ΤΙΠ', 'Τιμολόγιο Πώλησης'), (7201, 7203, 'ΤΔΑ', 'Τιμολόγιο - Δ.Αποστολής')"));
    QStringList targets;
    for (const TTransformTarget& t : TransformTargets(db(), kDeliveryNote, QStringLiteral("ΔΑΠ")))
        targets << QStringLiteral("%1=%2").arg(t.SeriesTrfTo).arg(t.DropDownList);
    // Sorting makes the comparison independent of the order in which the targets are returned.
    targets.sort();
    EXPECT_EQ(targets, (QStringList{"7202=7202-ΤΙΠ-Τιμολόγιο Πώλησης", "7203=7203-ΤΔΑ-Τιμολόγιο - Δ.Αποστολής"}));
    try {
        // Both inserted rows start from series 7201, so 7202 has no target and the call must
        // throw. FAIL is reached only if it returns normally.
        TransformTargets(db(), kInvoice, QStringLiteral("ΤΙΠ"));
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Δεν έχετε ορίσει σειρά μετασχηματισμού\r\nγια τη σειρά 7202 - ΤΙΠ"));
    }
}

// TEST_P bodies run only for supplied parameter values, so the tests above depend on this line to
// be executed at all.
QV_INSTANTIATE_ENGINES(ExchangeLogs);
