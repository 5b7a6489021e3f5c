// The documents list without its window: the search as filters of the list,
// the state column and the counters, the commands with their refusals and
// texts, and the myDATA recalculation of chosen documents, on both engines.
#include "documents/list/DeliveryNotes.h"
#include "documents/list/DocumentsList.h"
#include "documents/list/InvoicesDM.h"
#include "documents/list/ListTransmission.h"
#include "masterdata/Series.h"
#include "mydata/MyDataRecalc.h"
#include "mydata/MyDataState.h"
#include "shell/app/DocumentKinds.h"
#include "shell/core/StandardQuestions.h"
#include "shell/security/AdminCode.h"
#include "tests/documents/FlowFixture.h"
#include "tests/support/ErrorOf.h"

#include <algorithm>

namespace qv::test {
namespace {

class DocumentsList : public FlowDbTest {
protected:
    // The codes the list shows under a filter, in its order.
    QStringList listed(const SqlFilter& filter)
    {
        MasterList list(db(), DocumentsListSpec());
        list.setFilter(filter);
        list.open();
        QStringList codes;
        for (int i = 0; i < list.rowCount(); ++i)
            codes << list.value(i, QStringLiteral("InvCode")).toString();
        return codes;
    }
    QStringList searched(const TDocumentSearch& search, const QDateTime& diakStart = {})
    {
        return listed(DocumentSearchFilter(db(), search, diakStart));
    }
    void dated(int invId, const QDateTime& at)
    {
        db().exec(QStringLiteral("UPDATE INVOICES SET InvDate = ? WHERE InvID = ?"), {at, invId});
    }
    QVariant state(int invId)
    {
        MasterList list(db(), DocumentsListSpec());
        SqlFilter only;
        only.add(QStringLiteral("i.InvID = ?"), {invId});
        list.setFilter(only);
        list.open();
        return list.value(0, DocumentsListField::State);
    }
    TListedDocument document(int invId) { return *ReadListedDocument(db(), invId); }
    int seriesNum(int seriesId)
    {
        return value(QStringLiteral("SELECT SeriesNum FROM SERIES WHERE SeriesID = ?"), {seriesId}).toInt();
    }
    // A saved, never issued invoice.
    int savedInvoice(int custId)
    {
        startInvoice(custId);
        addLine(QStringLiteral("000004"), 1);
        save();
        return dm->doc().header().InvID;
    }
    // A cancellation of the document, issued or only saved.
    int cancellationOf(int invId, bool issue)
    {
        dm = module();
        dm->pCancelInvo(invId, tInvCmd::cmcancelInvo);
        save();
        if (issue) {
            EXPECT_TRUE(dm->printInvoice());
        }
        return dm->doc().header().InvID;
    }
};

// Each criterion of the search dialog narrows the list to its rows.
TEST_P(DocumentsList, SearchIsATableOfFilters)
{
    const int second = addCustomer(QStringLiteral("Ξυλουργεία Πάτρας Ο.Ε."), QStringLiteral("094000046"));
    const int a = issuedInvoice(customer);                                  // ΤΙΠ-1
    const int b = issuedInvoice(second);                                    // ΤΙΠ-2
    const int c = issued(kRetail, kRetailCustomer, {{QStringLiteral("000004"), 1}}); // ΑΛΠ-1
    dated(a, QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
    dated(b, QDateTime(QDate(2024, 3, 31), QTime(23, 0)));
    dated(c, QDateTime(QDate(2024, 4, 1), QTime(0, 0)));
    db().exec(QStringLiteral("UPDATE INVOICES SET TruckNo = 'ΙΚΑ-1234' WHERE InvID = ?"), {b});
    const int unissued = savedInvoice(customer);                            // ΤΙΠ-0
    InsertInvToMyData(db(), a, false);                                      // state 1
    transmit(c);
    InsertInvToMyData(db(), c, false);
    db().exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHMark = '400001' WHERE MyData_DHInvID = ?"), {c}); // 0
    (void)unissued;

    struct Case {
        const char* name;
        TDocumentSearch search;
        QStringList codes;
    };
    auto s = [](auto fill) {
        TDocumentSearch x;
        fill(x);
        return x;
    };
    // The document only saved says so beside its code.
    const QStringList all{QStringLiteral("ΤΙΠ-0") + NotIssuedMark, QStringLiteral("ΑΛΠ-1"), QStringLiteral("ΤΙΠ-2"),
                          QStringLiteral("ΤΙΠ-1")};
    const QList<Case> cases = {
        {"nothing: every document, newest first", {}, all},
        {"two series", s([](TDocumentSearch& x) { x.seriesIds = {kInvoice, kRetail}; }), all},
        {"one series", s([](TDocumentSearch& x) { x.seriesIds = {kRetail}; }), {QStringLiteral("ΑΛΠ-1")}},
        {"the number", s([](TDocumentSearch& x) { x.invNum = 2; }), {QStringLiteral("ΤΙΠ-2")}},
        {"a part of the name, Greek case ignored",
         s([](TDocumentSearch& x) { x.custName = QStringLiteral("ξυλουργεία"); }), {QStringLiteral("ΤΙΠ-2")}},
        {"a quote in the name is only a quote", s([](TDocumentSearch& x) { x.custName = QStringLiteral("'"); }), {}},
        {"a part of the VAT number", s([](TDocumentSearch& x) { x.vatNum = QStringLiteral("0900000"); }),
         {QStringLiteral("ΤΙΠ-0") + NotIssuedMark, QStringLiteral("ΤΙΠ-1")}},
        {"the plate", s([](TDocumentSearch& x) { x.truckNo = QStringLiteral("ικα"); }), {QStringLiteral("ΤΙΠ-2")}},
        {"both dates: whole days, the last one included",
         s([](TDocumentSearch& x) { x.dateFrom = QDate(2024, 3, 1); x.dateTo = QDate(2024, 3, 31); }),
         {QStringLiteral("ΤΙΠ-2"), QStringLiteral("ΤΙΠ-1")}},
        {"a single date filters nothing", s([](TDocumentSearch& x) { x.dateFrom = QDate(2024, 3, 1); }), all},
        {"a state", s([](TDocumentSearch& x) { x.state = 1; }), {QStringLiteral("ΤΙΠ-1")}},
        {"sent in full", s([](TDocumentSearch& x) { x.state = 0; }), {QStringLiteral("ΑΛΠ-1")}},
        {"without state: issued only", s([](TDocumentSearch& x) { x.state = NoMyDataState; }), {QStringLiteral("ΤΙΠ-2")}},
        {"criteria together", s([](TDocumentSearch& x) { x.seriesIds = {kInvoice}; x.vatNum = QStringLiteral("094"); }),
         {QStringLiteral("ΤΙΠ-2")}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(searched(k.search), k.codes) << k.name;
    EXPECT_TRUE(TDocumentSearch().isEmpty());
    EXPECT_EQ(errorOf([] { SearchedNumber(QStringLiteral("12α")); }), NotANumber.arg(QStringLiteral("12α")));
    EXPECT_EQ(SearchedNumber(QStringLiteral(" 7 ")), 7);
}

// With a state chosen, goods-movement documents dated before the
// goods-movement start are left out.
TEST_P(DocumentsList, StateSearchLeavesOutNotesBeforeTheGoodsMovementStart)
{
    setSeries(kDeliveryNote, QStringLiteral("isDeliveryNote = 1, MyData_sendDoc = 1"));
    const int note = issued(kDeliveryNote, customer, {{QStringLiteral("000004"), 1}});
    dated(note, QDateTime(QDate(2024, 4, 1), QTime(10, 0)));
    TDocumentSearch search;
    search.state = NoMyDataState;
    EXPECT_EQ(searched(search), QStringList{QStringLiteral("ΔΑΠ-1")});
    EXPECT_EQ(searched(search, QDateTime(QDate(2024, 4, 2), QTime())), QStringList());
    EXPECT_EQ(searched(search, QDateTime(QDate(2024, 4, 1), QTime())), QStringList{QStringLiteral("ΔΑΠ-1")});
}

// The date window: 20 days back from today's start, up to 10 days ahead.
TEST_P(DocumentsList, DateWindowAroundToday)
{
    const int first = issuedInvoice(customer);
    const int inside = issuedInvoice(customer);
    const int after = issuedInvoice(customer);
    const int before = issuedInvoice(customer);
    dated(first, QDateTime(QDate(2024, 4, 20), QTime(0, 0)));
    dated(inside, QDateTime(QDate(2024, 5, 20), QTime(23, 59)));
    dated(after, QDateTime(QDate(2024, 5, 21), QTime(0, 0)));
    dated(before, QDateTime(QDate(2024, 4, 19), QTime(23, 59)));
    EXPECT_EQ(listed(DocumentsDateWindow(QDate(2024, 5, 10))), (QStringList{QStringLiteral("ΤΙΠ-2"), QStringLiteral("ΤΙΠ-1")}));
}

// The state column: a cancelled document never staged is 99, its
// cancellation 98, a staged document by its header, an untransmitted series empty.
TEST_P(DocumentsList, StateColumnAndItsTexts)
{
    const int cancelled = issuedInvoice(customer);
    const int cancellation = cancellationOf(cancelled, true);
    const int staged = issuedInvoice(customer);
    InsertInvToMyData(db(), staged, false);
    const int offer = issued(7002, customer, {{QStringLiteral("000004"), 1}});
    EXPECT_EQ(state(cancelled).toInt(), 99);
    EXPECT_EQ(state(cancellation).toInt(), 98);
    EXPECT_EQ(state(staged).toInt(), 1);
    EXPECT_TRUE(state(offer).isNull());
    db().exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHMark = '4001', MyData_DHIsCancel = 1 "
                             "WHERE MyData_DHInvID = ?"),
              {staged});
    EXPECT_EQ(state(staged).toInt(), 3);
    db().exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHCanceledMark = '4002' WHERE MyData_DHInvID = ?"),
              {staged});
    EXPECT_EQ(state(staged).toInt(), 4);
    EXPECT_EQ(MyDataListStateText(1), QStringLiteral("1.Διαβίβαση σύνοψης"));
    EXPECT_EQ(MyDataListStateText(3), QStringLiteral("3.Διαβίβαση Ακύρωσης"));
    EXPECT_EQ(MyDataListStateText(98), QStringLiteral("98.Ακυρωτικό"));
    EXPECT_EQ(MyDataListStateText(99), QStringLiteral("99.Καμία (Ακυρωμένο)"));
    EXPECT_EQ(MyDataListStateText(QVariant()), QString());
}

// The year's counters and the sums of the list.
TEST_P(DocumentsList, CountersAndSums)
{
    const int sent = issuedInvoice(customer);
    issuedInvoice(customer); // no staging: issued, not sent
    const int staged = issuedInvoice(customer);
    InsertInvToMyData(db(), staged, false);
    transmit(sent);
    InsertInvToMyData(db(), sent, false);
    db().exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHMark = '4001' WHERE MyData_DHInvID = ?"), {sent});
    savedInvoice(customer);
    const int lastYear = issuedInvoice(customer);
    dated(lastYear, QDateTime(QDate(2023, 12, 31), QTime(12, 0)));
    issued(7002, customer, {{QStringLiteral("000004"), 1}}); // an offer is not due for myDATA
    db().exec(QStringLiteral("UPDATE INVOICES SET IsPrinted = 1 WHERE InvNum > 0")); // the issued ones came out
    TDocumentCounters counts = ReadDocumentCounters(db(), 2024, {});
    EXPECT_EQ(counts.notSent, 2);
    EXPECT_EQ(counts.notPrinted, 1);
    // An issued document whose copy never came out counts as not printed,
    // accepted by myDATA or not.
    db().exec(QStringLiteral("UPDATE INVOICES SET IsPrinted = 0 WHERE InvID IN (?, ?)"), {sent, staged});
    counts = ReadDocumentCounters(db(), 2024, {});
    EXPECT_EQ(counts.notSent, 2);
    EXPECT_EQ(counts.notPrinted, 3);
    EXPECT_EQ(DocumentCounterText(2, NotSentCaption, 2024),
              QStringLiteral("2 παραστατικά που δεν στάλθηκαν στο MyData το 2024"));

    const int credit = issued(kCreditNote, customer, {{QStringLiteral("000004"), 1}});
    MasterList list(db(), DocumentsListSpec());
    SqlFilter filter;
    filter.add(QStringLiteral("i.InvID IN (?, ?)"), {sent, credit});
    list.setFilter(filter);
    list.open();
    // 124.00 less the credit note's 12.40 (it counts negative).
    EXPECT_DOUBLE_EQ(list.total(DocumentsListField::TotAmount), 111.60);
    EXPECT_DOUBLE_EQ(list.total(DocumentsListField::NetAmount), 90.0);
    EXPECT_TRUE(list.sortBy(QStringLiteral("CustName")));
    EXPECT_DOUBLE_EQ(list.total(DocumentsListField::TotAmount), 111.60);
}

// The delete gives the last number of the year back and takes the
// document's rows with it; everything else is refused with its text.
TEST_P(DocumentsList, DeleteRefusalsAndTheLastNumber)
{
    TInvoicesDM actions(db(), *main);
    const QDate today(2024, 5, 10);
    const int first = issuedInvoice(customer);
    const int last = issuedInvoice(customer);
    EXPECT_EQ(seriesNum(kInvoice), 2);

    EXPECT_EQ(errorOf([&] { actions.DeleteInvoice(document(first), today); }),
              TInvoicesDM::DeleteNotLast.arg(1));
    EXPECT_EQ(count(QStringLiteral("INVOICES"), QStringLiteral("InvID = ?"), {first}), 1);

    prompt.clear();
    prompt.answer(PromptButton::No);
    EXPECT_FALSE(actions.DeleteInvoice(document(last), today));
    EXPECT_EQ(prompt.texts(), QStringList{StandardQuestions::ConfirmDelete});

    EXPECT_TRUE(actions.DeleteInvoice(document(last), today));
    EXPECT_EQ(seriesNum(kInvoice), 1);
    EXPECT_EQ(count(QStringLiteral("INVOICES"), QStringLiteral("InvID = ?"), {last}), 0);
    EXPECT_EQ(count(QStringLiteral("INVLINES"), QStringLiteral("InvID = ?"), {last}), 0);
    EXPECT_EQ(takings(customer).size(), 1);
    const int again = issuedInvoice(customer);
    EXPECT_EQ(value(QStringLiteral("SELECT InvNum FROM INVOICES WHERE InvID = ?"), {again}).toInt(), 2);

    // A number issued last year is not the year's last.
    dated(again, QDateTime(QDate(2023, 12, 30), QTime(10, 0)));
    EXPECT_EQ(errorOf([&] { actions.DeleteInvoice(document(again), today); }), TInvoicesDM::DeleteNotLast.arg(2));

    // A MARK, a cancellation and a fiscal signature each keep the document.
    const int marked = issuedInvoice(customer);
    InsertInvToMyData(db(), marked, false);
    db().exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHMark = '4001' WHERE MyData_DHInvID = ?"), {marked});
    prompt.clear();
    EXPECT_FALSE(actions.DeleteInvoice(document(marked), today));
    EXPECT_EQ(prompt.texts(), (QStringList{StandardQuestions::ConfirmDelete, TInvoicesDM::DeleteInMyData}));
    const int cancelled = issuedInvoice(customer);
    cancellationOf(cancelled, true);
    EXPECT_EQ(errorOf([&] { actions.DeleteInvoice(document(cancelled), today); }),
              TInvoicesDM::DeleteCancelled.arg(document(cancelled).InvNum));
    setSeries(kInvoice, QStringLiteral("InvSigned = 1"));
    EXPECT_EQ(errorOf([&] { actions.DeleteInvoice(document(cancelled), today); }),
              TInvoicesDM::DeleteCancelled.arg(document(cancelled).InvNum));

    // An offer goes without touching its counter.
    const int offer = issued(7002, customer, {{QStringLiteral("000004"), 1}});
    issued(7002, customer, {{QStringLiteral("000004"), 1}});
    EXPECT_TRUE(actions.DeleteInvoice(document(offer), today));
    EXPECT_EQ(seriesNum(7002), 2);
}

// Deleting a cancellation gives the cancelled document back: issued (the
// last number, the staging's cancel mark) or never issued, in one transaction.
TEST_P(DocumentsList, DeletingACancellationRestoresItsSource)
{
    TInvoicesDM actions(db(), *main);
    const QDate today(2024, 5, 10);
    const int source = issuedInvoice(customer);
    InsertInvToMyData(db(), source, false);
    const int cancellation = cancellationOf(source, true);
    db().exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHIsCancel = 1 WHERE MyData_DHInvID = ?"), {source});
    EXPECT_TRUE(document(source).IsCancel);
    EXPECT_TRUE(actions.DeleteInvoice(document(cancellation), today));
    EXPECT_FALSE(document(source).IsCancel);
    EXPECT_EQ(value(QStringLiteral("SELECT MyData_DHIsCancel FROM MyData_DocHeader WHERE MyData_DHInvID = ?"), {source})
                  .toInt(),
              0);
    EXPECT_EQ(seriesNum(kInvoiceCancellation), 0);

    const int unissued = cancellationOf(source, false);
    db().exec(QStringLiteral("UPDATE INVOICES SET IsCancel = 1 WHERE InvID = ?"), {source});
    EXPECT_TRUE(actions.DeleteInvoice(document(unissued), today));
    EXPECT_FALSE(document(source).IsCancel);
    EXPECT_EQ(count(QStringLiteral("INVOICES"), QStringLiteral("InvID = ?"), {unissued}), 0);
}

// The cancel, transform and accommodation-fee checks in the order the user meets them.
TEST_P(DocumentsList, CommandChecksAndTheirTexts)
{
    TInvoicesDM actions(db(), *main);
    const QDate today(2024, 5, 10);
    const int invoice = issuedInvoice(customer);
    EXPECT_TRUE(actions.CheckCancel(document(invoice), today));
    EXPECT_TRUE(actions.CheckTransform(document(invoice)));

    db().exec(QStringLiteral("UPDATE INVOICES SET MyData_IsErp = 0, MyData_invoiceUid = 'U', MyData_invoiceMark = '4', "
                             "MyData_authenticationCode = 'A' WHERE InvID = ?"),
              {invoice});
    useProvider(1, 1);
    EXPECT_EQ(errorOf([&] { actions.CheckCancel(document(invoice), today); }), TInvoicesDM::CancelThroughProvider);
    db().exec(QStringLiteral("UPDATE COMPANY SET MyData_paroxosSubmit = 0"));
    main->ForgetMyDataRec();

    const int note = issued(kDeliveryNote, customer, {{QStringLiteral("000004"), 1}});
    db().exec(QStringLiteral("UPDATE INVOICES SET MyData_invoiceTypeID = 28, FullyTransfer = 1 WHERE InvID = ?"), {note});
    EXPECT_EQ(errorOf([&] { actions.CheckCancel(document(note), today); }), TInvoicesDM::CancelTransformed);
    prompt.clear();
    EXPECT_FALSE(actions.CheckTransform(document(note)));
    EXPECT_EQ(prompt.texts(), QStringList{TInvoicesDM::AlreadyTransformed});
    db().exec(QStringLiteral("UPDATE INVOICES SET FullyTransfer = 0 WHERE InvID = ?"), {note});
    EXPECT_EQ(errorOf([&] { actions.CheckTransform(document(note)); }), TInvoicesDM::DeliveryNotesTransform);

    const int manual = issued(kCreditNote, customer, {{QStringLiteral("000004"), 1}});
    setSeries(kCreditNote, QStringLiteral("IsManual = 1"));
    prompt.clear();
    EXPECT_FALSE(actions.CheckCancel(document(manual), today));
    EXPECT_EQ(prompt.texts(), QStringList{TInvoicesDM::CancelManual});

    const int receipt = issued(kRetail, kRetailCustomer, {{QStringLiteral("000004"), 1}});
    db().exec(QStringLiteral("UPDATE INVOICES SET Cashier_ZetaNum = 3, Cashier_ReceiptNum = 17 WHERE InvID = ?"), {receipt});
    EXPECT_TRUE(actions.CheckCancel(document(receipt), today));
    EXPECT_EQ(errorOf([&] { actions.CheckCancel(document(receipt), today.addDays(1)); }),
              TInvoicesDM::CancelReceiptSameDay);

    EXPECT_EQ(errorOf([&] { actions.CheckAcmdnTax(document(savedInvoice(customer))); }), TInvoicesDM::AcmdnNotPrinted);
    const int fee = issued(kRetail, kRetailCustomer, {{QStringLiteral("000004"), 2}});
    db().exec(QStringLiteral("UPDATE INVOICES SET AcmdnTaxPrevInvID = ? WHERE InvID = ?"), {receipt, fee});
    EXPECT_EQ(errorOf([&] { actions.CheckAcmdnTax(document(receipt)); }),
              TInvoicesDM::AcmdnExists + document(fee).InvCode);

    // "Μετασχηματίστηκε σε": the document made from it, else its cancellation,
    // else nothing; a document of another customer that names it on its lines
    // was not made from it.
    EXPECT_EQ(actions.TransformedTo(document(manual)), 0);
    db().exec(QStringLiteral("UPDATE INVLINES SET InvIDS = ? WHERE InvID = ?"), {note, fee});
    EXPECT_EQ(actions.TransformedTo(document(note)), 0);
    dm = module();
    dm->pTransformToInvo(note, kInvoice, tInvCmd::cmtransToInvo);
    save();
    const int made = dm->doc().header().InvID;
    EXPECT_EQ(actions.TransformedTo(document(note)), made);
    EXPECT_EQ(actions.CameFrom(document(made)), QList<int>{note});
    EXPECT_EQ(actions.TransformedTo(document(invoice)), 0);
    const int cancellation = cancellationOf(invoice, false);
    EXPECT_EQ(actions.TransformedTo(document(invoice)), cancellation);
    EXPECT_EQ(actions.CameFrom(document(cancellation)), QList<int>{invoice});
}

// The missing ledger rows: written once, then found there.
TEST_P(DocumentsList, MissingLedgerRows)
{
    TInvoicesDM actions(db(), *main);
    const int invoice = issuedInvoice(customer);
    EXPECT_EQ(actions.AddMissingInvPayment(document(invoice)), TInvoicesDM::PaymentCheckLog);
    EXPECT_EQ(takings(customer).size(), 1);
    db().exec(QStringLiteral("DELETE FROM TAKINGS WHERE CustID = ?"), {customer});
    EXPECT_EQ(actions.AddMissingInvPayment(document(invoice)), TInvoicesDM::PaymentAdded);
    EXPECT_EQ(takings(customer), QStringList{QStringLiteral("124.00/0.00/Τιμολόγιο Πώλησης ΤΙΠ 1")});
}

// The transmission-failure mark: behind the code, on both rows or on neither.
TEST_P(DocumentsList, TransmissionFailureMarkBothRowsOrNone)
{
    AdminCode(db()).change(QString(), QStringLiteral("1234")); // the first code
    EXPECT_EQ(errorOf([&] { TransmissionFailureMark::CheckAdminCode(db(), QString()); }), TransmissionFailureMark::EmptyCode);
    EXPECT_EQ(errorOf([&] { TransmissionFailureMark::CheckAdminCode(db(), QStringLiteral("9")); }),
              TransmissionFailureMark::WrongCode);
    EXPECT_NO_THROW(TransmissionFailureMark::CheckAdminCode(db(), QStringLiteral("1234")));

    const int unstaged = issuedInvoice(customer);
    EXPECT_FALSE(TransmissionFailureMark::Mark(db(), unstaged));
    EXPECT_TRUE(value(QStringLiteral("SELECT MyData_TransmissionFailure FROM INVOICES WHERE InvID = ?"), {unstaged})
                    .isNull()); // no half mark

    const int staged = issuedInvoice(customer);
    InsertInvToMyData(db(), staged, false);
    EXPECT_TRUE(TransmissionFailureMark::Mark(db(), staged));
    EXPECT_EQ(stored(staged, "MyData_TransmissionFailure"), QStringLiteral("1"));
    EXPECT_FALSE(TransmissionFailureMark::Mark(db(), staged)); // marked already

    const int sent = issuedInvoice(customer);
    InsertInvToMyData(db(), sent, false);
    transmit(sent);
    EXPECT_FALSE(TransmissionFailureMark::Mark(db(), sent));
    EXPECT_TRUE(value(QStringLiteral("SELECT MyData_DHtransmissionFailure FROM MyData_DocHeader WHERE MyData_DHInvID = ?"),
                      {sent})
                    .isNull());
}

// The list's recalculation: its refusals in order, then the staging rebuilt
// and the document sent to the fake myDATA.
TEST_P(DocumentsList, RecalculationRefusesThenRebuildsAndSends)
{
    TListTransmission transmission(db(), *main, nullptr);
    const int invoice = issuedInvoice(customer);
    prompt.clear();
    prompt.answer(PromptButton::Cancel);
    EXPECT_FALSE(transmission.RecalcMyData(document(invoice)));
    EXPECT_EQ(prompt.texts(), QStringList{TListTransmission::RecalcQuestion});
    EXPECT_EQ(count(QStringLiteral("MyData_DocHeader"), QStringLiteral("MyData_DHInvID = ?"), {invoice}), 0);

    EXPECT_EQ(errorOf([&] { transmission.RecalcMyData(std::nullopt); }), TListTransmission::NoDocument);
    EXPECT_EQ(errorOf([&] { transmission.RecalcMyData(document(savedInvoice(customer))); }),
              TListTransmission::NotPrinted);

    EXPECT_TRUE(transmission.RecalcMyData(document(invoice)));
    ASSERT_EQ(mydata->received().size(), 1);
    EXPECT_FALSE(stored(invoice, "MyData_invoiceMark").isEmpty());

    // Sent through a provider, a provider that lost myDATA, a zero value.
    db().exec(QStringLiteral("UPDATE INVOICES SET MyData_IsErp = 0, MyData_authenticationCode = 'A' WHERE InvID = ?"),
              {invoice});
    EXPECT_EQ(errorOf([&] { transmission.RecalcMyData(document(invoice)); }), TListTransmission::ThroughProvider);
    const int lost = issuedInvoice(customer);
    db().exec(QStringLiteral("UPDATE INVOICES SET MyData_TransmissionFailure = 2, Paroxos_userRequestID = 'R' "
                             "WHERE InvID = ?"),
              {lost});
    EXPECT_EQ(errorOf([&] { transmission.RecalcMyData(document(lost)); }), TListTransmission::ProviderLostMyData);
    db().exec(QStringLiteral("UPDATE INVOICES SET DocTotAmount = 0 WHERE InvID = ?"), {lost});
    db().exec(QStringLiteral("UPDATE INVOICES SET MyData_TransmissionFailure = NULL WHERE InvID = ?"), {lost});
    EXPECT_EQ(errorOf([&] { transmission.RecalcMyData(document(lost)); }), TListTransmission::ZeroValue);

    // A goods-movement note without a goods-movement start.
    setSeries(kDeliveryNote, QStringLiteral("isDeliveryNote = 1, MyData_sendDoc = 1, MyData_invoiceTypeID = 28"));
    const int note = issued(kDeliveryNote, customer, {{QStringLiteral("000004"), 1}});
    EXPECT_EQ(errorOf([&] { transmission.RecalcMyData(document(note)); }), TListTransmission::NoDeliveryStart);
}

// The provider's commands refuse what they cannot do, with their texts.
TEST_P(DocumentsList, ProviderCommandRefusals)
{
    TListTransmission transmission(db(), *main, nullptr);
    const int invoice = issuedInvoice(customer);
    EXPECT_EQ(errorOf([&] { transmission.FetchFromProvider(document(savedInvoice(customer))); }),
              TListTransmission::FetchNotPrinted);
    EXPECT_EQ(errorOf([&] { transmission.FetchFromProvider(document(invoice)); }), TListTransmission::NoProvider);
    prompt.clear();
    transmission.ResendRejected(document(invoice));
    EXPECT_EQ(prompt.texts(), QStringList{TListTransmission::WrongProvider});

    useProvider(1, 2); // retail only
    main->ForgetMyDataRec();
    EXPECT_EQ(errorOf([&] { transmission.FetchFromProvider(document(invoice)); }), TListTransmission::NotProviders);
    const int receipt = issued(kRetail, kRetailCustomer, {{QStringLiteral("000004"), 1}});
    transmit(receipt);
    prompt.clear();
    EXPECT_FALSE(transmission.FetchFromProvider(document(receipt)));
    EXPECT_EQ(prompt.texts(), QStringList{TListTransmission::AlreadyFetched});
}

// The recalculation window's rebuild: the chosen documents get their staging
// again, a series that is not transmitted loses it, and a document without
// number stops the run after the ones before it.
TEST_P(DocumentsList, RecalculationRebuildsTheStagingOfChosenDocuments)
{
    const int a = issuedInvoice(customer);
    const int b = issuedInvoice(customer);
    const int offer = issued(7002, customer, {{QStringLiteral("000004"), 1}});
    InsertInvToMyData(db(), offer, false);
    const int unissued = savedInvoice(customer);

    TMyDataRecalcSearch search;
    search.from = QDate(2024, 5, 10);
    SqlFilter filter = MyDataRecalcFilter(search, main->GetMyDataRec());
    MasterList list(db(), MyDataRecalcListSpec());
    list.setFilter(filter);
    list.open();
    EXPECT_EQ(list.rowCount(), 2); // the two invoices: the offer does not send, the last is not issued

    const TMyDataRecalcSummary done = RecalcMyDataInvoices(db(), *main, {a, b, offer});
    EXPECT_EQ(done.restaged, 2);
    EXPECT_EQ(done.unstaged, 1);
    EXPECT_EQ(count(QStringLiteral("MyData_DocHeader"), QStringLiteral("MyData_DHInvID IN (?, ?)"), {a, b}), 2);
    EXPECT_EQ(count(QStringLiteral("MyData_DocHeader"), QStringLiteral("MyData_DHInvID = ?"), {offer}), 0);
    EXPECT_EQ(done.text(), QStringLiteral("Επανυπολογίστηκαν: 2, χωρίς εγγραφές myDATA: 1, παραλείφθηκαν: 0"));

    db().exec(QStringLiteral("DELETE FROM MyData_DocHeader"));
    EXPECT_EQ(errorOf([&] { RecalcMyDataInvoices(db(), *main, {a, unissued, b}); }), MyDataStaging::NotPrinted);
    EXPECT_EQ(count(QStringLiteral("MyData_DocHeader"), QStringLiteral("MyData_DHInvID = ?"), {a}), 1);
    EXPECT_EQ(count(QStringLiteral("MyData_DocHeader"), QStringLiteral("MyData_DHInvID = ?"), {b}), 0);

    search.state = 1;
    list.setFilter(MyDataRecalcFilter(search, main->GetMyDataRec()));
    list.open();
    EXPECT_EQ(list.rowCount(), 1);
}

// Under a provider the recalculation lists what goes to myDATA directly, the
// same kinds as the submission's share: with wholesale through the provider
// the retail kinds (120, 150, 210), with retail through it the others. A
// retail delivery note (210) is retail in both.
TEST_P(DocumentsList, RecalculationUnderAProviderListsTheKindsThatGoToMyDataDirectly)
{
    setSeries(kRetail, QStringLiteral("MyData_sendDoc = 1"));
    setSeries(kDeliveryNote, QStringLiteral("SrSaleMv = 210, MyData_sendDoc = 1"));
    const int invoice = issuedInvoice(customer);                                          // 130
    const int receipt = issued(kRetail, kRetailCustomer, {{QStringLiteral("000004"), 1}}); // 120
    const int note = issued(kDeliveryNote, customer, {{QStringLiteral("000004"), 1}});     // 210
    struct Case {
        int submitType;
        QList<int> listed;
    };
    const std::vector<Case> cases{{1, {receipt, note}}, {2, {invoice}}};
    int providerId = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.submitType);
        useProvider(++providerId, c.submitType);
        main->ForgetMyDataRec();
        TMyDataRecalcSearch search;
        search.from = QDate(2024, 5, 10);
        MasterList list(db(), MyDataRecalcListSpec());
        list.setFilter(MyDataRecalcFilter(search, main->GetMyDataRec()));
        list.open();
        QList<int> listed;
        for (int row = 0; row < list.rowCount(); ++row)
            listed << list.value(row, QStringLiteral("InvID")).toInt();
        std::ranges::sort(listed);
        EXPECT_EQ(listed, c.listed);
    }
}

