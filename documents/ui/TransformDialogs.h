#pragma once

#include "documents/TTranformDocsService.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QTableWidget;

namespace qv {

class Database;

// "Μετασχηματισμός παραστατικού": the series one document is turned into.
// A series without targets is refused before the dialog is made
// (TransformTargets raises).
class TfrPrepareTrfInvo : public QDialog {
    Q_OBJECT
public:
    TfrPrepareTrfInvo(Database& db, int seriesId, const QString& invCode, const QString& seriesCode,
                      QWidget* parent = nullptr);
    // The chosen target series after OK.
    int TrfSeries() const { return m_trfSeries; }
    QComboBox* targets() const { return m_targets; }
    void btnExecuteClick(); // "Εκτέλεση"

    static inline const QString NoChoice = QStringLiteral("Δεν έχετε επιλέξει σειρά\r\nγια μετασχηματισμό!");

private:
    QComboBox* m_targets = nullptr;
    int m_trfSeries = 0;
};

// "Προήλθε από": the documents a document was built from; "Προβολή" opens
// the chosen one in the editor.
class TfrTransferredFrom : public QDialog {
    Q_OBJECT
public:
    using DocumentOpener = std::function<void(QWidget* parent, int invId)>;
    TfrTransferredFrom(Database& db, int invId, DocumentOpener openDocument, QWidget* parent = nullptr);
    QTableWidget* grid() const { return m_grid; }
    void aGetInvoice(); // "Προβολή"
    // Keeps the grid's column layout on this workstation as the dialog closes.
    void done(int result) override;

    static inline const QString NoRows = QStringLiteral("Δεν βρέθηκαν εγγραφές!");
    static inline const QString LayoutName = QStringLiteral("TfrTransferredFrom.dbgTransferredFrom");

private:
    QList<TTransferredFrom> m_rows;
    DocumentOpener m_openDocument;
    QTableWidget* m_grid = nullptr;
};

} // namespace qv
