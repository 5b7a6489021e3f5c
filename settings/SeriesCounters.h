#pragma once

#include <QString>

namespace qv {

class Database;
class TDmMain;

// The yearly reset of the series counters (TFrmZeroSeriesYear's work): only
// while no document is dated in the current year.
class SeriesCounterReset {
public:
    SeriesCounterReset(Database& db, TDmMain& dm) : m_db(db), m_dm(dm) {}

    // A document of the current year exists (a cancelled one too).
    bool refused();
    // Sets every series counter to 0 in one transaction, which finds no
    // document of the year first; false (nothing changed) when it finds one.
    bool reset();

    static inline const QString DocumentsPresent =
        QStringLiteral("Υπαρχουν καταχωρημένα τιμολόγια δεν μπορεί να γίνει μηδενισμός!");
    static inline const QString Done = QStringLiteral("Ο μηδενισμός σειρών εγίνε με επιτυχία!");

private:
    Database& m_db;
    TDmMain& m_dm;
};

} // namespace qv
