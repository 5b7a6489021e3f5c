#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

struct sqlite3;

namespace qv {

class Dialect;

// The scalar functions that the company database offers to its views and to
// the program's queries: VatPercent, VatAcnEsEx, VatMyData, fnCheckmyDataInfo,
// fnGetmyDataCharsCategory, fnGetmyDataCharsType and TryConvertInt.
//
// Each body exists once. The ones that read tables are one SELECT text with
// numbered parameters (?1, ?2...): PostgreSQL gets it as an SQL function,
// SQLite runs it through its own handle, prepared once per connection. The
// classification functions are rule tables evaluated here and turned into one
// CASE for PostgreSQL.

// The statements that create the functions on PostgreSQL (none on SQLite,
// where RegisterSchemaFunctions adds them to every connection).
QStringList SchemaFunctionStatements(const Dialect& dialect);

// The statement that replaces one function on PostgreSQL, for an upgrade that
// changes it ({FUNCTION:name:arity} in a script); none on SQLite, which has
// every version registered. Known: fnGetmyDataCharsType with 4 or 5 arguments.
QStringList SchemaFunctionStatement(const Dialect& dialect, const QString& name, int arity);

// Adds the functions to an open SQLite connection. The ones that read tables
// keep their prepared statement between calls; ReleaseSchemaFunctions lets
// those go, and must run before the connection closes.
void RegisterSchemaFunctions(sqlite3* handle);
void ReleaseSchemaFunctions(sqlite3* handle);

// The classification rules, first match wins; a null argument matches only
// a rule that accepts any value. Null when no rule matches.
QVariant MyDataCharsCategory(const QVariant& invoiceTypeId, const QVariant& mtrlAcnId);
// The fifth argument, the item's accounting category, is accepted for the
// upgraded signature; no rule depends on it.
QVariant MyDataCharsType(const QVariant& charsCategoryId, const QVariant& invoiceTypeId, const QVariant& custAcn,
                         const QVariant& exemption, const QVariant& mtrlAcnId = QVariant());

// A text that holds a whole number in the range of a 4-byte integer (blanks
// around it and a sign allowed), else null.
QVariant TryConvertIntValue(const QVariant& value);

// The VAT rates that rows of documents need: a query of the rate (Rate) of each
// VatCat, day (RateDay) and LowVat flag (RateLow) among `rows`, a table or CTE
// with the columns VatCat, InvDate and LowVat, each worked out once by
// VatPercent. VatRateJoin joins it to a row of those columns (alias) and
// VatRateOf gives the row's rate as the views reckon it (none at LowVat 2).
QString VatRatesSql(const Dialect& dialect, const QString& rows);
// The same query as a common table expression `name` of a WITH clause, for an
// outer join (VatRateJoin). SQLite makes it before its readers run: a CTE read
// once is otherwise flattened into the join, which then calls VatPercent, a
// query, for every row it joins instead of once per rate.
QString VatRatesCte(const Dialect& dialect, const QString& name, const QString& rows);
QString VatRateJoin(const Dialect& dialect, const QString& alias, const QString& rates);
QString VatRateOf(const QString& alias, const QString& rates);

// V_InvoiceVat's rows of the documents whose InvID is in `keys` (a list such
// as "(?, ?)"), every column but AcnEsEx, as the view of the database's engine
// gives them (its body differs by engine since upgrade 62: the same sums, in
// the same order, rounded the same way), with each VAT rate worked out once
// per VAT category, day and reduced-rate flag (VatRatesSql) where the view
// calls VatPercent and VatAcnEsEx for every row. InvoiceVatRowsValues gives
// the values to bind: keyValues as many times as the text lists the keys.
QString InvoiceVatRowsSql(const Dialect& dialect, const QString& keys);
QVariantList InvoiceVatRowsValues(const Dialect& dialect, const QVariantList& keyValues);

} // namespace qv
