#pragma once

#include <QString>

namespace qv {

class Database;

// Gives every document series the mark of the tax authority's approval
// ("σειρά θεώρησης") before the first document is issued: the code gets
// "-" + mark, the name " Σειρά " + mark, SeriesSr the mark.
class SeriesInitialisation {
public:
    enum class Result { Initialised, DocumentsPresent };

    // The column sizes of SERIES the new values must fit.
    static constexpr int SeriesCodeLength = 10;
    static constexpr int SeriesNameLength = 100;
    static constexpr int SeriesSrLength = 15;

    // Raises qv::Error for an empty mark or one that would not fit a series;
    // answers DocumentsPresent (nothing changed) once a document exists.
    // Every series changes in one transaction: all or none.
    static Result Run(Database& db, const QString& mark);

    static inline const QString EmptyMark =
        QStringLiteral("Πρέπει να συμπληρώσετε σειρά θεώρησης\r\nγια να γίνει η ενημέρωση.");
    static inline const QString DocumentsPresent =
        QStringLiteral("Υπάρχουν καταχώρημενα παραστατικά! Δεν μπορεί να γίνει η αρχικοποιήση!");
};

} // namespace qv
