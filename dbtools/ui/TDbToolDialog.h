#pragma once

#include <QDialog>

class QFormLayout;
class QLineEdit;
class QPushButton;

namespace qv {

// The frame that the backup and restore windows share: one path with the
// button that chooses it, "Εκτέλεση" and "Άκυρο", and the lock of a client
// workstation, on which both buttons stay disabled.
class TDbToolDialog : public QDialog {
    Q_OBJECT
protected:
    struct Captions {
        const char* objectName;
        QString title;
        QString pathLabel;
        const char* pathName;
        QString chooseCaption;
        const char* chooseName;
    };
    TDbToolDialog(const Captions& captions, QWidget* parent);

    virtual void chooseClicked() = 0;
    virtual void executeClicked() = 0;
    // A further row below the path.
    void addRow(const QString& label, QWidget* field);
    // Disables both buttons and says why, when this is not the server workstation.
    void lockOnClientWorkstation(const QString& text);

    QLineEdit* m_path;
    QPushButton* m_choose;
    QPushButton* m_execute;

private:
    QFormLayout* m_form;
};

} // namespace qv
