/*
 * Builds the form that shows one branch of a company. The data module prepares the record first,
 * then the members of that record are bound to the widgets under their column names, Greek details
 * on the left and the foreign-language ones in a box on the right. Attaching the module to the
 * window comes last, once the fields are in place.
 */
#include "settings/ui/TfrNewBranch.h"

#include "masterdata/ui/EditForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qv {

TfrNewBranch::TfrNewBranch(Database& db, int aCOMPANY, const QString& aCompanyName, int aBRANCHID, QWidget* parent)
    : TMasterEditWindowOf(EditWindowConfig{}, parent, db)
{
    setObjectName(QStringLiteral("frNewBranch"));
    // Must come before the bindings: r refers to the module's own record, so the branch has to be
    // in it when its members are handed to the widgets.
    m_data.NewBranch(aCOMPANY, aBRANCHID);
    TBranch& r = m_data.record();

    auto* layout = new QVBoxLayout(body());
    auto* company = new QLabel(QStringLiteral("[%1]").arg(aCompanyName), body());
    company->setObjectName(QStringLiteral("lblCompany"));
    QFont bold = company->font();
    bold.setBold(true);
    company->setFont(bold);
    layout->addWidget(company);
    auto* columns = new QHBoxLayout;
    layout->addLayout(columns);

    auto* greek = new QWidget(body());
    columns->addWidget(greek, 1);
    EditForm f(greek);
    bindNumber(f.line("Κωδικός:"), "BRANCHID", r.BRANCHID);
    bindNumber(f.line("Εταιρεία:"), "COMPANY", r.COMPANY);
    bindText(f.line("Τίτλος:", 100), "TITLE", r.TITLE);
    bindNumber(f.line("Αριθμός εγκατάστασης:"), "MYDATA_BRANCHCODE", r.MYDATA_BRANCHCODE);
    bindText(f.line("Διεύθυνση:", 200), "ADDRESS", r.ADDRESS);
    bindText(f.line("Αριθμός:", 15), "STREETNUMBER", r.STREETNUMBER);
    bindText(f.line("Τ.Κ.:", 10), "ZIP", r.ZIP);
    bindText(f.line("Πόλη:", 50), "CITY", r.CITY);
    bindText(f.line("Τηλέφωνο:", 20), "PHONE1", r.PHONE1);
    bindLookup(f.combo("Χώρα:"), "CountryID", r.CountryID, CountryLookup(db));
    bindCheck(f.check("Αποθηκευτικός χώρος:"), "ISWHOUSE", r.ISWHOUSE);
    bindCheck(f.check("Ενεργό:"), "ISACTIVE", r.ISACTIVE);

    auto* english = new QGroupBox(QStringLiteral("Ξενόγλωσσα στοιχεία"), body());
    columns->addWidget(english, 1, Qt::AlignTop);
    EditForm e(english);
    bindText(e.line("Διεύθυνση:", 200), "ADDRESSENG", r.ADDRESSENG);
    bindText(e.line("Αριθμός:", 15), "STREETNUMBERENG", r.STREETNUMBERENG);
    bindText(e.line("Τ.Κ.:", 10), "ZIPENG", r.ZIPENG);
    bindText(e.line("Πόλη:", 50), "CITYENG", r.CITYENG);

    // The branch number and the company are shown but locked, since the caller decides both. The
    // names must match those given to bindNumber above.
    setFieldReadOnly(QStringLiteral("BRANCHID"));
    setFieldReadOnly(QStringLiteral("COMPANY"));
    attach(m_data);
    // The title follows the state NewBranch left the module in, not the sign of aBRANCHID.
    setWindowTitle(m_data.state() == EditState::Insert ? QStringLiteral("Καταχώρηση νέου υποκαταστήματος")
                                                       : QStringLiteral("Προβολή - Μεταβολή υποκαταστήματος"));
    focusField(QStringLiteral("TITLE"));
    resize(760, 380);
}

} // namespace qv
