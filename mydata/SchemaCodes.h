#pragma once

#include <QString>

#include <string_view>

namespace qv::mydata {

// Whether a code is one of the values that the myDATA schema 1.0.12 allows
// (compared exactly, letter case included).
bool IsCountryCode(const QString& code);
bool IsCurrencyCode(const QString& code);
bool IsInvoiceTypeCode(const QString& code);
bool IsIncomeClassificationType(const QString& code);
bool IsIncomeClassificationCategory(const QString& code);
bool IsExpensesClassificationType(const QString& code);
bool IsExpensesClassificationCategory(const QString& code);

// The same for a code's UTF-8 text as it stands in a document.
bool IsCountryCode(std::string_view code);
bool IsCurrencyCode(std::string_view code);
bool IsInvoiceTypeCode(std::string_view code);
bool IsIncomeClassificationType(std::string_view code);
bool IsIncomeClassificationCategory(std::string_view code);
bool IsExpensesClassificationType(std::string_view code);
bool IsExpensesClassificationCategory(std::string_view code);

} // namespace qv::mydata
