#pragma once

#include "documents/list/ListedDocument.h"
#include "mydata/InvoiceBuilder.h"
#include "mydata/MyDataRecalc.h"

#include <QString>

namespace qv {

class Database;
class ProviderHandOff;
class TDmMain;

// The documents list's commands that transmit the current document: the
// myDATA recalculation (staging rebuilt, then sent as the company routes it),
// the outcome fetched from the provider, the resend of a rejected document
// and the transmission-failure mark. Refusals raise qv::Error with the
// user's text; the transmission modules show their own messages.
class TListTransmission {
public:
    // provider: the program's hand-off, nullptr in a build without providers.
    TListTransmission(Database& db, TDmMain& dm, ProviderHandOff* provider,
                      InvoiceBuilder builder = StagingInvoiceBuilder());

    // "Επανυπολογισμός myDATA": true when the staging was rebuilt (and the
    // document routed), false when it stopped without a word or the user
    // declined the question. doc is nothing for an empty list.
    bool RecalcMyData(const std::optional<TListedDocument>& doc);

    // "Λήψη MARK,UID,QR από τον πάροχο": true when the provider was asked.
    bool FetchFromProvider(const TListedDocument& doc);

    // "Επανυποβολή παραστατικού στον πάροχο".
    void ResendRejected(const TListedDocument& doc);

    static inline const QString ThroughProvider = QStringLiteral(
        "Τα παραστατικά που αποστέλλονται μέσω παρόχου\r\nηλεκτρονικής τιμολόγησης δεν μπορούν να μεταβληθούν.");
    static inline const QString ProviderLostMyData = QStringLiteral(
        "Το παραστατικό έχει ήδη διαβιβαστεί στον πάροχο σας\r\nάλλά παρουσιάστηκε πρόβλημα στη σύνδεση με την ΑΑΔΕ.\r\n"
        "Πρέπει να κάνετε λήψη διαβιβασμένου παραστατικού.");
    static inline const QString ZeroValue = QStringLiteral(
        "ΠΡΟΣΟΧΗ!!!\r\nΤιμολόγια με μηδενική αξία\r\nδεν μπορούν να διαβιβαστούν σε πάροχο ή στο MyData.");
    static inline const QString& RecalcQuestion = MyDataRecalcTexts::Question;
    static inline const QString NoDocument = QStringLiteral("Δεν έχετε επιλέξει παραστατικό για ενημέρωση του myDATA.");
    static inline const QString NotPrinted = QStringLiteral("Το τιμολόγιο δεν είναι εκτυπωμένο.");
    static inline const QString NoDeliveryStart =
        QStringLiteral("Δεν έχει οριστεί\r\nημερομηνία έναρξης διακίνησης του myDATA.");
    static inline const QString BeforeDeliveryStart = QStringLiteral(
        "Η ημερομηνία του παραστατικού είναι μικρότερη\r\nαπό την ημερομηνία έναρξης διακίνησης του myDATA.");
    static inline const QString DeliverySent =
        QStringLiteral("Παραστατικά διακίνησης που σταλθηκαν στο MyData\r\nδεν μπορούν να επανυπολογιστούν!");
    static inline const QString BeforeMyDataStart = QStringLiteral(
        "Η ημερομηνία του παραστατικού είναι μικρότερη\r\n\r\nαπό την ημερομηνία έναρξης του myDATA.");

    static inline const QString FetchNotPrinted = QStringLiteral("Το παραστατικό δεν έχει εκτυπωθεί!");
    static inline const QString NoProvider = QStringLiteral("Δεν έχετε επιλέξει πάροχο!");
    static inline const QString ProviderInactive = QStringLiteral("Ο πάροχος που επιλέξατε δεν είναι ενεργός!");
    static inline const QString NotProviders = QStringLiteral("Το παραστατικό δεν αποστέλλετε μέσω παρόχου!");
    static inline const QString AlreadyFetched = QStringLiteral("Έχει ήδη γίνει λήψη του παραστατικού\r\nαπό τον πάροχο!");
    static inline const QString NothingToFetch =
        QStringLiteral("Δεν βρέθηκε παραστατικό για λήψη\r\nαπό τον πάροχο σας!");
    static inline const QString WrongProvider =
        QStringLiteral("Ο πάροχος δεν έιναι ενεργός\r\n\r\nή έχετε επιλέξει λάθος πάροχο!");

private:
    Database& m_db;
    TDmMain& m_dm;
    ProviderHandOff* m_provider;
    InvoiceBuilder m_builder;
};

// "Εισαγωγή Transmission Failure": marks a document that could not reach
// myDATA as a transmission failure (1), on the document and on its staging
// header together, or on neither, behind the administrator code.
struct TransmissionFailureMark {
    // Raises EmptyCode or WrongCode.
    static void CheckAdminCode(Database& db, const QString& code);
    // True when both were marked; a document with a UID or MARK, marked
    // already or without staging is left as it was. Raises InsertFailed or
    // CheckFailed for a database failure.
    static bool Mark(Database& db, int invId);

    static inline const QString EmptyCode = QStringLiteral("Ο κωδικός δεν μπορεί να είναι κένος!");
    static inline const QString WrongCode = QStringLiteral("Λάθος κωδικός!");
    static inline const QString InsertFailed = QStringLiteral("Λάθος κατά την εισαγωγή: (%1) %2");
    static inline const QString CheckFailed = QStringLiteral("Λάθος κατά τον έλεγχο: (%1) %2");
    static inline const QString NotUpdated = QStringLiteral("Η εγγραφή δεν ενημερώθηκε!");
    static inline const QString Updated = QStringLiteral("Η εγγραφή ενημερώθηκε!");
};

} // namespace qv
