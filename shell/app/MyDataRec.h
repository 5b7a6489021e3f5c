#pragma once

#include <QDateTime>
#include <QString>

namespace qv {

// The company's myDATA and e-invoicing provider settings, read from the
// company row joined with its provider as they stand when an act starts
// (TDmMain::FreshMyDataRec). A null date-time is the "no date set" value.
// The date checks are the copy's own, so an act that read its copy decides
// every check by it, whatever another act reads meanwhile.
struct TMyDataRec {
    QDateTime MyDataStartDate;
    bool MyDataAutoSubmit = false;
    bool IsParoxos = false;
    int ParoxosSubmitType = -1;
    QDateTime ParoxosStartDate;
    QString ParoxosServerUrl;
    QString ParoxosLoginUrl;
    QString ParoxosLoginName;
    QString ParoxosLoginPass;
    QString ParoxosApiKey;
    int ParoxosId = -1;
    bool ParoxosIsActive = false;
    int ParoxosServerPort = -1;
    QString CompanyVatNum;
    int Company = 0;
    QDateTime MyDataStartDateDiak;

    // Whether a document dated invDate is on or after the myDATA start.
    // Raises NoMyDataStartDate when the company has none.
    bool CheckMyDataInvDate(const QDateTime& invDate) const;
    // A goods-movement document's day beside the goods-movement start: -1
    // after it, 0 on its day, 1 before it, 2 when the company has none.
    int CheckMyDataDiakInvDate(const QDateTime& invDate) const;

    static inline const QString NoMyDataStartDate = QStringLiteral("Παρακαλώ επιλέξτε ημερομηνία έναρξης του myDATA.");
};

// ParoxosId of the e-invoicing providers.
namespace Provider {
constexpr int Own = 1;
constexpr int Epsilon = 2;
} // namespace Provider

} // namespace qv
