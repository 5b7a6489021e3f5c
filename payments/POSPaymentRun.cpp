/*
 * Drives one card-payment receipt from opening to its registration at the provider. The record
 * lives in m_data, while m_touched, m_locked and m_resend decide what the window offers.
 * PostRecord checks and saves the record, has PayByCard take the money, then registers the
 * receipt; Resend repeats only the registration. Both halves of PostRecord work on the same
 * m_state, so what the provider answered during the payment is there for the registration. After a
 * registration attempt, ApplySendState re-reads the record and sets the flags again.
 */
#include "payments/POSPaymentRun.h"

#include "payments/PosDriverRegistry.h"
#include "payments/PosReceiptSender.h"
#include "shell/app/TDmMain.h"
#include "shell/core/AmountBounds.h"
#include "shell/core/Errors.h"
#include "shell/core/UserPrompt.h"

namespace qv {

namespace {

constexpr int kCollection = 25;
constexpr int kRefund = 26;
constexpr int kRefundTransaction = 1;

// A series with no myDATA type counts as 0 and settles nothing; a type 25 series settles documents
// unless it is a prepayment.
bool SettlesDocuments(const TPOSSeriesRow& s)
{
    const int type = s.MyData_invoiceTypeID.value_or(0);
    return (type == kCollection || type == kRefund) && !s.IsPrepayment;
}

} // namespace

// Members are built in the order the class declares them, so m_rec has to stay declared ahead of
// m_data, which is constructed from it.
TPOSPaymentRun::TPOSPaymentRun(Database& db, TDmMain& dm, TerminalChooser chooser, const PosDriverRegistry& drivers,
                               BusyIndicator busy)
    : m_db(db),
      m_dm(dm),
      // The provider as it stands when the window opens: another workstation
      // may have switched it on or changed it since this one started.
      m_rec(dm.FreshMyDataRec()),
      m_chooser(std::move(chooser)),
      m_drivers(drivers),
      m_busy(std::move(busy)),
      m_data(db, m_rec)
{
    if (!m_rec.IsParoxos || !m_rec.ParoxosIsActive)
        throw Error(NoProvider);
    m_series = m_data.ActiveSeries();
}

// All three fields are needed: a record with both ids but no receipt number does not count as paid
// here, and so gets no resend.
bool TPOSPaymentRun::Paid(const TPOSPayment& p) const
{
    return !p.ExternalSystemId.isEmpty() && !p.POSTempUid.isEmpty() && p.POSPmntNum.has_value();
}

bool TPOSPaymentRun::Registered(const TPOSPayment& p) const
{
    return Paid(p) && !p.MyData_invoiceUid.isEmpty() && p.MyData_invoiceMark.has_value();
}

// A negative id starts a new, unlocked record. A stored one ends up locked whatever its state,
// because ApplySendState locks it; what differs is whether saving or resending is still offered.
void TPOSPaymentRun::Open(int aPOSPmntID)
{
    m_choice.reset();
    m_locked = false;
    m_terminalChoice = true;
    m_resend = false;
    m_touched = false;
    m_new = aPOSPmntID < 0;
    if (!m_data.NewPOSPayment(aPOSPmntID))
        throw Error(NotFound);
    if (m_new)
        return;
    const TPOSPayment& p = Payment();
    if (Registered(p))
        Lock();
    else if (p.ExternalSystemId.isEmpty() && p.POSTempUid.isEmpty())
        m_touched = true; // posted but never paid: "Καταχώρηση" pays it
    ApplySendState();
}

void TPOSPaymentRun::Lock()
{
    m_locked = true;
    m_terminalChoice = false;
}

void TPOSPaymentRun::ApplySendState()
{
    if (Payment().POSPmntID > 0) {
        const bool touched = m_touched;
        m_data.NewPOSPayment(Payment().POSPmntID);
        m_touched = touched;
    }
    const TPOSPayment& p = Payment();
    Lock();
    // Resending needs a paid record with neither UID nor MARK. With just one of the two it is not
    // offered, though the record is not Registered either.
    m_resend = Paid(p) && p.MyData_invoiceUid.isEmpty() && !p.MyData_invoiceMark;
}

std::optional<TPOSSeriesRow> TPOSPaymentRun::CurrentSeries() const
{
    for (const TPOSSeriesRow& s : m_series)
        if (s.POSSeriesID == Payment().POSSeriesID)
            return s;
    return std::nullopt;
}

void TPOSPaymentRun::ChooseSeries(int aPOSSeriesID) { m_data.ChooseSeries(aPOSSeriesID); }
void TPOSPaymentRun::setCustomer(int custId) { m_data.Payment().CustID = custId; }
void TPOSPaymentRun::setAmount(double amount)
{
    // Checked before the assignment, so an amount that raises leaves the earlier one in the
    // record.
    TAmountBounds::CheckAmount(amount);
    m_data.Payment().POSPmntAmount = amount;
}
void TPOSPaymentRun::setPaymentType(int type) { m_data.Payment().PaymentType = type; }
void TPOSPaymentRun::setDate(const QDateTime& date) { m_data.Payment().POSPmntDate = date; }
void TPOSPaymentRun::setRemarks(const QString& text) { m_data.Payment().Remarks = text; }
void TPOSPaymentRun::setComments(const QString& text) { m_data.Payment().Comments = text; }

// m_touched covers what m_data does not report as an edit: a stored record still to be paid, and
// newly picked documents.
bool TPOSPaymentRun::Modified() const { return m_touched || m_data.Modified(); }

bool TPOSPaymentRun::PickShown() const
{
    const std::optional<TPOSSeriesRow> s = CurrentSeries();
    return s && SettlesDocuments(*s);
}

TPOSPaymentBalance TPOSPaymentRun::CalcBalance()
{
    const TPOSPayment& p = Payment();
    // A paid receipt shows the balances of its own place in the ledger, the
    // same on every reprint.
    if (p.POSPmntID > 0)
        if (const auto around = m_data.BalanceAroundLedgerRow(p.POSPmntID))
            return {around->first, around->second};
    TPOSPaymentBalance b;
    b.next = p.CustID > 0 ? m_data.GetBalance(p.CustID, 0) : 0;
    const std::optional<TPOSSeriesRow> s = CurrentSeries();
    // The receipt's effect is added back to today's balance: with a balance of 80.00, an amount of
    // 20.00 and a POSSrValMv of 1, next is 80.00 and prev 100.00; a POSSrValMv of -1 gives 60.00.
    // Without a series the factor is 1.
    b.prev = b.next != 0 ? (s ? s->POSSrValMv : 1) * p.POSPmntAmount + b.next : p.POSPmntAmount;
    return b;
}

QList<TPOSCorrelatedDocument> TPOSPaymentRun::Correlated()
{
    // A record without a positive id has no stored documents to look up, so the list is empty.
    const TPOSPayment& p = Payment();
    return p.POSPmntID > 0 ? m_data.CorrelatedDocuments(p.CustID, p.POSPmntID) : QList<TPOSCorrelatedDocument>();
}

void TPOSPaymentRun::Post()
{
    const TPOSPayment& p = Payment();
    if (p.CustID <= 0)
        throw Error(ChooseCustomer);
    if (p.POSPmntAmount <= 0)
        throw Error(GiveAmount);
    TAmountBounds::CheckAmount(p.POSPmntAmount);
    m_data.DoPost();
    // Cleared only after DoPost has returned; a post that raises leaves the record new and still
    // offered for saving.
    m_new = false;
    m_touched = false;
}

void TPOSPaymentRun::CheckEditable() const
{
    if (m_locked)
        throw Error(RecordLocked);
}

void TPOSPaymentRun::ChooseTerminal()
{
    const int submit = m_rec.ParoxosSubmitType;
    // Narrower than the check in PostRecord: submit type 1 passes there but is refused here.
    if (!m_rec.IsParoxos || !m_rec.ParoxosIsActive || (submit != 0 && submit != 2))
        throw Error(OnlyThroughProvider);
    if (!m_data.pIsPOSActive())
        throw Error(NoActiveTerminal);
    TTerminalRequest request;
    request.invoiceAmount = Payment().POSPmntAmount;
    request.amountReadOnly = true;
    request.buttonCaption = ChooseTerminalCaption;
    request.paymentType = Payment().PaymentType;
    const std::optional<TTerminalChoice> choice = m_chooser ? m_chooser(request) : std::nullopt;
    if (!choice)
        throw Error(MustChooseTerminal);
    // Set only once a choice has come back, so closing the dialog keeps the terminal chosen
    // earlier.
    m_choice = choice;
    if (choice->payAmount != Payment().POSPmntAmount)
        m_data.Payment().POSPmntAmount = choice->payAmount;
}

TPOSPaymentView TPOSPaymentRun::View()
{
    // Reads the payment back by its id, so the record must have been saved; PostRecord does that
    // before PayByCard.
    const std::optional<TPOSPaymentView> view = m_data.ReadPayment(Payment().POSPmntID);
    if (!view)
        throw Error(ReceiptText::NoPosData);
    return *view;
}

bool TPOSPaymentRun::PayByCard()
{
    if (!m_choice)
        ChooseTerminal();
    const std::optional<TPOSSeriesRow> series = CurrentSeries();
    const int type = series ? series->MyData_invoiceTypeID.value_or(0) : 0;
    const TPOSPayment& p = Payment();
    // The record's amount, as it was just saved, is what the provider signs,
    // the terminal charges, the receipt carries and the ledger books: the
    // terminal dialog showed the amount of its time without letting it
    // change, and the amount may have been typed again since.
    const TPOSPaymentView view = View();
    TTerminalRun run;
    run.choice = *m_choice;
    // Chosen at 50.00 and then saved again at 60.00, the payment runs for 60.00 on the same
    // terminal.
    run.choice.payAmount = view.payment.POSPmntAmount;
    run.sign = ReceiptSignRequest(view, run.choice.payAmount);
    run.transactionType = p.TransactionType.value_or(0);
    run.paymentType = p.PaymentType;
    // A type 26 series always makes a refund document, but the terminal is told to refund only
    // when the transaction type is also 1. A missing transaction type counts as 0.
    run.refundAtTerminal = type == kRefund && run.transactionType == kRefundTransaction;
    run.refundDocument = type == kRefund;
    TPOSProviderExchange exchange(m_data, m_rec, m_dm.EpsilonConnection(), m_state);
    const TTerminalOutcome outcome = TCardTerminalStep(m_db, m_data, exchange, m_drivers, m_tokens, m_busy).Pay(run);
    // A terminal deactivated meanwhile, or one no driver serves: nothing was signed.
    if (!outcome.driverMade)
        throw Error(TCardTerminalStep::TerminalUnavailable);
    if (!outcome.paid)
        return false;
    // The terminal has the last word on card or IRIS. The change is saved here so that it is
    // stored before PostRecord registers the receipt.
    if (outcome.paymentType != p.PaymentType) {
        m_data.Payment().PaymentType = outcome.paymentType;
        m_data.DoPost();
    }
    return true;
}

bool TPOSPaymentRun::PostRecord()
{
    const TPOSPayment& p = Payment();
    const std::optional<TPOSSeriesRow> series = CurrentSeries();
    if (!series)
        throw Error(NoSeries);
    if (p.CustID <= 0)
        throw Error(NoCustomer);
    if (p.POSPmntAmount <= 0)
        throw Error(BadAmount);
    // Documents can be picked only for a saved record, so a new collection or refund has to go
    // through PickCorrelated, which saves it, before it can pass here.
    if (SettlesDocuments(*series) && Correlated().isEmpty())
        throw Error(NoCorrelated);
    Post();
    const int submit = m_rec.ParoxosSubmitType;
    // Tested after Post: when this raises, the record is already saved.
    if (!m_rec.IsParoxos || !m_rec.ParoxosIsActive || submit < 0 || submit > 2)
        throw Error(ProviderInactive);
    // A payment that did not go through returns without ApplySendState, so this run does not lock
    // the record.
    if (!PayByCard() || m_state.FTransmissionFailure != 0)
        return false;
    const int id = Payment().POSPmntID;
    TPOSProviderExchange exchange(m_data, m_rec, m_dm.EpsilonConnection(), m_state);
    TPOSReceiptSender sender(m_db, m_data, exchange);
    TReceiptOutcome outcome;
    // The money has been taken by now. If registering raises, the flags are refreshed first, so
    // the window can offer the resend, and the error then goes on to the caller.
    try {
        outcome = sender.RegisterPaidReceipt(id);
    } catch (...) {
        ApplySendState();
        throw;
    }
    if (outcome != TReceiptOutcome::Registered) {
        ApplySendState();
        return false;
    }
    UserPrompt::current().inform(TPOSReceiptSender::Delivered);
    ApplySendState();
    return true;
}

bool TPOSPaymentRun::Resend()
{
    const int id = Payment().POSPmntID;
    TPOSProviderExchange exchange(m_data, m_rec, m_dm.EpsilonConnection(), m_state);
    TPOSReceiptSender sender(m_db, m_data, exchange);
    TReceiptOutcome outcome;
    try {
        // PayByCard is not run again: the payment already stored is registered, so the customer is
        // not charged twice.
        outcome = sender.ResendReceipt(id);
    } catch (...) {
        ApplySendState();
        throw;
    }
    ApplySendState();
    if (outcome != TReceiptOutcome::Registered)
        return false;
    UserPrompt::current().inform(TPOSReceiptSender::Delivered);
    return true;
}

void TPOSPaymentRun::PickCorrelated(const CorrelatedPicker& picker)
{
    // A receipt is numbered as it goes to the provider with the MARKs of the
    // documents it settles; a later pick would claim a settlement the
    // registered receipt does not carry (and a resend the provider answers
    // with the receipt it holds would not carry it either).
    if (Payment().POSPmntNum)
        throw Error(RecordLocked);
    // The picked MARKs are stored under POSPmntID, so the record needs its id first.
    if (Modified())
        Post();
    const TPOSPayment& p = Payment();
    if (p.POSPmntAmount <= 0)
        throw Error(NoPickAmount);
    // Earlier picks go before the picker opens, so closing it without a choice does not bring them
    // back.
    if (!Correlated().isEmpty())
        m_data.DeleteNotPostedCorrelated(p.POSPmntID);
    if (!picker)
        return;
    const std::optional<TPOSSeriesRow> series = CurrentSeries();
    const std::optional<QList<qint64>> marks =
        picker(TPOSCorrelatedPick{m_rec.ParoxosStartDate, p.POSPmntDate, p.CustID,
                                  series ? series->MyData_invoiceTypeID : std::nullopt, m_rec.ParoxosId,
                                  p.POSPmntAmount, p.POSPmntID});
    if (!marks)
        return;
    for (qint64 mark : *marks)
        m_data.AddCorrelatedToDB(mark, p.POSPmntID);
    if (!m_locked)
        m_touched = true; // "Καταχώρηση" is offered again
}

void TPOSPaymentRun::Cancel()
{
    // The picked documents are deleted before the payment they belong to. A record never saved has
    // no positive id and nothing to delete.
    const int id = Payment().POSPmntID;
    if (id > 0) {
        m_data.DeleteNotPostedCorrelated(id);
        m_data.DeleteNotProcessed(id);
    }
}

bool TPOSPaymentRun::Close(bool postPending)
{
    // If Post raises, the close stops here and nothing is deleted. Otherwise Cancel runs whether
    // or not the changes were posted.
    if (postPending && Modified())
        Post();
    Cancel();
    return m_data.NeedRefresh();
}

} // namespace qv
