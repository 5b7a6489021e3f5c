#pragma once

#include "masterdata/MasterList.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace qv {

class Database;
class Dialect;
class TMasterDetailGrid;

// The mail sender's queue as the shop reads it in the mail settings: every
// document mail not sent yet (waiting, being sent, or one the sender could not
// send) with its document, customer, address, state and the reason it did not
// go, newest first, a screen of rows at a time: one line a row, the reason
// taking the room left and read whole in its tip.
ListSpec MailQueueListSpec(const Dialect& dialect);

// The list under its command "Ανανέωση", which reads it again.
TMasterDetailGrid* MakeMailQueueGrid(Database& db, QWidget* parent);

// The states of a queued mail, by SendStatus -1 to 2.
inline const QStringList MailStateTexts{QStringLiteral("Σε αναμονή"), QStringLiteral("Σε αποστολή"),
                                        QStringLiteral("Στάλθηκε"), QStringLiteral("Δεν στάλθηκε")};
inline const QString MailQueueCaption = QStringLiteral("Ουρά αποστολής");

} // namespace qv
