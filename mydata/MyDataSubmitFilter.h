#pragma once

#include "shell/app/MyDataRec.h"
#include "shell/db/SqlFilter.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace qv {

class Database;

// What the user chose in the myDATA submission window's filter.
struct TMyDataSubmitCriteria {
    QString markFrom;
    QString markTo;
    QDate dateFrom; // null: no date chosen
    QDate dateTo;   // null: the from-date's day only
    QList<int> invoiceTypeIds;
    std::optional<int> sInfo;
};

// The days a submission window's period covers, both included: an empty
// from-date is the empty date (30/12/1899), before every document; an empty
// to-date is the from-date's day.
struct TSubmissionDays {
    QDate first;
    QDate last;
};
TSubmissionDays SubmissionWindowDays(const QDate& from, const QDate& to);

// The MARK condition: a range when both texts are given, the one MARK (a
// trailing "*" dropped) when only the first is, none without the first.
SqlFilter BuildMarkFilter(const QString& from, const QString& to);

// What goes to myDATA directly while the company transmits through an
// e-invoicing provider of this submit type: what the provider does not take,
// so that each document has one road. The provider's runs take the documents
// of its group (type 0 every kind, 1 wholesale, 2 retail: ProviderGroupSaleKinds)
// that are dated from its start on and not numbered by hand; myDATA takes,
// as the routing has it, the retail kinds for type 1 and the other kinds for
// type 2, and for any type what is numbered by hand or dated before the
// provider's start (an invalid start: none). One condition over the
// submission listing's columns (ParoxosInvType, IsManual, MyData_DHissueDate);
// nothing for a submit type the routing does not know.
SqlFilter MyDataDirectShare(int submitType, const QDate& providerStart);
// The kinds of that share, over a column of the sales kind (SrSaleMv): the
// retail group's for type 1, the others for type 2; empty for any other type.
QString MyDataDirectKinds(int submitType, const QString& saleKindColumn);

// The conditions of the submission listing: the user's criteria, then what is
// always left out (documents not transmitted, before the myDATA start date,
// handed to a provider, already transmitted or cancelled, and goods-movement
// documents before the goods-movement start date).
SqlFilter BuildMyDataSubmitFilter(const TMyDataSubmitCriteria& criteria, const TMyDataRec& rec,
                                  const QDateTime& myDataStartDate);

// The myDATA document types for the windows' pickers: id and "code - name", in code order.
QList<std::pair<int, QString>> MyDataInvoiceTypes(Database& db);

// The period choices of the window, in their order.
QStringList MyDataDateChoices();

struct TMyDataDateRange {
    QDate from;          // null: cleared
    QDate to;            // null: cleared
    bool toShown = false; // the to-date and its label are shown
    bool editable = false;
};

// The dates a period choice sets, as of today.
TMyDataDateRange MyDataDateRange(int choice, const QDate& today);

} // namespace qv
