#pragma once

#include <QString>
#include <functional>

namespace qv {

class Database;
class TDatecsCashier;

// How the register's answer for a document is had: the driver's exchange
// (TDatecsCashier::DatecsPrintToCashier) unless a caller puts another in its
// place (tests: what a driver answered that the program's own never writes).
using CashierExchange = std::function<QString(TDatecsCashier& cashier, int invId)>;

// The document editor's step that issues a receipt of a fiscally signed
// series on the cash register (fiscal device mode 7 or above): the command
// for the document, the register's answer read, and for a receipt, a credit
// receipt or a cancellation the register's Z number, receipt number and QR
// address stored on the document. A reprint (the document already carries
// the register's numbers) stores nothing. Every failure raises its text and
// leaves the document as it was.
void PrintToCashier(Database& db, int invId, bool reprint, const QString& folder = {},
                    const CashierExchange& exchange = {});

// Whether printing the document again is a reprint on the register: it
// carries the register's Z number or receipt number.
bool IsCashierReprint(Database& db, int invId);

namespace CashRegisterTexts {
inline const QString ErrorAnswer = QStringLiteral("Παρουσιάστηκε το παρακάτω λάθος:\r\n%1\r\n%2");
inline const QString NoData = QStringLiteral("Υπάρχει λάθος στην απάντηση\r\nτης ταμειακής (JSON response)");
inline const QString NotJson =
    QStringLiteral("Υπάρχει πρόβλημα με τη μορφή\r\nτου αρχείου απάντησης από την ταμειακή");
} // namespace CashRegisterTexts

} // namespace qv
