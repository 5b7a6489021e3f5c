#pragma once

#include "printing/ReportData.h"

#include <QString>
#include <QVariant>

namespace qv {

class Database;

// The workstation whose APPLPARAMS row sets the print (TDmMain's vClntSrv, vClntVlSer).
struct TPrintWorkstation {
    int isClnt = 0;
    QString clntSer;
};

// The data sets that a document's templates read, opened for one document:
// "InvoiceHeader", "InvoiceDetails", "InvoiceVatAnal", "InvExpensesAnal",
// "InvoiceCompany", "AppParameters", "GetBalance", "InvSignatures",
// "Provider" (open only when the company transmits through a provider) and
// "FormHeader" (filled from a special form's CSV file, else empty); besides
// them our own "InvoiceDiscounts" (PricesWithVat: the lines' prices and values
// include VAT; LinesValue: the lines' quantity × price before discounts;
// Discounts: the lines' and the document's discounts, all on the lines'
// footing) and the lines' LineValue (the value on its price's footing).
// "GetBalance" is the customer's ledger at the document's place: PrevBalance
// before it, TotBalance (TotDebit, TotCredit) with its own rows.
// The company's registry login (CHKAFMUSRNAME, CHKAFMPASSWD) is never read:
// its fields stay empty, so no template can print it.
class TPrintInvData {
public:
    static const QStringList HeaderFields, DetailFields, VatAnalFields, ExpensesFields, CompanyFields,
        ParameterFields, BalanceFields, SignatureFields, ProviderFields, FormHeaderFields, DiscountFields;

    explicit TPrintInvData(Database& db) : m_db(db) {}

    // Opens every data set for the document; false when it has no header row.
    bool open(int invId, const TPrintWorkstation& workstation);
    void close();

    ReportData& data() { return m_data; }
    const ReportData& data() const { return m_data; }

    // Values of the single-row data sets (null when there is no row).
    QVariant header(const QString& field) const { return value("InvoiceHeader", field); }
    QVariant company(const QString& field) const { return value("InvoiceCompany", field); }
    QVariant parameter(const QString& field) const { return value("AppParameters", field); }
    QString headerText(const QString& field) const;
    int headerInt(const QString& field) const { return header(field).toInt(); }
    bool headerFlag(const QString& field) const { return header(field).toInt() != 0; }
    QString parameterText(const QString& field) const;
    int parameterInt(const QString& field) const { return parameter(field).toInt(); }
    bool parameterFlag(const QString& field) const { return parameter(field).toInt() != 0; }
    // The series' prices include VAT (retail prices, VAT mode 1), and so the lines' values.
    bool pricesWithVat() const;

    const ReportDataSet& set(const char* name) const;

    // The file name of a special print form (SRPRINTFORMS), empty when none.
    QString formFileName(const QVariant& formId) const;

    // Fills "FormHeader" from <reportsFolder>/<form name without its first
    // character>.csv; the set stays empty when the file is missing.
    void LoadFormHeaderCsv(const QString& reportsFolder, const QString& srFileName);

private:
    QVariant value(const char* set, const QString& field) const;

    Database& m_db;
    ReportData m_data;
};

} // namespace qv
