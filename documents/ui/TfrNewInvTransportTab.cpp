/*
 * Builds the transport tab and ties its controls to the document's header. Each input has a loader
 * in m_loaders that fills it from the header, and a handler that writes the user's change back
 * through headerForEdit() inside run(). Since loading can fire the same signals as typing,
 * handlers on such signals return while m_loading is set. Swapping the two places works on the
 * header alone, not on the boxes.
 */
#include "documents/ui/TfrNewInv.h"

#include "documents/ui/EditorWidgets.h"
#include "masterdata/Lookups.h"
#include "shell/core/DataChangedBus.h"
#include "shell/core/Errors.h"
#include "shell/core/UserPrompt.h"
#include "shell/ui/DateEdit.h"
#include "shell/ui/FilledBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

// The editor's "Παράδοση διακίνηση" tab: where the goods are loaded and
// delivered, the carrier, the dispatch's day and time; and the two places
// swapped.

namespace qv {

using namespace editorui;

QWidget* TfrNewInv::buildTransportTab()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* groups = new QHBoxLayout;
    layout->addLayout(groups);
    // Builds the group of one place, loading or delivery. The member pointers choose the part of
    // the header it works on: with Dlv and City, the box reads and writes header().Dlv.City. The
    // form is returned so that the caller can add rows of its own under the shared ones.
    const auto place = [&](const QString& title, TPlaceInfo TInvHeader::*member, bool TInvHeader::*outOfLoc) {
        auto* box = new QGroupBox(title, page);
        auto* form = new QFormLayout(box);
        const std::pair<const char*, QString TPlaceInfo::*> fields[] = {
            {"Διεύθυνση:", &TPlaceInfo::Address}, {"Αριθμός:", &TPlaceInfo::StreetNumber},
            {"Τ.Κ.:", &TPlaceInfo::Zip}, {"Πόλη:", &TPlaceInfo::City}};
        for (const auto& [label, field] : fields) {
            auto* edit = new QLineEdit(box);
            form->addRow(QString::fromUtf8(label), edit);
            // The lambdas outlive this loop, so they copy the pointers. The structured binding is
            // captured through a named copy, because C++ before C++20 does not let a lambda
            // capture it directly.
            m_loaders << [this, edit, member, field = field] { FillBox(edit, m_data.doc().header().*member.*field); };
            connect(edit, &QLineEdit::editingFinished, this, [this, edit, member, field = field] {
                // editingFinished also comes when the focus leaves an untouched box; without the
                // comparison, merely tabbing through would open the header for editing.
                if (m_loading || edit->text() == m_data.doc().header().*member.*field)
                    return;
                run([&] { m_data.doc().headerForEdit().*member.*field = edit->text(); });
            });
            m_headerControls << edit;
        }
        auto* out = new QCheckBox(box);
        form->addRow(QStringLiteral("Εκτός έδρας:"), out);
        m_loaders << [this, out, outOfLoc] { out->setChecked(m_data.doc().header().*outOfLoc); };
        // clicked comes from the user and not from setChecked(), so the loader above cannot
        // trigger this write and no m_loading test is needed.
        connect(out, &QCheckBox::clicked, this, [this, out, outOfLoc] {
            run([&] { m_data.doc().headerForEdit().*outOfLoc = out->isChecked(); });
        });
        m_headerControls << out;
        groups->addWidget(box);
        return form;
    };
    QFormLayout* start = place(QStringLiteral("   ΜΕΤΑΦΟΡΑ   "), &TInvHeader::Start, &TInvHeader::OutOfStartLoc);
    m_carrier = new QComboBox(page);
    // Filled before the loaders run, so that the stored carrier is there to be selected.
    fillCarriers();
    // A carrier saved meanwhile is offered at once.
    connect(&DataChangedBus::current(), &DataChangedBus::dataChanged, m_carrier, [this](int message) {
        if (message == Msg::WM_REFRESH_CARRIERS) {
            // After the refill the selection is set again from the header, which holds the
            // document's carrier; the box merely shows it.
            fillCarriers();
            SelectKey(m_carrier, m_data.doc().header().CarrierID);
        }
    });
    start->addRow(QStringLiteral("Μεταφορέας:"), m_carrier);
    // activated is emitted for a user's choice, not when SelectKey() changes the index in code, so
    // loading does not write the carrier back.
    connect(m_carrier, &QComboBox::activated, this, [this] {
        run([this] { m_data.doc().headerForEdit().CarrierID = ChosenKey(m_carrier); });
    });
    m_loaders << [this] { SelectKey(m_carrier, m_data.doc().header().CarrierID); };
    textField(start, QStringLiteral("Αρ. μεταφορικού μέσου:"), &TInvHeader::TruckNo, 50);

