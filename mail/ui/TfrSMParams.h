#pragma once

#include "mail/SendMailParams.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTabWidget;

namespace qv {

class Database;
class TMasterDetailGrid;

// "Παράμετροι αποστολής email": the company's mail settings. The stored
// password is never shown; an empty password field keeps it. A second tab,
// "Ουρά αποστολής", lists the document mails the sender has not sent yet:
// waiting, or not sent with the reason (MakeMailQueueGrid).
class TfrSMParams : public QDialog {
    Q_OBJECT
public:
    explicit TfrSMParams(Database& db, QWidget* parent = nullptr);

    // The actions, as the buttons run them.
    bool SaveClick();   // "Καταχώρηση": false when a field is missing (focus on it)
    void TestClick();   // "Δοκιμή": saves, then sends a test mail to the sender
    void GmailClick();  // "Ρυθμίσεις Gmail"
    void YahooClick();  // "Ρυθμίσεις Yahoo"
    void ChooseFolderClick();
    void TlsChanged(int index);

    bool modified() const { return m_modified; }
    QWidget* fieldWidget(SendMailField field) const;
    // The queue's tab, brought to the front.
    void showQueue();
    TMasterDetailGrid* queue() const { return m_queue; }

    static inline const QString TestSent = QStringLiteral("Το μηνύμα στάλθηκε.");

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load(const TSendMailParams& p);
    TSendMailParams gather() const;
    void preset(const QString& server, const QString& domain);

    Database& m_db;
    TSendMailParams m_loaded;
    bool m_modified = false;
    bool m_loading = false;

    QLineEdit* m_senderName;
    QLineEdit* m_senderMail;
    QLineEdit* m_cc;
    QLineEdit* m_bcc;
    QLineEdit* m_server;
    QSpinBox* m_port;
    QComboBox* m_tls;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QCheckBox* m_receipt;
    QLineEdit* m_subject;
    QLineEdit* m_folder;
    QPlainTextEdit* m_message;
    QTabWidget* m_tabs = nullptr;
    TMasterDetailGrid* m_queue = nullptr;
};

} // namespace qv
