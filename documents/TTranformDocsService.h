#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace qv {

class Database;

// Carries one multi-document transformation from the dialogs that choose it
// to the document module: the source documents in the order they were added,
// the target series, the date and whether the new lines keep the source
// prices. One instance for the program, made on first use; freeing it makes
// the next GetInstance() start a new one.
class TTranformDocsService {
public:
    static TTranformDocsService& GetInstance();
    static void FreeInstance();

    void AddIdToList(int invId) { m_invList.append(invId); }
    // Empties the list and resets the date, series and keep-prices choice.
    void ClearFields();

    const QList<int>& InvList() const { return m_invList; }
    QDate NewDocDate() const { return m_newDocDate; }
    int NewDocSeries() const { return m_newDocSeries; }
    bool NewDocKeepPrices() const { return m_newDocKeepPrices; }
    void SetNewDocDate(const QDate& date) { m_newDocDate = date; }
    void SetNewDocSeries(int seriesId) { m_newDocSeries = seriesId; }
    void SetNewDocKeepPrices(bool keep) { m_newDocKeepPrices = keep; }

private:
    TTranformDocsService() = default;

    QList<int> m_invList;
    QDate m_newDocDate;
    int m_newDocSeries = 0;
    bool m_newDocKeepPrices = false;
};

// A series a document may be transformed into, as the choice list shows it:
// its id and "id-code-name".
struct TTransformTarget {
    int SeriesTrfTo = 0;
    QString DropDownList;
};

// The series that documents of a series may be transformed into, in the order
// the table gives them. Raises "Δεν έχετε ορίσει σειρά μετασχηματισμού..."
// naming the series when there is none.
QList<TTransformTarget> TransformTargets(Database& db, int seriesId, const QString& seriesCode);

// A document a transformed document was built from.
struct TTransferredFrom {
    int InvID = 0;
    int SeriesID = 0;
    int InvNum = 0;
    QDateTime InvDate;
    QDateTime InvStTime;
    int CustID = 0;
    QString CustName;
    QString PrintName;
    QString InvCode;
    QDateTime InvDispatchDate;
};

// The documents the document was built from (TTransformations), each once.
QList<TTransferredFrom> TransferredFrom(Database& db, int invId);

} // namespace qv
