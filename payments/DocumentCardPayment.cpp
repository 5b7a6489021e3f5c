/*
 * Takes the card or IRIS payment of a stored document. PayByCard sets aside documents the step
 * does not apply to, SelectTerminal works out what is due and asks for a terminal, Run turns both
 * into a signing and payment request, and TCardTerminalStep carries it out. The provider's codes
 * and ids come back through one TProviderPaymentState, so they are read only after Pay has
 * returned.
 */
#include "payments/DocumentCardPayment.h"

#include "documents/TDmNewInv.h"
#include "payments/PosDriverFamilies.h"
#include "shell/app/TDmMain.h"
#include "shell/core/Errors.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"

namespace qv {

namespace {

constexpr int kCardMethod = 7;
constexpr int kIrisMethod = 8;
constexpr int kCreditNote = 140;
constexpr int kRetailReturn = 150;

// The myDATA types of credit documents: 5.1, 5.2 and the retail credit 11.4.
bool IsCreditType(int typeId) { return typeId == 13 || typeId == 14 || typeId == 23; }

} // namespace

TDocumentCardPayment::TDocumentCardPayment(Database& db, TDmMain& dm, TerminalChooser chooser,
                                           const PosDriverRegistry& drivers, BusyIndicator busy)
    : m_db(db), m_dm(dm), m_chooser(std::move(chooser)), m_drivers(drivers), m_busy(std::move(busy))
{
}

// Asks for the total less what is already correlated: a total of 124.00 with 24.00 correlated
// opens the dialog for 100.00. A document with nothing left to pay raises before the dialog is
// shown.
TTerminalChoice TDocumentCardPayment::SelectTerminal(TDmNewInv& data)
{
    const TInvHeader& h = data.doc().header();
    const double due = data.doc().totals().total - data.GetPOSCorrelatedAmount(h.InvID, h.CustID.value_or(0));
    if (due <= 0)
        throw Error(NothingToPay);
    TTerminalRequest request;
    request.invoiceAmount = due;
    const std::optional<TTerminalChoice> choice = m_chooser ? m_chooser(request) : std::nullopt;
    if (!choice)
        throw Error(NoTerminalChosen);
    return *choice;
}

// What the provider is asked to sign: the stored document as its view shows
// it, with the totals the editor shows. The maker's provider takes the
// document's taxes within the net value.
TTerminalRun TDocumentCardPayment::Run(TDmNewInv& data, const TTerminalChoice& choice, int paymentType) const
{
    // The LEFT JOIN keeps the document's row when its type has no entry in AADE_InvoiceTypes; an
    // inner join would lose the date, branch and series with it.
    const DbRow view = FirstRow(m_db.exec(
        QStringLiteral("SELECT v.InvDate, v.MyData_branchCode, v.SeriesSr, v.MyData_invoiceTypeID, "
                       "t.MyData_invoiceTypeType FROM V_INVOICES v "
                       "LEFT JOIN AADE_InvoiceTypes t ON t.MyData_invoiceTypeID = v.MyData_invoiceTypeID "
                       "WHERE v.InvID = ?"),
        {data.doc().header().InvID}));
    const TInvTotals& totals = data.doc().totals();
    const bool epsilon = data.doc().lMyDataRec().ParoxosId == Provider::Epsilon;
    TTerminalRun run;
    run.choice = choice;
    run.sign.issueDate = view.dateTime("InvDate");
    run.sign.branch = view.optInteger("MyData_branchCode").value_or(0);
    run.sign.invoiceType = view.text("MyData_invoiceTypeType");
    run.sign.series = view.text("SeriesSr");
    run.sign.invoiceAA.clear(); // provider 2 numbers the request by its id
    // With net 100.00 and charges 5.00, Epsilon is sent 100.00 and another provider 105.00.
    run.sign.netAmount = epsilon ? totals.net : totals.net + totals.charges;
    run.sign.vatAmount = totals.vat;
    run.sign.payAmount = choice.payAmount;
    run.transactionType = IsCreditType(view.optInteger("MyData_invoiceTypeID").value_or(0)) ? 1 : 0;
    run.paymentType = paymentType;
    // The refund flags follow the series' SrSaleMv, while transactionType above follows the myDATA
    // type, so each is decided on its own.
    const int saleMv = data.doc().series() ? data.doc().series()->SrSaleMv : 0;
    run.refundAtTerminal = run.refundDocument = saleMv == kCreditNote || saleMv == kRetailReturn;
    run.needsProviderSession = true;
    return run;
}

TCardPaymentResult TDocumentCardPayment::PayByCard(TDmNewInv& data)
{
    TCardPaymentResult result;
    const TMyDataRec rec = data.doc().lMyDataRec();
    const int methodType = data.PaymentMethodType();
    const auto& series = data.doc().series();
    // Leaves without an error and ahead of the terminal check, so a missing POS raises only for
    // documents that are to be paid this way.
    if (!rec.IsParoxos || !rec.ParoxosIsActive || !series || series->MyData_sendDoc != 1
        || (methodType != kCardMethod && methodType != kIrisMethod))
        return result;
    if (!data.HasActivePOS())
        throw Error(NoActiveTerminal);
    const TTerminalChoice choice = SelectTerminal(data);
    const int asked = methodType == kIrisMethod ? 1 : 0;

    TNewPOSPaymentDM logs(m_db, rec);
    TProviderPaymentState state;
    TPOSProviderExchange exchange(logs, rec, m_dm.EpsilonConnection(), state);
    const TTerminalOutcome outcome =
        TCardTerminalStep(m_db, logs, exchange, m_drivers, m_tokens, m_busy).Pay(Run(data, choice, asked));
    // Copied before the paid test, so a failed run keeps the provider's own code; TerminalNotReady
    // (-1) fills in only where that code is 0.
    result.transmissionFailure = state.FTransmissionFailure;
    if (!outcome.paid) {
        // No driver or a terminal not ready: nothing was paid, so the
        // document must not be issued as paid either.
        if (result.transmissionFailure == 0)
            result.transmissionFailure = TerminalNotReady;
        return result;
    }
    result.completed = true;
    result.uniqueRequestId = state.FUniqueRequestID;
    result.tempUid = state.FTempUID;
    // Asked for card (0) and told 1, the header gets the IRIS method's id. An id of 0 or less
    // leaves the method as it was, and the payment still counts as completed.
    if (outcome.paymentType != asked) {
        const int method = outcome.paymentType == 1 ? data.GetIRISPaymentId() : data.GetPOSPaymentId();
        if (method > 0) {
            data.doc().headerForEdit().PaymentID = method;
            data.doc().postHeader();
        }
    }
    return result;
}

std::function<TCardPaymentResult(TDmNewInv&)> DocumentCardPaymentStep(Database& db, TDmMain& dm,
                                                                      TerminalChooser chooser, BusyIndicator busy)
{
    // std::function needs a copyable target, so the payment is shared and copies of the step use
    // one token cache. The database and TDmMain are held by reference and must outlive those
    // copies.
    auto payment =
        std::make_shared<TDocumentCardPayment>(db, dm, std::move(chooser), StandardPosDrivers(), std::move(busy));
    return [payment](TDmNewInv& data) { return payment->PayByCard(data); };
}

} // namespace qv
