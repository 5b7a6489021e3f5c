/*
 * Answers whether a code stands on one of seven constant lists, by a plain walk that stops at the
 * first match. Each question function at the end hands its own list to a contains template, which
 * has two forms: one converts a QString to UTF-8 first, the other compares a UTF-8 view in place.
 * The calls share no changing state, so they can come in any order. An unknown or empty code is
 * answered with a plain false, and telling the user about it is left to the caller.
 */
#include "mydata/SchemaCodes.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace qv::mydata {

namespace {

// The enumerations of the schema version 1.0.12, value for value.

constexpr const char* kCountries[] = {
    "AD", "AE", "AF", "AG", "AI", "AL", "AM", "AN", "AO", "AQ", "AR", "AS", "AT", "AU", "AW", "AX", "AZ",
    "BA", "BB", "BD", "BE", "BF", "BG", "BH", "BI", "BJ", "BL", "BM", "BN", "BO", "BR", "BS", "BT", "BV",
    "BW", "BY", "BZ", "CA", "CC", "CD", "CF", "CG", "CH", "CI", "CK", "CL", "CM", "CN", "CO", "CR", "CU",
    "CV", "CX", "CY", "CZ", "DE", "DJ", "DK", "DM", "DO", "DZ", "EC", "EE", "EG", "EH", "ER", "ES", "ET",
    "FI", "FJ", "FK", "FM", "FO", "FR", "GA", "GB", "GD", "GE", "GF", "GG", "GH", "GI", "GL", "GM", "GN",
    "GP", "GQ", "GR", "GS", "GT", "GU", "GW", "GY", "HK", "HM", "HN", "HR", "HT", "HU", "ID", "IE", "IL",
    "IM", "IN", "IO", "IQ", "IR", "IS", "IT", "JE", "JM", "JO", "JP", "KE", "KG", "KH", "KI", "KM", "KN",
    "KP", "KR", "KW", "KY", "KZ", "LA", "LB", "LC", "LI", "LK", "LR", "LS", "LT", "LU", "LV", "LY", "MA",
    "MC", "MD", "ME", "MF", "MG", "MH", "MK", "ML", "MM", "MN", "MO", "MP", "MQ", "MR", "MS", "MT", "MU",
    "MV", "MW", "MX", "MY", "MZ", "NA", "NC", "NE", "NF", "NG", "NI", "NL", "NO", "NP", "NR", "NU", "NZ",
    "OC", "OM", "PA", "PE", "PF", "PG", "PH", "PK", "PL", "PM", "PN", "PR", "PS", "PT", "PW", "PY", "QA",
    "RE", "RO", "RS", "RU", "RW", "SA", "SB", "SC", "SD", "SE", "SG", "SH", "SI", "SJ", "SK", "SL", "SM",
    "SN", "SO", "SR", "ST", "SV", "SY", "SZ", "TC", "TD", "TF", "TG", "TH", "TJ", "TK", "TL", "TM", "TN",
    "TO", "TR", "TT", "TV", "TW", "TZ", "UA", "UG", "UM", "US", "UY", "UZ", "VA", "VC", "VE", "VG", "VI",
    "VN", "VU", "WF", "WS", "YE", "YT", "ZA", "ZM", "ZW"
};

// Withdrawn currencies such as EEK, LTL and LVL stay here because the list follows the schema and
// not today's ISO 4217. Bringing it up to date with ISO would change which documents pass.
constexpr const char* kCurrencies[] = {
    "AED", "AFN", "ALL", "AMD", "ANG", "AOA", "ARS", "AUD", "AWG", "AZN", "BAM", "BBD", "BDT", "BGN", "BHD",
    "BIF", "BMD", "BND", "BOB", "BOV", "BRL", "BSD", "BTN", "BWP", "BYR", "BZD", "CAD", "CDF", "CHF", "CLF",
    "CLP", "CNY", "COP", "COU", "CRC", "CUC", "CUP", "CVE", "CZK", "DJF", "DKK", "DOP", "DZD", "EEK", "EGP",
    "ERN", "ETB", "EUR", "FJD", "FKP", "GBP", "GEL", "GHS", "GIP", "GMD", "GNF", "GTQ", "GWP", "GYD", "HKD",
    "HNL", "HRK", "HTG", "HUF", "IDR", "ILS", "INR", "IQD", "IRR", "ISK", "JMD", "JOD", "JPY", "KES", "KGS",
    "KHR", "KMF", "KPW", "KRW", "KWD", "KYD", "KZT", "LAK", "LBP", "LKR", "LRD", "LSL", "LTL", "LVL", "LYD",
    "MAD", "MDL", "MGA", "MKD", "MMK", "MNT", "MOP", "MRO", "MUR", "MVR", "MWK", "MXN", "MXV", "MYR", "MZN",
    "NAD", "NGN", "NIO", "NOK", "NPR", "NZD", "OMR", "PAB", "PEN", "PGK", "PHP", "PKR", "PLN", "PYG", "QAR",
    "RON", "RSD", "RUB", "RWF", "SAR", "SBD", "SCR", "SDG", "SEK", "SGD", "SHP", "SLL", "SOS", "SRD", "STD",
    "SVC", "SYP", "SZL", "THB", "TJS", "TMT", "TND", "TOP", "TRY", "TTD", "TVD", "TWD", "TZS", "UAH", "UGX",
    "USD", "UYU", "UZS", "VEF", "VND", "VUV", "WST", "XAF", "XCD", "XOF", "XPD", "XPF", "YER", "ZAR", "ZMK",
    "ZWL"
};

// These are texts, not numbers: 13.3 and 13.30 are two separate entries, as are 14.3 and 14.30,
// and read as decimals each pair would become one. The codes 4 and 12 stand without a second part,
// so 4.0 is not found.
constexpr const char* kInvoiceTypes[] = {
    "1.1", "1.2", "1.3", "1.4", "1.5", "1.6", "2.1", "2.2", "2.3", "2.4", "3.1", "3.2", "4", "5.1", "5.2",
    "6.1", "6.2", "7.1", "8.1", "8.2", "8.4", "8.5", "8.6", "9.3", "11.1", "11.2", "11.3", "11.4", "11.5",
    "12", "13.1", "13.2", "13.3", "13.4", "13.30", "13.31", "14.1", "14.2", "14.3", "14.4", "14.5", "14.30",
    "14.31", "15.1", "16.1", "17.1", "17.2", "17.3", "17.4", "17.5", "17.6"
};

// Not in sorted order (E3_598_001 comes after E3_881_004), so a binary search would miss entries.
// E3_598_002 is absent here and stands among the expenses types.
constexpr const char* kIncomeTypes[] = {
    "E3_106", "E3_205", "E3_210", "E3_305", "E3_310", "E3_318", "E3_561_001", "E3_561_002", "E3_561_003",
    "E3_561_004", "E3_561_005", "E3_561_006", "E3_561_007", "E3_562", "E3_563", "E3_564", "E3_565", "E3_566",
    "E3_567", "E3_568", "E3_570", "E3_595", "E3_596", "E3_597", "E3_880_001", "E3_880_002", "E3_880_003",
    "E3_880_004", "E3_881_001", "E3_881_002", "E3_881_003", "E3_881_004", "E3_598_001", "E3_598_003"
};

// A longer code can begin with a shorter one, as category1_10 does with category1_1, so a match
// has to cover the whole text and not just its beginning.
constexpr const char* kIncomeCategories[] = {
    "category1_1", "category1_2", "category1_3", "category1_4", "category1_5", "category1_6", "category1_7",
    "category1_8", "category1_9", "category1_10", "category1_95", "category3"
};

// Some codes stand in the income list too, such as E3_106, E3_205 and E3_881_001, so finding a
// code here does not prove that it is an expense. The caller has to know which side it is asking
// about.
constexpr const char* kExpensesTypes[] = {
    "E3_101", "E3_102_001", "E3_102_002", "E3_102_003", "E3_102_004", "E3_102_005", "E3_102_006", "E3_104",
    "E3_201", "E3_202_001", "E3_202_002", "E3_202_003", "E3_202_004", "E3_202_005", "E3_204", "E3_207",
    "E3_209", "E3_301", "E3_302_001", "E3_302_002", "E3_302_003", "E3_302_004", "E3_302_005", "E3_304",
    "E3_307", "E3_309", "E3_312", "E3_313_001", "E3_313_002", "E3_313_003", "E3_313_004", "E3_313_005",
    "E3_315", "E3_581_001", "E3_581_002", "E3_581_003", "E3_582", "E3_583", "E3_584", "E3_585_001",
    "E3_585_002", "E3_585_003", "E3_585_004", "E3_585_005", "E3_585_006", "E3_585_007", "E3_585_008",
    "E3_585_009", "E3_585_010", "E3_585_011", "E3_585_012", "E3_585_013", "E3_585_014", "E3_585_015",
    "E3_585_016", "E3_586", "E3_587", "E3_588", "E3_589", "E3_881_001", "E3_881_002", "E3_881_003",
    "E3_881_004", "E3_882_001", "E3_882_002", "E3_882_003", "E3_882_004", "E3_883_001", "E3_883_002",
    "E3_883_003", "E3_883_004", "VAT_361", "VAT_362", "VAT_363", "VAT_364", "VAT_365", "VAT_366", "E3_103",
    "E3_203", "E3_303", "E3_208", "E3_308", "E3_314", "E3_106", "E3_205", "E3_305", "E3_210", "E3_310",
    "E3_318", "E3_598_002", "NOT_VAT_295"
};

// Unlike the types, the categories of the two sides share no value: these begin with category2_,
// while the income ones begin with category1_ or are category3.
constexpr const char* kExpensesCategories[] = {
    "category2_1", "category2_2", "category2_3", "category2_4", "category2_5", "category2_6", "category2_7",
    "category2_8", "category2_9", "category2_10", "category2_11", "category2_12", "category2_13",
    "category2_14", "category2_95"
};

// N is taken from the array itself, so a value added to a list is searched without a count to keep
// in step.
template <size_t N>
bool contains(const char* const (&values)[N], const QString& code)
{
    // The converted bytes are held in a local because the search reads them through a bare
    // pointer; they must live until any_of returns. A null QString converts to empty text, which
    // equals no entry.
    const QByteArray text = code.toUtf8();
    return std::any_of(std::begin(values), std::end(values),
                       [&](const char* v) { return std::strcmp(v, text.constData()) == 0; });
}

// A view carries a length and need not end in a zero byte, so strcmp cannot be used on it as in
// the QString form.
template <size_t N>
bool contains(const char* const (&values)[N], std::string_view code)
{
    // This also guards the comparison below, which reads code[0], and an empty view has no first
    // character to read.
    if (code.empty())
        return false; // no list holds an empty code
    // The order of the tests matters. The first character cheaply drops most entries, and the
    // equal length must be known before memcmp, which would otherwise read past the end of a
    // shorter entry. For the code 13.3 the entry 13.30 passes the first test but fails on length,
    // 5 against 4.
    return std::any_of(std::begin(values), std::end(values), [&](const char* v) {
        return v[0] == code[0] && std::strlen(v) == code.size() && std::memcmp(v, code.data(), code.size()) == 0;
    });
}

} // namespace

