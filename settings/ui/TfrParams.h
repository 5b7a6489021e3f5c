#pragma once

#include "masterdata/ui/TMasterEditWindow.h"
#include "settings/ApplParams.h"

#include <functional>

class QComboBox;
class QLineEdit;
class QTabWidget;

namespace qv {

// "Παράμετροι": the workstation's parameters (its APPLPARAMS row), shown as a
// work window. Save (Ctrl+S) stores and closes, Esc drops the changes.
class TfrParams : public TMasterEditWindow {
    Q_OBJECT
public:
    TfrParams(Database& db, TDmMain& dm, QWidget* parent = nullptr);
    TParamsDM& Data() { return m_data; }
    QTabWidget* tabs() const { return m_tabs; }

    // "Επιλογή λογότυπου": a picture from the home's Reports folder.
    void LogoClick();
    // "Αρχικοποίηση Hotel" with the tax category chosen.
    void InitHotelClick();

    // Tests answer the picture dialog: the file chosen, empty when cancelled.
    using LogoChooser = std::function<QString(QWidget* parent, const QString& folder, const QString& filter)>;
    static void setLogoChooser(LogoChooser chooser);
    // The printers offered; the system's installed printers unless a test says otherwise.
    using PrinterSource = std::function<QStringList()>;
    static void setPrinterSource(PrinterSource source);

    static inline const QString LogoFilter = QStringLiteral("*.gif;*.gif;*.png;*.jpg;*.jpeg;*.bmp;");
    // The first choice of the unsigned documents' printer: none named, so the
    // system's default printer (its print dialog when it has none).
    static inline const QString SystemDefaultPrinter = QStringLiteral("(Προεπιλεγμένος εκτυπωτής συστήματος)");

protected:
    void fieldEdited(const QString& field) override;

private:
    void updateCopies();

    TParamsDM m_data;
    QTabWidget* m_tabs = nullptr;
    QComboBox* m_taxCategory = nullptr;
};

} // namespace qv