// The goods-movement series are marked, whatever number of them the company
// has: the seeded company's four become goods-movement series, its delivery
// note is sent as one (9.3), the start is today, read at once, and the update
// says so. It is offered again only when a series is left to mark; a company
// with six or more goods-movement series has it made, as before.
TEST_P(DocumentsList, GoodsMovementSeriesUpdate)
{
    db().exec(QStringLiteral("UPDATE COMPANY SET MyData_StartDateDiak = NULL"));
    EXPECT_FALSE(main->GetMyDataRec().MyDataStartDateDiak.isValid()); // read as the program's start reads it
    TSetSeriesDeliveryNote tool(db(), *main);
    EXPECT_EQ(tool.CountDeliverySeries(), 0);
    EXPECT_FALSE(tool.SeriesUpdated());

    const TDeliverySeriesUpdate done = tool.UpdateSeries(QDate(2024, 5, 10));
    EXPECT_EQ(done.text(), TSetSeriesDeliveryNote::Done + QStringLiteral("\r\n"
                                                                         "Σειρές διακίνησης: ΔΑΠ, ΤΔΑ, ΤΔΑΕΕ, ΤΔΑΤΧ.\r\n"
                                                                         "Διαβιβάζονται στο myDATA ως 9.3 Δελτίο Αποστολής: ΔΑΠ.\r\n"
                                                                         "Ημερομηνία έναρξης διακίνησης: 10/05/2024."));
    EXPECT_EQ(tool.CountDeliverySeries(), 4);
    EXPECT_TRUE(tool.SeriesUpdated());
    EXPECT_EQ(main->GetMyDataRec().MyDataStartDateDiak, QDateTime(QDate(2024, 5, 10), QTime(0, 0)));
    EXPECT_EQ(value(QStringLiteral("SELECT MyData_sendDoc FROM SERIES WHERE SeriesID = ?"), {kDeliveryNote}).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT MyData_invoiceTypeID FROM SERIES WHERE SeriesID = ?"), {kDeliveryNote}).toInt(),
              InvoiceTypeId::DeliveryNote);
    // Made: nothing to do again.
    EXPECT_EQ(tool.UpdateSeries(QDate(2024, 5, 11)).text(), TSetSeriesDeliveryNote::Done);

    // A retail delivery-note series added later is marked by a second run,
    // which keeps the start; the sixth goods-movement series makes it made
    // for good, as a company with every code always had it.
    db().exec(QStringLiteral("INSERT INTO SERIES (SeriesID, SeriesCode, SeriesName, SeriesType, PrintName, IsActive, "
                             "SrValMv, SrQtyMv, SrSaleMv, UsePrice) VALUES (7209, 'ΔΑΛ', 'Δελτίο Λιανικής', 1, 'Δελτίο', 1, "
                             "0, 1, 210, 1)"));
    EXPECT_EQ(tool.PendingSeries(), QStringList{QStringLiteral("ΔΑΛ")});
    EXPECT_FALSE(tool.SeriesUpdated());
    EXPECT_EQ(tool.UpdateSeries(QDate(2024, 6, 1)).text(),
              TSetSeriesDeliveryNote::Done + QStringLiteral("\r\nΣειρές διακίνησης: ΔΑΛ.\r\n"
                                                            "Διαβιβάζονται στο myDATA ως 9.3 Δελτίο Αποστολής: ΔΑΛ.\r\n"
                                                            "Ημερομηνία έναρξης διακίνησης (όπως ήταν): 10/05/2024."));
    db().exec(QStringLiteral("INSERT INTO SERIES (SeriesID, SeriesCode, SeriesName, SeriesType, PrintName, IsActive, "
                             "SrValMv, SrQtyMv, SrSaleMv, UsePrice) VALUES (7210, 'ΤΔΑ-D', 'Τιμολόγιο', 1, 'Τιμολόγιο', 1, "
                             "1, 1, 130, 1), (7211, 'ΔΑΕ', 'Δελτίο', 1, 'Δελτίο', 1, 0, 1, 110, 1)"));
    db().exec(QStringLiteral("UPDATE SERIES SET isDeliveryNote = 1 WHERE SeriesID = 7210"));
    EXPECT_EQ(tool.CountDeliverySeries(), 6);
    EXPECT_TRUE(tool.SeriesUpdated()) << "six or more: made, the new 110 series left to the user";
}

