/*
 * Runs one document through the cash register and stores what the register assigned to it. The
 * JSON answer from the exchange is checked step by step: its form, an error member, then the data
 * member. Only after these checks are the numbers handed to UpdateInvForDatecsResp, so a bad
 * answer raises before the document is touched.
 */
#include "devices/CashRegisterPrint.h"

#include "devices/TDatecsCashier.h"
#include "shell/core/Errors.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"
#include "shell/net/ReplyJson.h"

#include <nlohmann/json.hpp>

namespace qv {

namespace {

// A member of the answer that must be a whole number.
int wholeNumber(const nlohmann::json& data, const char* name)
{
    // The driver class writes its numbers as JSON strings, so text such as \" 57 \" is trimmed and
    // read as 57; a JSON integer is taken too. A missing member, another type or non-numeric text
    // raises NoData.
    const auto it = data.find(name);
    bool ok = false;
    int value = 0;
    if (it != data.end() && it->is_string())
        value = QString::fromStdString(it->get<std::string>()).trimmed().toInt(&ok);
    else if (it != data.end() && it->is_number_integer())
        value = it->get<int>(), ok = true;
    if (!ok)
        throw Error(CashRegisterTexts::NoData);
    return value;
}

QString textOf(const nlohmann::json& object, const char* name)
{
    // Missing and non-text members both give an empty string, so this never raises for them.
    const auto it = object.find(name);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

} // namespace

void PrintToCashier(Database& db, int invId, bool reprint, const QString& folder, const CashierExchange& exchange)
{
    TDatecsCashier cashier(db, QStringLiteral("result.res"), reprint, folder);
    const QString answer = exchange ? exchange(cashier, invId) : cashier.DatecsPrintToCashier(invId);
    const nlohmann::json reply = ParseReplyJson<nlohmann::json>(answer.toUtf8());
    if (reply.is_discarded() || !reply.is_object())
        throw Error(CashRegisterTexts::NotJson);
    if (const auto error = reply.find("error"); error != reply.end() && error->is_object())
        throw Error(CashRegisterTexts::ErrorAnswer.arg(textOf(*error, "errorName"), textOf(*error, "errorDescr")));
    const auto data = reply.find("data");
    if (data == reply.end() || !data->is_object())
        throw Error(CashRegisterTexts::NoData);
    // A reprint answers with \"reprintrec\" and returns below, before the numbers are read or
    // stored.
    const QString recType = textOf(*data, "recType");
    if (recType != QLatin1String("receipt") && recType != QLatin1String("creditrec")
        && recType != QLatin1String("cancelrec"))
        return;
    cashier.UpdateInvForDatecsResp(invId, wholeNumber(*data, "DayID"), wholeNumber(*data, "DayReceipt"),
                                   textOf(*data, "qrurl"));
}

bool IsCashierReprint(Database& db, int invId)
{
    const DbRow row = FirstRow(
        db.exec(QStringLiteral("SELECT Cashier_ZetaNum, Cashier_ReceiptNum FROM INVOICES WHERE InvID = ?"), {invId}));
    // Either number alone is enough to make it a reprint; an unknown document gives false.
    return row.found() && (!row.isNull("Cashier_ZetaNum") || !row.isNull("Cashier_ReceiptNum"));
}

} // namespace qv