    QFormLayout* delivery = place(QStringLiteral("   ΠΑΡΑΔΟΣΗ   "), &TInvHeader::Dlv, &TInvHeader::OutOfDlvLoc);
    auto* dispatch = new TDateEdit(page);
    // The handler below stores the day without testing that it is valid, so the box must not be
    // left empty.
    dispatch->setEmptyAllowed(false);
    auto* time = new QTimeEdit(page);
    time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    delivery->addRow(QStringLiteral("Ημ/νία αποστολής:"), dispatch);
    delivery->addRow(QStringLiteral("Ώρα αποστολής:"), time);
    m_loaders << [this, dispatch, time] {
        dispatch->setDate(m_data.doc().header().InvDispatchDate.date());
        time->setTime(m_data.doc().header().InvDispatchTime.time());
    };
    connect(dispatch, &TDateEdit::dateChanged, this, [this](const QDate& day) {
        // Setting the day already in the header is no change, and no warning is repeated for it.
        if (m_loading || m_closing || day == m_data.doc().header().InvDispatchDate.date())
            return;
        run([&] {
            m_data.doc().headerForEdit().InvDispatchDate = QDateTime(day, QTime(0, 0));
            // The day is already stored when the warning comes, so the user is told but not
            // stopped. For a document of 10/03, a dispatch on 09/03 warns and one on 10/03 does
            // not.
            if (day < m_data.doc().header().InvDate.date())
                UserPrompt::current().warn(DispatchBefore);
        });
    });
    connect(time, &QTimeEdit::timeChanged, this, [this](const QTime& t) {
        if (m_loading)
            return;
        // The time is kept apart from the dispatch day, on the fixed date 30/12/1899, the zero day
        // of OLE dates. 14:30 is stored as 1899-12-30 14:30:00, and the loader takes just the time
        // part back.
        run([&] { m_data.doc().headerForEdit().InvDispatchTime = QDateTime(QDate(1899, 12, 30), t); });
    });
    m_headerControls << dispatch << time << m_carrier;
    auto* reverse = new QPushButton(QStringLiteral("Αντιστροφή Διευθύνσεων"), page);
    connect(reverse, &QPushButton::clicked, this, &TfrNewInv::aReverseAddresses);
    layout->addWidget(reverse, 0, Qt::AlignLeft);
    layout->addStretch(1);
    return page;
}

// Every carrier, deactivated ones too (a stored document keeps showing its
// own), named with its branch so that two branches of one carrier differ.
void TfrNewInv::fillCarriers()
{
    // The branch is cast to text to be joined to the name: branch 2 of a carrier reads "Name (ΥΠΟΚ
    // 2)". Ordering by CarrierID last keeps the list's order fixed where name and branch are
    // equal.
    FillCombo(m_carrier, ReadLookup(m_context.db, QStringLiteral("SELECT CarrierID, Name || ' (ΥΠΟΚ ' || "
                                                                 "CAST(Branch AS VARCHAR(5)) || ')' FROM CARRIERS "
                                                                 "ORDER BY Name, Branch, CarrierID")));
}

void TfrNewInv::aReverseAddresses()
{
    const auto& series = m_data.doc().series();
    // Without a series, or with one that does not have ReverseDeliveryNote set, the button does
    // nothing and shows no message.
    if (!series || !series->ReverseDeliveryNote)
        return;
    run([this] {
        TDocumentCalculator& doc = m_data.doc();
        // Both addresses are tested before headerForEdit() is called, so a refused swap leaves the
        // header as it was.
        if (doc.header().Start.Address.isEmpty())
            throw Error(NoStartAddress);
        if (doc.header().Dlv.Address.isEmpty())
            throw Error(NoDeliveryAddress);
        TInvHeader& h = doc.headerForEdit();
        // The whole places change sides: address, number, postal code and city together. The two
        // out-of-seat flags are separate header fields and stay where they are.
        std::swap(h.Start, h.Dlv);
    });
}

} // namespace qv
