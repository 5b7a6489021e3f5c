#pragma once

#include <QString>

namespace qv {

class Database;
struct TLockedDocument;

// What keeps a document from being deleted. Decided inside the delete's
// transaction on the document read there under its row lock (LockDocument),
// never on a copy a window read before: what another workstation issued,
// cancelled or made of the document while it stood on this one's screen is
// seen. The documents list's delete and the editor's go through it.
class TDeleteRefusals {
public:
    explicit TDeleteRefusals(Database& db) : m_db(db) {}

    // Raises qv::Error when something stands on the document: it is
    // cancelled or a cancellation names it (Cancelled when one is issued,
    // CancellationSaved naming the one only saved); it is a delivery note a
    // document was made from (TTransformations: NoteInvoiced naming the
    // issued one, NoteInvoiceSaved one only saved). Documents of other kinds made
    // into another are deleted as before: an offer or an order moves nothing.
    void RefuseWhenStoodOn(const TLockedDocument& doc);
    // The editor's delete takes a document never issued; one issued since
    // the editor read it is refused (IssuedMeanwhile).
    void RefuseIssued(const TLockedDocument& doc);

    // %1 the document's number, as the list's other refusals name it.
    static inline const QString Cancelled = QStringLiteral(
        "Το παραστατικό %1 δεν μπορεί να διαγραφεί.\r\n\r\nΥπάρχει καταχωρημένο ακυρωτικό παραστατικό.\r\n\r\n"
        "Πρέπει να διαγραφεί πρώτα το ακυρωτικό.");
    // %2 the cancellation's code.
    static inline const QString CancellationSaved = QStringLiteral(
        "Το παραστατικό %1 δεν μπορεί να διαγραφεί.\r\n\r\nΥπάρχει το ακυρωτικό %2, αποθηκευμένο αλλά μη "
        "εκδοθέν.\r\n\r\nΠρέπει να διαγραφεί πρώτα το ακυρωτικό.");
    // %2 the code of the invoice made from the note.
    static inline const QString NoteInvoiced = QStringLiteral(
        "Το παραστατικό %1 δεν μπορεί να διαγραφεί.\r\n\r\nΈχει μετασχηματιστεί στο παραστατικό %2.");
    static inline const QString NoteInvoiceSaved = QStringLiteral(
        "Το παραστατικό %1 δεν μπορεί να διαγραφεί.\r\n\r\nΥπάρχει το παραστατικό %2 που έγινε από αυτό, "
        "αποθηκευμένο αλλά μη εκδοθέν.\r\n\r\nΠρέπει να διαγραφεί πρώτα το %2.");
    // %1 the document's code.
    static inline const QString IssuedMeanwhile = QStringLiteral(
        "Το παραστατικό %1 έχει εκδοθεί και δεν μπορεί να διαγραφεί από εδώ.\r\n\r\n"
        "Ένα εκδοθέν παραστατικό διαγράφεται από τη λίστα των παραστατικών.");

private:
    Database& m_db;
};

} // namespace qv