// What the delivery notes' search says of the notes it leaves out: each
// issued note of the search without a MARK, by why it has none, and those
// before the goods-movement start.
TEST_P(DocumentsList, TheDeliveryNotesSearchSaysWhyANoteIsNotOffered)
{
    setSeries(kDeliveryNote, QStringLiteral("isDeliveryNote = 1, MyData_sendDoc = 1, MyData_invoiceTypeID = 28"));
    const int early = issued(kDeliveryNote, customer, {{QStringLiteral("000004"), 1}});
    dated(early, QDateTime(QDate(2024, 5, 2), QTime(9, 0)));
    transmit(early, QStringLiteral("400001000000008"));
    transmit(issued(kDeliveryNote, customer, {{QStringLiteral("000004"), 2}}), QStringLiteral("400001000000009"));
    issued(kDeliveryNote, customer, {{QStringLiteral("000004"), 3}}); // not transmitted
    transmit(issued(kDeliveryNote, customer, {{QStringLiteral("000004"), 4}}), QStringLiteral("400001000000010"));
    issued(kDeliveryNote, customer, {{QStringLiteral("000004"), 5}}); // not transmitted

    TDaSearch search;
    search.custId = customer;
    search.dateFrom = QDate(2024, 5, 1);
    search.dateTo = QDate(2024, 5, 11);
    const QDateTime start(QDate(2024, 5, 3), QTime(0, 0));
    const QStringList leftOut = DeliveryNotesLeftOut(db(), search, start);
    EXPECT_EQ(leftOut, (QStringList{DeliveryNotesTexts::BeforeDeliveryStart.arg(QStringLiteral("ΔΑΠ-1"),
                                                                                 QStringLiteral("03/05/2024")),
                                    DeliveryNotesTexts::NotSentYet.arg(QStringLiteral("ΔΑΠ-3")),
                                    DeliveryNotesTexts::NotSentYet.arg(QStringLiteral("ΔΑΠ-5"))}));
    EXPECT_EQ(DeliveryNotesSearchNotice(true, leftOut),
              DeliveryNotesTexts::LeftOutHeading + QStringLiteral("\r\n") + leftOut.join(QStringLiteral("\r\n")));
    EXPECT_EQ(DeliveryNotesSearchNotice(false, leftOut),
              DeliveryNotesTexts::NothingFound + QStringLiteral("\r\n\r\n") + DeliveryNotesSearchNotice(true, leftOut));
    EXPECT_EQ(DeliveryNotesSearchNotice(false, {}), DeliveryNotesTexts::NothingFound);
    EXPECT_EQ(DeliveryNotesSearchNotice(true, {}), QString());
    // Without a goods-movement start: only the notes without MARK.
    EXPECT_EQ(DeliveryNotesLeftOut(db(), search, {}).size(), 2);
    // A series that does not send says so, and where the user turns its
    // sending on: the goods-movement update while it offers to (the series is
    // not yet one of goods movement, which the update makes send), else the
    // series' own setting (the update shows no button once made).
    const auto told = [&] { return DeliveryNotesLeftOut(db(), search, start).value(1); };
    setSeries(kDeliveryNote, QStringLiteral("isDeliveryNote = 0, MyData_sendDoc = 0"));
    EXPECT_EQ(told(), DeliveryNotesTexts::SeriesNotSending.arg(QStringLiteral("ΔΑΠ-3"), QStringLiteral("ΔΑΠ")));
    setSeries(kDeliveryNote, QStringLiteral("isDeliveryNote = 1, MyData_sendDoc = 0"));
    TSetSeriesDeliveryNote update(db(), *main);
    ASSERT_FALSE(update.SeriesUpdated()) << "offered, for the other series";
    EXPECT_EQ(told(), DeliveryNotesTexts::SeriesSendingOff.arg(QStringLiteral("ΔΑΠ-3"), QStringLiteral("ΔΑΠ")));
    setSeries(kDeliveryNote, QStringLiteral("isDeliveryNote = 0"));
    update.UpdateSeries(QDate(2024, 5, 10));
    ASSERT_TRUE(update.SeriesUpdated());
    setSeries(kDeliveryNote, QStringLiteral("MyData_sendDoc = 0")); // turned off afterwards
    EXPECT_EQ(told(), DeliveryNotesTexts::SeriesSendingOff.arg(QStringLiteral("ΔΑΠ-3"), QStringLiteral("ΔΑΠ")));
    // Ten are named, the rest counted.
    for (int i = 0; i < 9; ++i)
        issued(kDeliveryNote, customer, {{QStringLiteral("000004"), 1}});
    const QStringList many = DeliveryNotesLeftOut(db(), search, start);
    ASSERT_EQ(many.size(), DeliveryNotesTexts::MaxLeftOutLines + 1);
    EXPECT_EQ(many.last(), DeliveryNotesTexts::MoreLeftOut.arg(2));
    // The notes of another kind are not named.
    search.saleMv = 210;
    EXPECT_TRUE(DeliveryNotesLeftOut(db(), search, start).isEmpty());
}

QV_INSTANTIATE_ENGINES(DocumentsList);

} // namespace
} // namespace qv::test
