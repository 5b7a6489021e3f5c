#pragma once

#include "masterdata/MtrlUnits.h"
#include "masterdata/ui/TMasterEditWindow.h"
#include "masterdata/ui/TMasterListWindow.h"
#include "shell/ui/TfrBaseSearchForm.h"

class QLineEdit;
class QComboBox;
class QPushButton;

namespace qv {

// "Μονάδες Μέτρησης": the list of units.
class TfrMtrlUnits : public TMasterListWindow {
    Q_OBJECT
public:
    explicit TfrMtrlUnits(Database& db, QWidget* parent = nullptr);

protected:
    QDialog* createEditor(OpenMode mode, const ListKey& key) override;

private:
    Database& m_db;
};

// A unit: new, changed or copied.
class TfrNewUnit : public TMasterEditWindowOf<TNewMtrlUnitDM> {
    Q_OBJECT
public:
    TfrNewUnit(Database& db, OpenMode mode, const ListKey& key, QWidget* parent = nullptr);
    void btnUnitUblInfoClick();
};

// The help window on the PEPPOL unit codes.
class TfrMtrlUnitUblInfo : public TfrBaseSearchForm {
    Q_OBJECT
public:
    explicit TfrMtrlUnitUblInfo(QWidget* parent = nullptr);
    static inline const QString CodeListUrl =
        QStringLiteral("https://docs.peppol.eu/poacc/billing/3.0/codelist/UNECERec20/");
};

} // namespace qv
