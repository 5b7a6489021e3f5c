#pragma once

#include "purchases/PurchaseWriter.h"
#include "reports/Report.h"
#include "shell/db/Transaction.h"
#include "tests/documents/DocumentDbFixture.h"

#include <QSqlQuery>
#include <ostream>

// Texts in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace qv::test {

// A company with a few documents of May 2024 (the clock's month) and one of
// April, saved and issued through the document module, with their ledger rows:
//   A invoice ΤΙΠ, wholesale customer: 10 × 000004 at 10.00, 24 %: net 100.00, VAT 24.00 (quantity direction 0)
//   B credit note ΠΤΔΑ, wholesale customer: 2 × 000004: net 20.00, VAT 4.80, both directions -1
//   F invoice ΤΙΠ, retail customer, 6 May 12:00: 3 × 000003 at 10.00, 13 %: net 30.00, VAT 3.90 (paid in cash)
//   C services invoice ΤΠΥ, retail customer, 6 May 23:30: 1 × 000005 at 100.00, 24 %: net 100.00, VAT 24.00,
//     both directions +1 (paid in cash)
//   D invoice ΤΙΠ, retail customer, 5 × 000004, saved but not issued (number 0)
//   E invoice ΤΙΠ, wholesale customer, 15 April 2024: 1 × 000004: net 10.00, VAT 2.40
// A collection of 50.00 from the wholesale customer on 12 May closes the ledger.
class ReportDbTest : public DocumentDbTest {
protected:
    void SetUp() override
    {
        DocumentDbTest::SetUp();
        if (IsSkipped())
            return;
        clock.set(QDateTime(QDate(2024, 4, 15), QTime(9, 0)));
        docE = issue(kInvoice, kWholesaleCustomer, {{QStringLiteral("000004"), 1}});
        clock.set(QDateTime(QDate(2024, 5, 2), QTime(9, 0)));
        docA = issue(kInvoice, kWholesaleCustomer, {{QStringLiteral("000004"), 10}});
        clock.set(QDateTime(QDate(2024, 5, 3), QTime(11, 0)));
        docB = issue(kCreditNote, kWholesaleCustomer, {{QStringLiteral("000004"), 2}});
        clock.set(QDateTime(QDate(2024, 5, 6), QTime(12, 0)));
        docF = issue(kInvoice, kRetailCustomer, {{QStringLiteral("000003"), 3}});
        clock.set(QDateTime(QDate(2024, 5, 6), QTime(23, 30)));
        docC = issue(kServicesInvoice, kRetailCustomer, {{QStringLiteral("000005"), 1}});
        clock.set(QDateTime(QDate(2024, 5, 7), QTime(12, 0)));
        startInvoice(kRetailCustomer);
        addLine(QStringLiteral("000004"), 5);
        save();
        docD = dm->doc().header().InvID;
        dm.reset();
        db().exec(QStringLiteral("INSERT INTO TAKINGS (CustID, TakingsDate, TakingsNum, TkngsDebit, TkngsCredit, Remarks, "
                                 "TypeKind, IsInvoice) VALUES (?, ?, 1, 0, 50, 'Είσπραξη', 0, 0)"),
                  {kWholesaleCustomer, QDateTime(QDate(2024, 5, 12), QTime(10, 0))});
        clock.set(QDateTime(QDate(2024, 5, 10), QTime(10, 20, 30)));
    }

    struct Line {
        QString code;
        double qty;
    };

    int issue(int seriesId, int custId, const QList<Line>& lines)
    {
        startNew(seriesId, custId, custId == kRetailCustomer ? QStringLiteral("000000000") : QStringLiteral("1"));
        for (const Line& l : lines)
            addLine(l.code, l.qty);
        save();
        EXPECT_TRUE(dm->printInvoice());
        const int id = dm->doc().header().InvID;
        dm.reset();
        return id;
    }

    // A purchase stored as the download and the bridge store one: through the
    // purchases writer, its totals signed by its myDATA type, with its supplier movement.
    void storePurchase(const QString& mark, const QString& typeCode, double net, double vat, const QDateTime& date)
    {
        purchases::TPurchaseWriter writer(db());
        purchases::TPurchase p;
        p.Mark = mark;
        p.Series = QStringLiteral("Α");
        p.InvNum = mark;
        p.CustID = kWholesaleCustomer;
        p.MyData_invoiceTypeID = writer.InvoiceTypeId(typeCode);
        p.InvDate = date;
        purchases::TPurchaseWriter::SetTotals(p, {net, vat, 0, 0, 0, 0, 0, net + vat},
                                              purchases::TPurchaseWriter::SignOfType(p.MyData_invoiceTypeID));
        Transaction tx(db());
        writer.Write(p);
        tx.commit();
    }

    static reports::ReportSelection May()
    {
        reports::ReportSelection s;
        s.dates = {QDate(2024, 5, 1), QDate(2024, 5, 31)};
        return s;
    }

    // The rows of a run of the report for the choices (see Rows).
    QStringList run(reports::ReportDefinition definition, const reports::ReportSelection& s, const QStringList& fields)
    {
        reports::TReport report(db(), std::move(definition));
        report.run(s);
        return Rows(report, fields);
    }

    // The rows of a run's result, each "field=value" of the named fields
    // joined with "|", numbers with two decimals.
    static QStringList Rows(reports::TReport& report, const QStringList& fields)
    {
        QStringList out;
        for (int i = 0; i < report.list().rowCount(); ++i) {
            QStringList cells;
            for (const QString& f : fields) {
                const QVariant v = report.list().value(i, f);
                const bool number = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int
                                    || v.typeId() == QMetaType::LongLong;
                cells << (number && v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'f', 2)
                                                                    : v.toString());
            }
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    int docA = 0, docB = 0, docC = 0, docD = 0, docE = 0, docF = 0;
};

} // namespace qv::test
