#pragma once

#include <QString>
#include <QStringView>

namespace qv {

// Whether a street as typed already ends with its number: the number (its
// letters in any case, its words apart by any spaces) is the street's last
// word, after a space, a comma or a full stop ("Λαγκαδά 12" and "12",
// "Λαγκαδά αρ.12Α" and "12α"). A card may hold the number in both boxes.
// An empty number is held by any street.
bool StreetHoldsNumber(QStringView street, QStringView number);

// A street as paper shows it: its number after it, once ("Λαγκαδά" and "12"
// print "Λαγκαδά 12", and so do "Λαγκαδά 12" and "12"); either alone when
// the other is empty.
QString StreetWithNumber(const QString& street, const QString& number);

} // namespace qv
