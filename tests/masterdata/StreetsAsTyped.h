#pragma once

#include "tests/masterdata/CustomerSaves.h"

#include <QString>

namespace qv::test {

// The company's and a counterparty's streets as cards hold them: the number
// apart in "Αριθμός:" (45 and 12), or typed with the street as well. Either
// way paper shows each number once: kPrintedSeat and kPrintedStreet.
struct StreetsAsTyped {
    const char* company;
    const char* customer;
};
inline constexpr StreetsAsTyped kStreetsAsTyped[] = {{"Εγνατίας", "Λαγκαδά"}, {"Εγνατίας 45", "Λαγκαδά 12"}};
inline const QString kPrintedSeat = QStringLiteral("Εγνατίας 45 54630 Θεσσαλονίκη");
inline const QString kPrintedStreet = QStringLiteral("Λαγκαδά 12 54629 Θεσσαλονίκη");

// Gives the active company and the counterparty (saved as its window saves
// it) these streets with their numbers, postcodes and city.
inline void TypeStreets(Database& db, int custId, const StreetsAsTyped& streets)
{
    db.exec(QStringLiteral("UPDATE COMPANY SET ADDRESS = ?, STREETNUMBER = '45', ZIP = '54630', CITY = 'Θεσσαλονίκη' "
                           "WHERE ISACTIVE = 1"),
            {QString::fromUtf8(streets.company)});
    SaveCustomer(db, custId, [&](TCustomer& c) {
        c.Address = QString::fromUtf8(streets.customer);
        c.StreetNumber = QStringLiteral("12");
        c.Zip = QStringLiteral("54629");
        c.City = QStringLiteral("Θεσσαλονίκη");
    });
}

} // namespace qv::test