bool IsCountryCode(const QString& code) { return contains(kCountries, code); }
// Nothing is trimmed or changed in case before the search: EUR is found, while eur, or EUR with a
// space after it, is not.
bool IsCurrencyCode(const QString& code) { return contains(kCurrencies, code); }
bool IsInvoiceTypeCode(const QString& code) { return contains(kInvoiceTypes, code); }
// E3_561_001 passes here alone, E3_598_002 passes only as an expenses type, and E3_881_001 passes
// both questions.
bool IsIncomeClassificationType(const QString& code) { return contains(kIncomeTypes, code); }
bool IsIncomeClassificationCategory(const QString& code) { return contains(kIncomeCategories, code); }
bool IsExpensesClassificationType(const QString& code) { return contains(kExpensesTypes, code); }
bool IsExpensesClassificationCategory(const QString& code) { return contains(kExpensesCategories, code); }

// These forms make no copy of the text, so the bytes behind the view need to stay valid only until
// the call returns.
bool IsCountryCode(std::string_view code) { return contains(kCountries, code); }
bool IsCurrencyCode(std::string_view code) { return contains(kCurrencies, code); }
bool IsInvoiceTypeCode(std::string_view code) { return contains(kInvoiceTypes, code); }
bool IsIncomeClassificationType(std::string_view code) { return contains(kIncomeTypes, code); }
bool IsIncomeClassificationCategory(std::string_view code) { return contains(kIncomeCategories, code); }
bool IsExpensesClassificationType(std::string_view code) { return contains(kExpensesTypes, code); }
bool IsExpensesClassificationCategory(std::string_view code) { return contains(kExpensesCategories, code); }

} // namespace qv::mydata
