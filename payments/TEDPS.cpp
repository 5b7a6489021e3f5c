/*
 * Drives a terminal directly over TCP with JSON messages. The constructor splits the address and
 * prepares the link without connecting. Initialize pairs with the terminal and sets FIsReady,
 * which GetIsTerminalActive returns; DoPay uses the same link, does not consult that flag, and
 * maps the answer's rc to a result. A failed pairing ends as a log line, a failed exchange as a
 * result code with FErrorDescription set.
 */
#include "payments/TEDPS.h"

#include "payments/PosDriverRegistry.h"
#include "shell/core/Clock.h"
#include "shell/net/Http.h"

namespace qv {

using json = nlohmann::ordered_json;

namespace {

// Messages go as compact JSON with every character outside printable ASCII
// written as a \u escape.
QByteArray Wire(const json& message) { return JsonText(message, JsonChars::AsciiEscaped); }

} // namespace

std::pair<QString, quint16> TEDPS::SplitAddress(const QString& address)
{
    // The last colon is the separator, so colons inside a bracketed IPv6 host stay with the host.
    // Text without a colon is all port: "6000" gives an empty host and port 6000.
    const qsizetype colon = address.lastIndexOf(QLatin1Char(':'));
    QString host = colon < 0 ? QString() : address.left(colon).trimmed();
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    const QString portText = address.mid(colon + 1);
    const int port = PosWholeNumber(portText);
    // Must precede the cast to 16 bits, where 70000 would silently turn into 4464.
    if (port < 0 || port > 65535)
        throw Error(QStringLiteral("Η θύρα «%1» δεν είναι έγκυρη.").arg(portText));
    return {host, quint16(port)};
}

TEDPS::TEDPS(const TPosDriverArgs& args) : TPOS(args)
{
    // The base constructor has already run, so FTerminalURL can be read here. A bad port raises
    // from this constructor and no driver is made.
    const auto [host, port] = SplitAddress(FTerminalURL);
    FTCPClient = std::make_unique<PosTcpLink>(host, port, ConnectTimeOutMs);
}

void TEDPS::Initialize()
{
    try {
        if (!FTCPClient->isOpen())
            FTCPClient->open();
        FTCPClient->send(Wire({{"msgType", "PairingRequest"}, {"isProvider", FaadeProviderID.toStdString()}}));
        const std::optional<QByteArray> answer = FTCPClient->receive(PairingWaitMs);
        // Silence is not treated as an error: FIsReady keeps its value and nothing is logged.
        if (!answer)
            return;
        const std::optional<json> pairing = PosParse(answer->trimmed());
        if (!pairing || !pairing->is_object())
            throw Error(PosText::NotJson);
        // eid wins when both are present; tid is demanded only when eid is absent.
        const QString identifier =
            PosHas(*pairing, "eid") ? PosJsonText(pairing->at("eid")) : PosRequiredText(*pairing, "tid");
        // A driver without a terminal id adopts the one that answers and so becomes ready. With an
        // id already set, an answer from a different terminal leaves it not ready.
        if (FTerminalID.isEmpty())
            FTerminalID = identifier;
        FIsReady = identifier == FTerminalID;
    } catch (const std::exception& e) {
        FIsReady = false;
        LogLine(QStringLiteral("EDPS Initialize error: ") + errorText(e));
    }
}

bool TEDPS::GetIsTerminalActive(const QString&) { return FIsReady; }

void TEDPS::EnsureOpen()
{
    if (FTCPClient->isOpen())
        return;
    // The retry cannot repeat a charge, because DoPay sends the request only after this returns.
    // An error from the second attempt goes to DoPay's catch.
    try {
        FTCPClient->open();
    } catch (const Error&) {
        FTCPClient->open(); // once more; a second failure ends the payment
    }
}

json TEDPS::TransactionRequest() const
{
    json request;
    request["msgType"] = "TransactionRequest";
    request["ecrRefNo"] = FSessionID.toStdString();
    // The terminal's types are one above the driver's and go as text: 0 is sent as "1".
    request["txnType"] = QString::number(FTransactionType + 1).toStdString();
    request["amount"] = FAmount.cents();
    request["tipAmount"] = FTipAmount.cents();
    request["installments"] = FInstalments;
    request["cashier"] = "1234";
    request["lpr"] = "T";
    request["providerId"] = FaadeProviderID.toStdString();
    request["input"] = FaadeProviderSignatureData.toStdString();
    request["signature"] = FSignature.toStdString();
    return request;
}

// Only "00" approves. The comparison is exact, so an unknown code, or a known one in lower case,
// ends as 6.
std::pair<int, QString> TEDPS::ResultOfCode(const QString& rc)
{
    if (rc == QLatin1String("00"))
        return {PosResult::Approved, QString()};
    if (rc == QLatin1String("C1"))
        return {1, QStringLiteral("CARD_NOT_ENTERED")};
    if (rc == QLatin1String("C2"))
        return {2, QStringLiteral("CARD_DECLINED")};
    if (rc == QLatin1String("C3"))
        return {3, QStringLiteral("CARD_EXPIRED")};
    if (rc == QLatin1String("BZ"))
        return {4, QStringLiteral("TERMINAL_BUSY")};
    return {6, QStringLiteral("GENERIC_ERROR")};
}

int TEDPS::ReadAnswer(const json& answer)
{
    // at() throws on a missing member, so the object is checked first and the error can name txn.
    if (!PosHas(answer, "txn") || !answer.at("txn").is_object())
        throw Error(PosReplyWithout.arg(QStringLiteral("txn")));
    const json& txn = answer.at("txn");
    const auto [result, refusal] = ResultOfCode(PosRequiredText(txn, "rc"));
    if (result != PosResult::Approved) {
        FErrorDescription = refusal;
        return result;
    }
    // Read as optional: an approved payment stays approved when the terminal omits these.
    FExtraPOSData.AuthCode = PosOptionalText(txn, "authId");
    FTransactionID = PosOptionalText(txn, "transactionId");
    return PosResult::Approved;
}

int TEDPS::DoPay()
{
    // Set before the request is built and reported, since both read it. A payment at 14:05:09.123
    // gets 140509123.
    FSessionID = Clock::current().now().toString(QStringLiteral("HHmmsszzz"));
    const json request = TransactionRequest();
    ReportRequest(FTerminalURL, IndentedJson(request), FHSignature);
    // Declared outside the try block so that the catch can add the terminal's own text to its
    // report.
    QString answerText;
    try {
        EnsureOpen();
        // Has to stand between opening and sending: any later, it could throw away the answer to
        // this very request.
        FTCPClient->discardPending();
        FTCPClient->send(Wire(request));
        const std::optional<QByteArray> answer = FTCPClient->receive(AnswerWaitMs);
        // The request has already gone out, so silence does not tell whether the card was charged.
        // That is why this case has its own result instead of ExchangeError.
        if (!answer) {
            FErrorDescription = PosText::NoOutcomeInTime;
            ReportResponse(FErrorDescription, PosResult::NoOutcomeInTime);
            return PosResult::NoOutcomeInTime;
        }
        answerText = QString::fromUtf8(*answer).trimmed();
        const std::optional<json> parsed = PosParse(answerText.toUtf8());
        // receive also returns text that is not JSON, or an answer cut short by a close or by the
        // time limit; those end here.
        if (!parsed) {
            FErrorDescription = PosText::NotJson;
            ReportResponse(QStringLiteral("Not valid JSON: ") + answerText, PosResult::ExchangeError);
            return PosResult::ExchangeError;
        }
        // Runs before the report so that ReportResponse finds the new FTransactionID in its field.
        const int result = ReadAnswer(*parsed);
        ReportResponse(IndentedJson(*parsed), result);
        return result;
    } catch (const std::exception& e) {
        FErrorDescription = errorText(e);
        ReportResponse(answerText.isEmpty() ? FErrorDescription : FErrorDescription + QLatin1Char(' ') + answerText,
                       PosResult::ExchangeError);
        return PosResult::ExchangeError;
    }
}

void RegisterEdpsDriver(PosDriverRegistry& registry)
{
    // Registered under the same name that the mapping for provider 7 uses; the two must change
    // together.
    registry.registerClass<TEDPS>(QStringLiteral("TEDPS"));
    registry.mapProvider(7, QStringLiteral("TEDPS"),
                         PosArgument::Addresses | PosArgument::Credentials | PosArgument::APIKey
                             | PosArgument::CompanyID);
}

} // namespace qv
