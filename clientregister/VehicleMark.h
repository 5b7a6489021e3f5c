#pragma once

#include "clientregister/RegisterClients.h"
#include "clientregister/RegisterCorrelations.h"
#include "clientregister/RegisterEntry.h"
#include "clientregister/RegisterServices.h"

namespace qv {

class Database;

// The document a correlation is about.
struct TRegisterDocument {
    int InvID = 0;
    QString Mark;          // MyData_invoiceMark
    int InvoiceTypeID = 0; // MyData_invoiceTypeID (the document's, else its series')
    QString TruckNo;       // the vehicle's plate on the document
};

// What a correlation of an issued document starts from: the company's access,
// its services and the document. Raises, in this order, when the register is
// not enabled for the company, when the company has no service, and when the
// document has no MARK (the documents list's "Συσχέτιση ψηφ.πελατ. με παραστατικό").
struct TRegisterCorrelationStart {
    TRegisterAccount account;
    QList<TRegisterService> services;
    TRegisterDocument document;

    static TRegisterCorrelationStart ofDocument(Database& db, int invId);

    static inline const QString NotEnabled =
        QStringLiteral("Η υπηρεσία ψηφιακού πελατολογίου\r\nδεν έχει ενεργοποιηθεί!");
    static inline const QString NoService = QStringLiteral("Δεν έχετε επιλέξει υπηρεσία\r\nγια το ψηφιακό πελατολόγιο!");
    static inline const QString NoMark = QStringLiteral("Το παραστατικό δεν έχει λάβει ΜΑΡΚ!");
};

// The correlation of a document's MARK with a vehicle's entry in the register,
// without a window: the correlation dialog presents it and the document
// editor's register tab can run the same steps. Searches the register for the
// entries a document may settle, sends the MARK for the chosen entry after the
// checks, keeps the program's record and offers the vehicle's exit. Texts that
// stop a step are raised (qv::Error); the others are shown through UserPrompt.
// The register's calls go through the runner (a window: off its thread).
class TVehicleMarkDM {
public:
    TVehicleMarkDM(Database& db, TeCustomer& client, TRegisterDocument document, RegisterCallRunner run = {});

    const TRegisterDocument& document() const { return m_document; }
    TeCustomer& client() const { return m_client; }
    // The text the search starts from: the document's plate, trimmed.
    QString PlateNumber() const { return m_document.TruckNo.trimmed(); }

    // "Συσχετισμένα περιλαμβάνονται:": entries correlated already are listed too.
    bool includeCorrelated() const { return m_includeCorrelated; }
    void setIncludeCorrelated(bool on) { m_includeCorrelated = on; }

    // Searches the entries of the plate (EmptyPlate raised for none); a failed
    // search shows NoResults, an empty one NothingToCorrelate.
    void Search(const QString& plate);
    const QList<TRegisterListRow>& rows() const { return m_rows; }
    QString lastSearch() const { return m_lastSearch; }

    // "Καταχώριση ΜΑΡΚ" for a row of rows() (-1: none).
    void RegisterMark(int row);

    static inline const QString EmptyPlate = QStringLiteral("Παρακαλώ συμπληρώστε\r\n\r\nτην πινακίδα του οχήματος!");
    static inline const QString NoResults = QStringLiteral("Δεν βρέθηκαν αποτελέσματα κατά την αναζήτηση.");
    static inline const QString NothingToCorrelate = QStringLiteral("Δεν βρέθηκαν εγγραφές για συσχέτιση!");
    static inline const QString NoVehicle = QStringLiteral("Πρέπει να επιλέξετε το όχημα\r\nγια να κάνετε συσχέτιση!");
    static inline const QString NoDataRecord =
        QStringLiteral("Δεν βρέθηκαν δεδομένα (data record)\r\nγια έλεγχο της εγγραφής!");
    static inline const QString FiscalReceipt = QStringLiteral("Έχετε επιλέξει ΑΛΠ/ΑΠΥ ΦΗΜ και\r\nδεν χρειάζεται συσχέτιση!");
    static inline const QString CheckDocument =
        QStringLiteral("Παρακαλώ ελέγξτε το παραστατικό\r\nπου επιλέξατε στην καταχώρηση του οχήματος!");
    static inline const QString CorrelationFailed = QStringLiteral("Παρουσιάστηκε σφάλμα κατά την συσχέτιση!");
    static inline const QString Correlated = QStringLiteral("Η συσχέτιση με το παραστατικό\r\nολοκληρώθηκε!");
    static inline const QString AskExit = QStringLiteral("Θέλετε να πραγματοποιήσετε\r\n\r\nκαι έξοδο του οχήματος");
    static inline const QString ExitFailed = QStringLiteral("Η έξοδος απέτυχε.");
    static QString AlreadyCorrelated(const QString& id, const QString& mark);

    static inline const QString SearchWait = QStringLiteral("Αναζήτηση στο ψηφιακό πελατολόγιο...");
    static inline const QString CorrelationWait = QStringLiteral("Συσχέτιση με το παραστατικό...");
    static inline const QString ExitWait = QStringLiteral("Έξοδος του οχήματος...");

private:
    Database& m_db;
    TeCustomer& m_client;
    TRegisterDocument m_document;
    RegisterCallRunner m_run;
    bool m_includeCorrelated = false;
    QList<TRegisterListRow> m_rows;
    QString m_lastSearch;
};

} // namespace qv
