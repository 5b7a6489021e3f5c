#pragma once

#include "shell/db/Database.h"

#include <QDate>
#include <QString>

namespace qv::purchases::test {

// A document of mdx_Invoice as the download stores it, for fixtures.
struct DownloadedDoc {
    qint64 mark = 0;
    QString vat{};
    QString name{};
    QString type = QStringLiteral("1.1");
    QString series = QStringLiteral("A");
    QString aa = QStringLiteral("1");
    QDate issued = QDate(2025, 3, 5);
    double net = 100;
    double vatAmount = 24;
    double gross = 124;
    int source = 0;
    QString country{};
    QString street{};
    QString city{};
    QString zip{};
    double withheld = 0;
};

inline void StoreDownloaded(Database& db, const DownloadedDoc& d)
{
    db.exec(QStringLiteral("INSERT INTO mdx_Invoice (Mark, Uid, IssuerVatNumber, IssuerName, IssuerCountry, IssuerStreet, "
                           "IssuerCity, IssuerPostalCode, Series, AA, IssueDate, InvoiceType, TotalNetValue, TotalVatAmount, "
                           "TotalWithheldAmount, TotalGrossValue, Source, BridgeProcessed) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
            {d.mark, QStringLiteral("UID%1").arg(d.mark), d.vat.isNull() ? QVariant() : QVariant(d.vat),
             d.name.isNull() ? QVariant() : QVariant(d.name), d.country, d.street, d.city, d.zip, d.series, d.aa,
             d.issued.isValid() ? QVariant(d.issued) : QVariant(), d.type, d.net, d.vatAmount, d.withheld, d.gross,
             d.source});
}

} // namespace qv::purchases::test
