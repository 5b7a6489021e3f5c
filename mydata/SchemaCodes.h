#pragma once

#include <QString>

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

} // namespace qv::mydata
