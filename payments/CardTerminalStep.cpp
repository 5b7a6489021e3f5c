/*
 * Takes a card payment from the typed figures to the payment type that was used.
 * TTerminalChoiceCheck turns the dialog's texts into a TTerminalChoice or raises the first error
 * it meets. TCardTerminalStep::Pay makes a driver for the chosen terminal, goes through its
 * refusals, and only then lets the exchange sign and pay. After a successful payment
 * UsedPaymentType compares the type asked for with the driver's reply data.
 */
#include "payments/CardTerminalStep.h"

#include "payments/PosDriverRegistry.h"
#include "payments/TNewPOSPaymentDM.h"
#include "shell/app/EpsilonSession.h"
#include "shell/core/AppHome.h"
#include "shell/core/Errors.h"
#include "shell/core/WaitMessage.h"

namespace qv {

namespace {

// Text that is no number raises an error, so a typing mistake never passes as 0. With a Greek
// locale "12,50" gives 12.5.
double ReadNumber(const QString& text, const QLocale& locale)
{
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    if (!ok)
        throw Error(TTerminalChoiceCheck::NotANumber.arg(text.trimmed()));
    return value;
}

bool Is(const TPOS& pos, const char* className) { return pos.ClassName() == QLatin1String(className); }

} // namespace

// The order of the checks decides which message appears when several entries are wrong. An empty
// tip or instalments field is allowed and leaves 0, while an empty amount is refused.
TTerminalChoice TTerminalChoiceCheck::Read(std::optional<int> posId, const QString& amount, const QString& tip,
                                           const QString& instalments, double invoiceAmount, const QLocale& locale)
{
    if (!posId)
        throw Error(NoTerminal);
    TTerminalChoice choice;
    choice.posId = *posId;
    if (amount.trimmed().isEmpty())
        throw Error(EmptyAmount);
    choice.payAmount = ReadNumber(amount, locale);
    if (!tip.trimmed().isEmpty())
        choice.tipAmount = ReadNumber(tip, locale);
    if (!instalments.trimmed().isEmpty()) {
        bool ok = false;
        choice.instalments = locale.toInt(instalments.trimmed(), &ok);
        if (!ok)
            throw Error(NotAWholeNumber.arg(instalments.trimmed()));
    }
    if (choice.payAmount == 0)
        throw Error(ZeroAmount);
    // Only the amount is held against the invoice, without the tip: 100 plus a tip of 5 passes for
    // an invoice of 100.
    if (choice.payAmount > invoiceAmount)
        throw Error(AboveInvoice);
    return choice;
}

// Leaves out the thousands separator and trailing zeros: with a Greek locale 1234.5 becomes
// "1234,5" and 20.0 becomes "20". Read accepts the text again under the same locale.
QString TTerminalChoiceCheck::Proposed(double amount, const QLocale& locale)
{
    QLocale shortest = locale;
    shortest.setNumberOptions(QLocale::OmitGroupSeparator);
    return shortest.toString(amount, 'f', QLocale::FloatingPointShortest);
}

TCardTerminalStep::TCardTerminalStep(Database& db, TNewPOSPaymentDM& logs, TPOSProviderExchange& exchange,
                                     const PosDriverRegistry& drivers, PosTokenCache& tokens, BusyIndicator busy)
    : m_db(db), m_logs(logs), m_exchange(exchange), m_drivers(drivers), m_tokens(tokens), m_busy(std::move(busy))
{
}

TTerminalOutcome TCardTerminalStep::Pay(const TTerminalRun& run)
{
    WaitMessageScope wait(WaitText);
    // Held in a local so that the busy sign ends on every way out, errors included.
    const std::shared_ptr<void> busy = m_busy ? m_busy() : nullptr;
    TTerminalOutcome outcome{false, run.paymentType, true};
    // made owns the driver until Pay ends; pos is only a view of it.
    std::unique_ptr<TCustomPOS> made = PosDriverFactory(m_db, m_drivers, m_tokens).CreateForTerminal(run.choice.posId);
    auto* pos = dynamic_cast<TPOS*>(made.get());
    if (!pos) {
        outcome.driverMade = false;
        return outcome;
    }
    pos->setAppPath(AppHome::path() + QLatin1Char('/'));
    const QString vatNumber = m_exchange.MyDataRec().CompanyVatNum;
    // This driver gets the VAT number ahead of the IsTerminalActive call; the others get it
    // further down, once the refusals are passed.
    if (Is(*pos, "TEpirus"))
        pos->SetAFM(vatNumber);
    if (!pos->IsTerminalActive(pos->TerminalID()))
        throw Error(TerminalUnavailable);
    if (run.needsProviderSession && m_exchange.MyDataRec().ParoxosId == Provider::Epsilon
        && !m_exchange.SessionUsable()) {
        EpsilonSession* session = m_exchange.Session();
        throw Error(NoProviderSession + (session ? session->LoginMessage() : QString()));
    }
    if (run.refundAtTerminal && (Is(*pos, "TViva") || Is(*pos, "TEpirus")))
        throw Error(RefundsRefused);
    if (run.paymentType == 1 && run.refundDocument)
        throw Error(IrisRefunds);
    if (Is(*pos, "TEDPSMiddleware") && run.paymentType == 1)
        throw Error(IrisMiddleware);
    // Returns with paid false but driverMade still true, which lets the caller tell a terminal
    // that is not ready from one without a driver.
    if (!pos->IsReady())
        return outcome;
    if (run.choice.instalments > 0)
        pos->setInstalments(run.choice.instalments);
    // The VAT number and both loggers must be in place before SignAndPay, which is where the
    // driver is put to work.
    pos->SetAFM(vatNumber);
    pos->setWriteRequestToDB(m_logs.RequestLogger());
    pos->setWriteResponseToDB(m_logs.ResponseLogger());
    const TTerminalPayment payment{run.choice.payAmount, run.choice.tipAmount, run.transactionType, run.paymentType};
    outcome.paid = m_exchange.SignAndPay(*pos, run.sign, payment);
    if (outcome.paid)
        outcome.paymentType = UsedPaymentType(*pos, run.paymentType);
    return outcome;
}

// The asked type is changed only when the reply clearly contradicts it; an incomplete or mixed
// reply keeps it.
int UsedPaymentType(const TPOS& pos, int asked)
{
    const TExtraPOSData& x = pos.ExtraPOSData();
    switch (pos.ProviderID()) {
    case 4:
        // Both fields must agree to turn 0 into 1. With type 60 but an empty bank id neither test
        // holds, so the asked type stays.
        if (asked == 0 && x.VivaTransactionTypeId == 60 && x.VivaBankId == QLatin1String("NET_IRIS"))
            return 1;
        if (asked == 1 && x.VivaTransactionTypeId != 60 && x.VivaBankId.isEmpty())
            return 0;
        return asked;
    case 1: case 2: case 3: case 5: case 6: case 8:
        // A MellonPaymentType other than 0 or 1 changes nothing.
        if (asked == 0 && x.MellonPaymentType == 1)
            return 1;
        if (asked == 1 && x.MellonPaymentType == 0)
            return 0;
        return asked;
    case 9:
        if (asked == 0 && x.CoopTransType == 17 && x.CoopTransName == QLatin1String("IRIS")
            && x.CoopTransactionStatus == QLatin1String("AUTHORISED"))
            return 1;
        // All three fields must speak against IRIS: asked 1 with CoopTransType 5, another name and
        // status "AUTHORISED" still stays 1, as the status is not empty.
        if (asked == 1 && x.CoopTransType != 17 && x.CoopTransName != QLatin1String("IRIS")
            && x.CoopTransactionStatus.isEmpty())
            return 0;
        return asked;
    default:
        return asked;
    }
}

} // namespace qv
