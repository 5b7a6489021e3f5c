/*
 * Builds the text that a fiscal signature device reads from a printed document.
 * BuildSignatureMarks first refuses a document it cannot mark, then turns the VAT rows, charges
 * and total into strings under the device's DeviceRules, and last joins them in that device's
 * field order and frame. Signs, grouping and the text for an absent amount are therefore set in
 * rulesOf, and the layout in the final switch. Nothing is kept between calls.
 */
#include "documents/SignatureMarks.h"

#include "shell/app/DocumentKinds.h"
#include "shell/core/Errors.h"
#include "shell/core/Rounding.h"
#include "shell/core/TaxNumber.h"

#include <QLocale>

namespace qv {

namespace {

// rulesOf fills these by position, so a new or moved field must be carried into each of its rows;
// two bools swapped would still compile.
struct DeviceRules {
    bool signedAmounts;   // N, V and total times SrValMv
    bool signedCharges;
    bool grouped;         // "#,##0.00" instead of "0.00"
    QString absent;       // an amount or total that is not there
    bool onlyCategories1To3;
};

DeviceRules rulesOf(TMarkDevice device)
{
    switch (device) {
    case TMarkDevice::Algobox: return {true, true, false, QStringLiteral("0.00"), false};
    case TMarkDevice::Carat: return {true, false, false, QStringLiteral("0.00"), false};
    case TMarkDevice::Samtec: return {true, true, false, QStringLiteral("0.00"), false};
    case TMarkDevice::AfpSbox: return {false, false, false, QStringLiteral("0"), true};
    case TMarkDevice::Synthex: return {true, true, true, QString(), false};
    }
    // Reached only by a value outside the enum: the flags are false and the absent text is empty.
    return {};
}

QString amountText(double value, bool grouped)
{
    // Rounds before the zero test, so that -0.004 prints as 0.00 and not as -0.00. Grouping turns
    // 1234.5 into 1,234.50 whatever the system's locale is.
    const double rounded = RoundValue(value, -2);
    QString text = grouped ? QLocale(QLocale::English).toString(rounded, 'f', 2) : QString::number(rounded, 'f', 2);
    if (rounded == 0)
        text.remove(QLatin1Char('-'));
    return text;
}

QString customerVat(const QString& vatNum)
{
    if (vatNum.isEmpty())
        return {};
    // A number that starts with a digit must pass CheckAfm, or its field stays empty without an
    // error. The empty test comes first because at(0) needs a character.
    if (vatNum.at(0).isDigit())
        return CheckAfm(vatNum) ? vatNum : QString();
    return vatNum; // a foreign VAT number
}

QString codeText(const QVariant& code)
{
    // A null code gives an empty field, not a 0.
    return code.isNull() ? QString() : QString::number(code.toLongLong());
}

} // namespace

bool SumDocumentCharges(const std::vector<TMarkDocument::Charge>& charges, double& total)
{
    // The sum goes into total even when it rounds to 0. Charges of 3 (type 0), 2 (type 1) and 7
    // (type 2) add 5 and answer true; 3 and -3 of type 0 answer false.
    double sum = 0;
    for (const auto& c : charges)
        if (c.expType == 0 || c.expType == 1)
            sum += c.expVal;
    total += sum;
    return RoundValue(sum, -2) != 0;
}

QString BuildSignatureMarks(TMarkDevice device, const TMarkDocument& doc)
{
    // 1. The cancelled document of a cancellation.
    QString cancelRef;
    // Checked before the type and the number, so a missing source is the first error reported. The
    // reference follows the document's own series in one field: series B cancelling code 5, number
    // 12, series A gives B#5#12#A, and a null series drops the last part.
    if (doc.srSaleMv == SaleKind::Cancellation) {
        if (!doc.cancelled)
            throw Error(marktexts::CancelledNotFound);
        cancelRef = QLatin1Char('#') + codeText(doc.cancelled->gsisSeriesCode) + QLatin1Char('#')
                    + QString::number(doc.cancelled->invNum);
        if (!doc.cancelled->seriesSr.isNull())
            cancelRef += QLatin1Char('#') + doc.cancelled->seriesSr.toString();
    }
    // 2. Every amount starts at the device's default.
    const DeviceRules rules = rulesOf(device);
    // The index is the VAT category. v[0] is not printed: category 0 has a net field only.
    QString n[5], v[5];
    for (int i = 0; i < 5; ++i)
        n[i] = v[i] = rules.absent;
    QString total = rules.absent;
    // 3. The document must have a type and a number.
    if (doc.gsisSeriesCode.isNull())
        throw Error(marktexts::NoTaxDocumentType);
    if (doc.invNum <= 0)
        throw Error(marktexts::WrongNumber);
    // 4. Parties, type and the VAT analysis.
    const double sign = rules.signedAmounts ? doc.srValMv : 1;
    const QString type = codeText(doc.gsisSeriesCode);
    const QString custVat = customerVat(doc.vatNum);
    const QString series = doc.seriesSr + cancelRef;
    for (const auto& row : doc.vat) {
        if (rules.onlyCategories1To3 && (row.vatCat < 1 || row.vatCat > 3))
            continue;
        // The tests look at the amount before its sign: 50 with srValMv -1 passes and prints as
        // -50.00 where signedAmounts is set. An amount that is not above 0 leaves the device's
        // default in place.
        if (row.vatCat >= 1 && row.vatCat <= 4 && row.amount > 0) {
            n[row.vatCat] = amountText(row.amount * sign, rules.grouped);
            v[row.vatCat] = amountText(row.vatAmount * sign, rules.grouped);
        } else if (row.vatCat == 0 && (row.amount > 0 || doc.lowVat == 2)) {
            n[0] = amountText(row.amount * sign, rules.grouped);
        }
    }
    if (doc.lowVat == 2 && !doc.vat.empty() && !rules.onlyCategories1To3)
        n[0] = amountText(doc.vat.back().amount * sign, rules.grouped);
    // 5. Charges and total.
    double charges = 0;
    const bool hasCharges = SumDocumentCharges(doc.charges, charges);
    const QString chargesText =
        hasCharges ? amountText(charges * (rules.signedCharges ? doc.srValMv : 1), rules.grouped) : QString();
    // AFP SBOX gets the total without charges, the others with them. For a total of 100, charges
    // of 2 and srValMv -1, Carat prints -102.00 and $2.00, Algobox -102.00 and $-2.00.
    if (doc.totAmount > 0)
        total = amountText((device == TMarkDevice::AfpSbox ? doc.totAmount : doc.totAmount + charges) * sign,
                           rules.grouped);

    // Net amounts of categories 1 to 4, then 0, VAT of 1 to 4, and the total. An absent one still
    // keeps its place, since fields are told apart by position.
    const QString amounts = QStringList{n[1], n[2], n[3], n[4], n[0], v[1], v[2], v[3], v[4], total}.join(QLatin1Char(';'));
    const QString number = QString::number(doc.invNum);
    const QString exemption = doc.exemptionNum;
    switch (device) {
    case TMarkDevice::Algobox: {
        // Type, exemption and charges share one field: type 5, exemption 3 and charges of 1.5 give
        // 5#3$1.50.
        QString typePart = type;
        if (!exemption.isEmpty())
            typePart += QLatin1Char('#') + exemption;
        if (hasCharges)
            typePart += QLatin1Char('$') + chargesText;
        const QString when = doc.invDate.toString(QStringLiteral("ddMMyyyy")) + doc.invStTime.toString(QStringLiteral("HHmm"));
        return QStringLiteral("<!") + QStringList{doc.issuerAfm, custVat, doc.cardNum, typePart, when, series, number, amounts, QStringLiteral("0")}.join(QLatin1Char(';'))
               + QStringLiteral("!>");
    }
    case TMarkDevice::Carat: {
        // Only the charges join the type here; this device's text has no exemption and no date.
        QString typePart = type;
        if (hasCharges)
            typePart += QLatin1Char('$') + chargesText;
        return QStringLiteral("<?!") + doc.issuerAfm + QLatin1Char(';') + custVat + QStringLiteral(";;") + doc.cardNum
               + QStringLiteral(";;;;;") + typePart + QLatin1Char(';') + series + QLatin1Char(';') + number + QLatin1Char(';')
               + amounts + QStringLiteral(";0!?>");
    }
    case TMarkDevice::Samtec:
        // Exemption and charges follow the amounts in fields of their own, which stay there empty
        // when there is nothing to write.
        return QStringLiteral("<=BEGIN=>")
               + QStringList{doc.issuerAfm, custVat, doc.cardNum, type, series, number, amounts, QStringLiteral("0")}.join(QLatin1Char(';'))
               + QLatin1Char(';') + (exemption.isEmpty() ? QString() : QLatin1Char('#') + exemption) + QLatin1Char(';')
               + (hasCharges ? QLatin1Char('$') + chargesText : QString()) + QStringLiteral(";<=END=>");
    case TMarkDevice::AfpSbox:
        return QStringLiteral("<!")
               + QStringList{type, number, series, custVat, doc.cardNum, amounts, exemption, chargesText, QString(),
                             doc.emailMode ? doc.email : QString(), QString(), QString()}
                     .join(QLatin1Char(';'))
               + QStringLiteral(";>");
    case TMarkDevice::Synthex: {
        const QString when = doc.invDate.toString(QStringLiteral("yyyyMMdd")) + doc.invStTime.toString(QStringLiteral("HHmm"));
        // Exemption and charges stand bare, without # and $. The comma of a grouped amount does
        // not split a field, because the separator is a semicolon.
        return QStringList{doc.issuerAfm, custVat, doc.cardNum, when, type, series, number, exemption, chargesText, amounts,
                           QStringLiteral("0")}
            .join(QLatin1Char(';'));
    }
    }
    return {};
}

} // namespace qv
