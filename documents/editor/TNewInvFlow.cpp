#include "documents/editor/TNewInvFlow.h"

#include "documents/DocumentWriteChecks.h"
#include "documents/TDmNewInv.h"
#include "documents/TDmNewInvSupport.h"
#include "mydata/DocumentClaims.h"
#include "mydata/MyDataInsert.h"
#include "shell/app/DocumentKinds.h"
#include "shell/app/TDmMain.h"
#include "shell/core/DataChangedBus.h"
#include "shell/core/Errors.h"
#include "shell/core/StandardQuestions.h"
#include "shell/core/UserPrompt.h"
#include "shell/db/LockWaits.h"
#include "transmission/DocumentTransmission.h"

namespace qv {

namespace {

bool IsTerminalMethod(int methodType) { return methodType == 7 || methodType == 8; }

void DocumentsChanged() { BroadcastFormMessage(Msg::WM_REFRESH_INVOICES); }

// Sets the print module's PDF switch for one print and clears it afterwards.
class PdfScope {
public:
    PdfScope(IInvoicePrinter& printer, bool on) : m_printer(printer) { m_printer.setExportPDF(on); }
    ~PdfScope() { m_printer.setExportPDF(false); }
    PdfScope(const PdfScope&) = delete;
    PdfScope& operator=(const PdfScope&) = delete;

private:
    IInvoicePrinter& m_printer;
};

// Sets the print module's e-mail switch for one print and clears it afterwards.
class MailScope {
public:
    MailScope(IInvoicePrinter& printer) : m_printer(printer) { m_printer.setSendEmail(true); }
    ~MailScope() { m_printer.setSendEmail(false); }
    MailScope(const MailScope&) = delete;
    MailScope& operator=(const MailScope&) = delete;

private:
    IInvoicePrinter& m_printer;
};

// Sets one of the data module's switches for the saves of a scope (a new
// external id, the ledger rows of a manually numbered document) and clears
// it afterwards.
class SaveSwitch {
public:
    using Setter = void (TDmNewInv::*)(bool);
    SaveSwitch(TDmNewInv& data, Setter set, bool on) : m_data(data), m_set(set) { (m_data.*m_set)(on); }
    ~SaveSwitch() { (m_data.*m_set)(false); }
    SaveSwitch(const SaveSwitch&) = delete;
    SaveSwitch& operator=(const SaveSwitch&) = delete;

private:
    TDmNewInv& m_data;
    Setter m_set;
};

// Sets one of the data module's checks for the saves of a scope (before the
// document is written, or once it is) and clears it afterwards.
class SaveCheckScope {
public:
    using Setter = void (TDmNewInv::*)(TDmNewInv::SaveCheck);
    SaveCheckScope(TDmNewInv& data, Setter set, TDmNewInv::SaveCheck check) : m_data(data), m_set(set)
    {
        (m_data.*m_set)(std::move(check));
    }
    ~SaveCheckScope() { (m_data.*m_set)({}); }
    SaveCheckScope(const SaveCheckScope&) = delete;
    SaveCheckScope& operator=(const SaveCheckScope&) = delete;

private:
    TDmNewInv& m_data;
    Setter m_set;
};

// A hand-numbered document's save met reasons myDATA would refuse it for
// that the user has not agreed to: the save's transaction is undone, and the
// user is asked outside it.
class UnseenRefusals : public Error {
public:
    explicit UnseenRefusals(QStringList reasons) : Error(reasons.join(QStringLiteral("\r\n"))), reasons(std::move(reasons)) {}
    QStringList reasons;
};

} // namespace

TNewInvFlow::TNewInvFlow(TDmNewInv& data, IInvoicePrinter& printer, TTransmissionRoute route, TNewInvFlowView& view,
                         TNewInvFlowServices services, TEditorRules rules)
    : m_data(data), m_printer(printer), m_route(route), m_view(view), m_services(std::move(services)), m_rules(rules)
{
}

QString TNewInvFlow::documentCode() const
{
    const auto& series = m_data.doc().series();
    return (series ? series->SeriesCode : QString()) + QLatin1Char('-')
           + QString::number(m_data.doc().header().InvNum.value_or(0));
}

bool TNewInvFlow::isIssued() const { return m_data.doc().header().InvNum.value_or(0) > 0; }

TEditorPermissions TNewInvFlow::permissions() const
{
    const TDocumentCalculator& doc = m_data.doc();
    const TInvHeader& h = doc.header();
    const auto& series = doc.series();
    const bool cancellation = series && series->SrSaleMv == SaleKind::Cancellation;
    TEditorPermissions p;
    p.canSave = doc.Modified();
    p.canDelete = h.InvID > 0 && h.InvNum.value_or(0) == 0 && !cancellation;
    // A stored document that the model keeps read-only: issued, or a
    // cancellation; a manually numbered one without MARK stays editable but
    // its counterparty is fixed once it is stored with its number. A number
    // typed first on a new document fixes nothing: the boxes are filled in
    // any order.
    const bool locked = doc.readOnly();
    p.linesEditable = !locked;
    p.headerEditable = !locked;
    p.chargesEditable = !locked;
    p.customerEditable = !locked && !(series && series->IsManual && m_data.storedWithNumber());
    return p;
}

// ---------------------------------------------------------------------------
// Saving

bool TNewInvFlow::zeroValueAllowed()
{
    TDocumentCalculator& doc = m_data.doc();
    const auto& series = doc.series();
    if (doc.lines().isEmpty() || !series)
        return true;
    doc.getInvTotals();
    if (doc.totals().total != 0)
        return true;
    if (!m_rules.zeroValueRefusals)
        return UserPrompt::current().confirm(ZeroValue);
    if (series->SrSaleMv == SaleKind::DeliveryNote || series->SrSaleMv == SaleKind::RetailDeliveryNote)
        return true;
    const TInvHeader& h = doc.header();
    if (!dmnewinv::IsRetailInvoiceType(h.MyData_invoiceTypeID.value_or(0))) {
        if (series->IsManual)
            throw Error(ZeroToMyData);
        if (!h.InvIDS || m_data.GetInvTypeOfCanceled(*h.InvIDS) != InvoiceTypeId::DeliveryNote)
            throw Error(ZeroToProvider);
    }
    return UserPrompt::current().confirm(ZeroValue);
}

bool TNewInvFlow::write()
{
    TDocumentCalculator& doc = m_data.doc();
    if (doc.ChangeCount() > 0) {
        if (!m_saveConfirmed && !ConfirmSave())
            return false;
        guarded([this] { m_data.doPost(true); });
    }
    doc.getVatAnal();
    doc.getInvTotals();
    return true;
}

void TNewInvFlow::guarded(const std::function<void()>& work)
{
    try {
        // A database another holds is waited for on the panel, stoppably:
        // each try is one transaction, undone whole when it meets the lock.
        RunWhenUnlocked(m_route.db, work);
    } catch (const TChangedElsewhere& e) {
        // What this editor holds is not what is stored: nothing of it was
        // written, and it is not written over what another workstation saved.
        if (UserPrompt::current().confirm(e.message() + ReopenChanged))
            reopen();
        DocumentsChanged();
        throw Abort();
    } catch (const TDeletedElsewhere& e) {
        // Nothing is left to write over or to show.
        if (UserPrompt::current().confirm(e.message() + CloseDeleted))
            m_view.documentGone();
        DocumentsChanged();
        throw Abort();
    }
}

void TNewInvFlow::reopen()
{
    m_data.pEditInvo(m_data.doc().header().InvID, tInvCmd::cmeditInvo);
    m_saveConfirmed = false;
    m_view.documentReopened();
}

TNewInvFlow::SettingsAct::SettingsAct(TNewInvFlow& flow) : m_flow(flow), m_outer(!flow.m_inAct)
{
    if (!m_outer)
        return;
    m_flow.m_data.doc().setMyDataRec(m_flow.m_route.dm.FreshMyDataRec());
    m_flow.m_inAct = true;
}

TNewInvFlow::SettingsAct::~SettingsAct()
{
    if (m_outer)
        m_flow.m_inAct = false;
}

void TNewInvFlow::aPostNewInv()
{
    const SettingsAct act(*this);
    TDocumentCalculator& doc = m_data.doc();
    if (m_rules.exemptionNotice && !doc.header().MyData_vatExemptionCategory)
        UserPrompt::current().inform(NoExemption);
    if (doc.lineState() != TRecordState::Browse)
        doc.postLine();
    requireDeviceForSignedSeries();
    if (!zeroValueAllowed())
        return;
    if (doc.series() && doc.series()->IsManual)
        saveManual();
    else
        saveAutomatic();
}

void TNewInvFlow::saveManual()
{
    m_data.doPost(false);
    // Saved before and staged (sent, or waiting to be): the staging of the
    // document as it was goes with the save, and is built again after it.
    const bool staged = m_data.doc().header().InvID > 0 && m_data.pInvInMyData();
    bool unstaged = false;
    // Its paper exists already: what myDATA would refuse it for is asked
    // about, never refused. The reasons the user chose to save it with.
    QStringList accepted;
    const bool confirmedBefore = m_saveConfirmed;
    for (;;) {
        std::optional<QStringList> unseen;
        {
            // Its ledger rows are replaced in the save's own transaction, those
            // written for the document as it was stored going.
            SaveSwitch ledger(m_data, &TDmNewInv::setManualLedgerOnSave, m_data.doc().series()->SrValMv != 0);
            // First in the save's transaction, before anything is written: while
            // a send run posts the staging, the save is refused, so the changed
            // document is never stored while myDATA receives the one before it.
            SaveCheckScope sending(m_data, &TDmNewInv::setSaveCheck, [&](int invId) {
                if (staged)
                    DeleteUnsentMyDataDoc(m_route.db, invId, {}, TDocumentClaims::BeingSentNotSaved);
                else
                    TDocumentClaims::RefuseWhileBeingSent(m_route.db, invId, {}, TDocumentClaims::BeingSentNotSaved);
                unstaged = staged;
            });
            // Last, once it is written under its lock: the send's own check, as
            // the issue makes it before a number. A reason the user has not
            // seen undoes this try; the question comes outside the transaction.
            TDocumentTransmission road = transmission();
            SaveCheckScope refusals(m_data, &TDmNewInv::setWrittenCheck, [&](int invId) {
                QStringList reasons = road.RefusalsOfHandNumbered(invId);
                for (const QString& reason : reasons)
                    if (!accepted.contains(reason))
                        throw UnseenRefusals(std::move(reasons));
            });
            try {
                if (!write())
                    return;
            } catch (const UnseenRefusals& e) {
                unseen = e.reasons;
            }
        }
        if (!unseen)
            break;
        unstaged = false; // undone with the rest of the try
        if (!UserPrompt::current().confirm(HandNumberedRefused.arg(unseen->join(QStringLiteral("\r\n"))))) {
            m_saveConfirmed = confirmedBefore;
            return;
        }
        accepted = *unseen;
        m_saveConfirmed = true; // the save was asked already
    }
    m_saveConfirmed = false;
    m_view.showDocumentCode(documentCode());
    const TInvHeader& h = m_data.doc().header();
    m_view.showVatAnalysis();
    if (staged) {
        // Nothing was pending to save: the staging is built again all the same.
        if (!unstaged)
            DeleteUnsentMyDataDoc(m_route.db, h.InvID, {}, TDocumentClaims::BeingSentNotSaved);
        SyncInvVatExemption(m_route.db, h.InvID);
    }
    SubmitInvoice();
    if (m_data.pMarkExists()) {
        // The transmission stored the MARK, UID and QR address: the window shows them.
        m_data.RefreshHeader();
        m_data.doc().setReadOnly(true);
        m_view.documentRefreshed();
    }
    DocumentsChanged();
}

void TNewInvFlow::saveAutomatic()
{
    TDocumentCalculator& doc = m_data.doc();
    m_data.doPost(false);
    const bool fromNotes = doc.vInvCmd() == tInvCmd::cmtransDaToInvo;
    if (fromNotes) {
        const int zeroLines = doc.GetLinesWithZeroAmnt();
        if (zeroLines > 0 && !UserPrompt::current().confirm(ZeroLines.arg(zeroLines)))
            return;
    }
    m_data.AddZeroInvNumAndDate();
    const bool posPayment = m_rules.terminalsAndRegister && posPaymentDue();
    const bool byTerminal = posPayment && m_data.HasActivePOS();
    {
        // Any other document takes an external id made from its own key, given
        // in the save's own transaction.
        SaveSwitch stamp(m_data, &TDmNewInv::setStampOnSave, m_rules.terminalsAndRegister && !byTerminal);
        if (!write())
            return;
    }
    if (m_rules.terminalsAndRegister)
        m_isPOSPayment = posPayment;
    if (byTerminal)
        payByTerminal();
    if (fromNotes)
        m_view.reloadCorrelated();
    if (m_rules.saveTellsLists)
        DocumentsChanged();
    m_saveConfirmed = false;
    m_view.showDocumentCode(documentCode());
    m_view.showVatAnalysis();
    if (m_isPOSPayment && IsTerminalMethod(m_data.PaymentMethodType()) && !doc.header().POSTempUid.isEmpty())
        aPrintWithPOSPmnt();
    else
        aPrintInvoice();
}

// Whether the company's provider takes the document's payment through a
// terminal (by its payment method and its kind).
bool TNewInvFlow::posPaymentDue()
{
    const TDocumentCalculator& doc = m_data.doc();
    const TMyDataRec& rec = doc.lMyDataRec();
    const int saleMv = doc.series() ? doc.series()->SrSaleMv : 0;
    if (!rec.IsParoxos || !rec.ParoxosIsActive || !IsTerminalMethod(m_data.PaymentMethodType()))
        return false;
    switch (rec.ParoxosSubmitType) {
    case 0: return true;
    case 1: return saleMv == 130 || saleMv == 140;
    case 2: return saleMv == 120 || saleMv == 150;
    default: return false;
    }
}

// A document paid through a terminal takes the payment's id as its external id.
void TNewInvFlow::payByTerminal()
{
    TDocumentCalculator& doc = m_data.doc();
    try {
        if (!m_services.cardPayment)
            throw Error(NoCardPayment);
        const TCardPaymentResult paid = m_services.cardPayment(m_data);
        m_transmissionFailure = paid.transmissionFailure;
        if (paid.completed && paid.transmissionFailure == 0) {
            TInvHeader& h = doc.headerForEdit();
            h.IsSimInvoice = true;
            h.ExternalSystemId = paid.uniqueRequestId;
            h.POSTempUid = paid.tempUid;
            doc.postHeader();
            guarded([this] { m_data.doPost(true); });
        }
    } catch (...) {
        // A payment that stopped half way leaves the document unpaid: it
        // is not printed (issued) until a later save completes the payment.
        m_transmissionFailure = PaymentStopped;
        DocumentsChanged();
        throw;
    }
}

// ---------------------------------------------------------------------------
// Issuing and printing

void TNewInvFlow::requireSaved(const QString& text) const
{
    if (m_data.doc().Modified())
        throw Error(text);
}

void TNewInvFlow::requireDeviceForSignedSeries()
{
    if (!m_data.SignedSeriesWithoutDevice())
        return;
    const auto& series = m_data.doc().series();
    throw Error(SignedSeriesWithoutDevice.arg(series ? series->SeriesCode : QString()));
}

void TNewInvFlow::showTransmitted()
{
    m_data.RefreshHeader();
    m_view.documentRefreshed();
}

void TNewInvFlow::checkPaymentCompleted() const
{
    if (!m_rules.terminalsAndRegister)
        return;
    const int methodType = m_data.PaymentMethodType();
    if (!IsTerminalMethod(methodType))
        return;
    const TInvHeader& h = m_data.doc().header();
    const bool failedPayment = m_isPOSPayment && m_transmissionFailure != 0;
    const bool unfinishedPayment = m_data.doc().lMyDataRec().IsParoxos && !h.IsSimInvoice
                                   && !h.ExternalSystemId.isEmpty() && !h.POSTempUid.isEmpty();
    if (failedPayment || unfinishedPayment)
        throw Error(PaymentNotCompleted);
}

bool TNewInvFlow::issue(bool setCaption, bool broadcastFailure)
{
    const SettingsAct act(*this);
    requireDeviceForSignedSeries();
    const TInvHeader& h = m_data.doc().header();
    if (!m_data.CheckPrevInvDate(h.SeriesID.value_or(0), h.InvDate)) {
        UserPrompt::current().inform(LaterDocument);
        return false;
    }
    // Made before the issue: the company's settings as they stand now decide
    // both the check before the number and the sending after it.
    TDocumentTransmission road = transmission();
    // A document that its sending would refuse gets no number.
    const auto sendable = [&road](int invId) { road.CheckBeforeIssue(invId); };
    bool issued = false;
    guarded([&] { issued = m_data.printInvoice(sendable); });
    if (!issued) {
        if (m_data.pInvoicePrinted()) {
            // Another workstation issued it meanwhile: shown as it issued it.
            UserPrompt::current().inform(IssuedElsewhere.arg(m_data.pInvCode()));
            reopen();
            DocumentsChanged();
        }
        return false;
    }
    if (setCaption) {
        const auto& series = m_data.doc().series();
        m_view.setCaption((series ? series->SeriesName : QString()) + QStringLiteral(" - ") + m_data.pInvCode());
    }
    m_view.showVatAnalysis();
    m_view.showDocumentCode(m_data.pInvCode());
    m_view.documentRefreshed();
    try {
        road.SubmitInvoice(m_data.doc().header().InvID);
    } catch (...) {
        showTransmitted();
        if (broadcastFailure)
            DocumentsChanged();
        throw;
    }
    showTransmitted();
    DocumentsChanged();
    return true;
}

void TNewInvFlow::toCashRegister(bool reprint)
{
    const auto& series = m_data.doc().series();
    if (!m_rules.terminalsAndRegister || !series || !series->InvSigned || m_data.GetCashierType() <= 0)
        return;
    if (!m_services.cashRegister)
        throw Error(NoCashRegister);
    m_services.cashRegister(m_data, reprint);
}

void TNewInvFlow::print(bool rePrint, bool preview)
{
    try {
        m_printer.PrintInvoice(m_data.doc().header().InvID, rePrint, preview);
    } catch (...) {
        m_printer.EndPrintInvoice();
        throw;
    }
    m_printer.EndPrintInvoice();
    if (!preview && m_printer.pPrinted() && isIssued() && !m_data.pPaperPrinted()) {
        RunWhenUnlocked(m_route.db, [this] { m_data.MarkPrinted(); });
        // The lists count the issued documents whose paper never came out.
        DocumentsChanged();
    }
}

void TNewInvFlow::refreshAfterPrint()
{
    m_data.RefreshHeader();
    m_view.documentRefreshed();
}

void TNewInvFlow::afterPrint()
{
    if (isIssued())
        m_view.showPrinted(m_data.pPaperPrinted());
    if (m_data.opening().pniRepeatedInv()) {
        m_data.RepeatedInv();
        m_view.showPrinted(false);
        m_view.startNextDocument();
    }
}

void TNewInvFlow::aPrintInvoice()
{
    const SettingsAct act(*this);
    requireSaved(SaveBeforePrint);
    checkPaymentCompleted();
    if (!isIssued()) {
        requireDeviceForSignedSeries();
        if (ConfirmPrint()) {
            if (!issue(true, m_rules.failedTransmissionTellsLists))
                return;
            toCashRegister(false);
            print(false, false);
            refreshAfterPrint();
        }
    } else if (m_data.pPaperPrinted() ? ConfirmReprint() : UserPrompt::current().confirm(PrintIssued)) {
        const TInvHeader& h = m_data.doc().header();
        toCashRegister(h.Cashier_ZetaNum.has_value() || h.Cashier_ReceiptNum.has_value());
        print(true, false);
    }
    afterPrint();
}

bool TNewInvFlow::refusedAsSigned()
{
    const auto& series = m_data.doc().series();
    if (!series || !series->InvSigned)
        return false;
    UserPrompt::current().inform(SignedDocument);
    return true;
}

bool TNewInvFlow::printIssuingFirst()
{
    if (isIssued()) {
        print(true, false);
        return true;
    }
    if (!issue(false, false))
        return false;
    print(false, false);
    refreshAfterPrint();
    return true;
}

void TNewInvFlow::aPrintToPdf()
{
    const SettingsAct act(*this);
    requireSaved(SaveBeforePrint);
    checkPaymentCompleted();
    if (refusedAsSigned())
        return;
    PdfScope pdf(m_printer, true);
    if (!printIssuingFirst())
        return;
    afterPrint();
}

void TNewInvFlow::aPrintWithPOSPmnt()
{
    const SettingsAct act(*this);
    requireSaved(SaveBeforePrint);
    checkPaymentCompleted();
    if (!isIssued()) {
        if (!issue(true, true))
            return;
        refreshAfterPrint();
    }
    const bool toPdf = m_services.choosePdfAfterCardPayment && m_services.choosePdfAfterCardPayment();
    {
        PdfScope pdf(m_printer, toPdf);
        print(false, false);
    }
    m_view.showPrinted(m_data.pPaperPrinted());
    if (m_data.opening().pniRepeatedInv()) {
        m_data.RepeatedInv();
        m_view.showPrinted(false);
        m_view.startNextDocument();
    }
}

void TNewInvFlow::aPrintPreview()
{
    requireSaved(SaveBeforePreview);
    print(false, true);
}

void TNewInvFlow::aSendEmail()
{
    if (refusedAsSigned())
        return;
    const int invId = m_data.doc().header().InvID;
    aPrintToPdf();
    if (m_services.sendEmail && !m_printer.pPdfFileName().isEmpty())
        m_services.sendEmail(invId, m_printer.pPdfFileName());
}

void TNewInvFlow::aQueueEmail()
{
    const SettingsAct act(*this);
    requireSaved(SaveBeforePrint);
    checkPaymentCompleted();
    if (refusedAsSigned())
        return;
    {
        MailScope mail(m_printer);
        if (!printIssuingFirst())
            return;
    }
    // What became of the mail, as it happened: a customer without an address is a warning.
    const TMailQueued& mail = m_printer.pMailQueued();
    if (mail.outcome == TMailQueued::NoRecipient)
        UserPrompt::current().warn(mail.told());
    else if (mail.outcome != TMailQueued::None)
        UserPrompt::current().inform(mail.told());
    afterPrint();
}

void TNewInvFlow::aSearchPOSPayments()
{
    const SettingsAct act(*this);
    if (!m_services.pickPrepayments)
        throw Error(NoCardPayment);
    if (!permissions().headerEditable)
        return;
    TDocumentCalculator& doc = m_data.doc();
    if (doc.lineState() != TRecordState::Browse)
        doc.postLine();
    if (doc.lines().isEmpty())
        throw Error(PrepaymentsNoLines);
    doc.getInvTotals();
    if (doc.totals().total <= 0)
        throw Error(PrepaymentsNoValue);
    // Saved as it stands (number 0), so that the prepayments have a document to belong to.
    m_data.doPost(false);
    m_data.AddZeroInvNumAndDate();
    guarded([this] { m_data.doPost(true); });
    doc.getVatAnal();
    doc.getInvTotals();
    m_view.showDocumentCode(documentCode());
    m_view.reloadCorrelated();
    if (m_rules.saveTellsLists)
        DocumentsChanged();

    const TInvHeader& h = doc.header();
    const TMyDataRec& rec = doc.lMyDataRec();
    const std::optional<QList<qint64>> marks = m_services.pickPrepayments(
        TPrepaymentSearch{h.CustID.value_or(0), rec.ParoxosId, rec.ParoxosStartDate, h.InvDate, doc.totals().total});
    if (!marks || marks->isEmpty())
        return;
    // Under the document's lock and over the version just saved: another
    // workstation may have issued or changed it while the search was open.
    // Each link is a try of its own while the database is held.
    for (qint64 mark : *marks)
        guarded([&] { m_data.AddPOSCorrelatedToDB(h.InvID, mark); });
    // The amount due changed: the document is to be saved again before it is issued.
    doc.headerForEdit();
    doc.postHeader();
    m_view.reloadCorrelated();
}

void TNewInvFlow::aDelPOSCorrelLine(qint64 mark)
{
    if (!permissions().headerEditable || mark <= 0)
        return;
    const TInvHeader& h = m_data.doc().header();
    guarded([&] { m_data.DeleteNotPostedPOSCorrelated(h.InvID, mark); });
    m_view.reloadCorrelated();
}

double TNewInvFlow::prepaidAmount() const
{
    const TInvHeader& h = m_data.doc().header();
    return h.InvID > 0 ? m_data.GetPOSCorrelatedAmount(h.InvID, h.CustID.value_or(0)) : 0;
}

TDocumentTransmission TNewInvFlow::transmission() const
{
    // Within an act, by the settings it read at its start; otherwise as they stand now.
    TDocumentTransmission transmission =
        m_inAct ? TDocumentTransmission(m_route.db, m_route.dm, m_data.doc().lMyDataRec(), m_route.provider)
                : TDocumentTransmission(m_route.db, m_route.dm, m_route.provider);
    transmission.setRunOutside(m_route.runOutside);
    return transmission;
}

void TNewInvFlow::SubmitInvoice() { transmission().SubmitInvoice(m_data.doc().header().InvID); }

// ---------------------------------------------------------------------------
// Delete and close

bool TNewInvFlow::aDelete()
{
    if (!permissions().canDelete)
        return false;
    if (!ConfirmDelete())
        return false;
    guarded([this] { m_data.pDeleteInvo(); });
    DocumentsChanged();
    return true;
}

bool TNewInvFlow::mayClose()
{
    // A new document left as it was offered holds nothing to keep.
    if (!m_data.doc().Modified() || m_data.doc().Untouched())
        return true;
    switch (AskSave()) {
    case PromptButton::Yes:
        m_saveConfirmed = true;
        aPostNewInv();
        return true;
    case PromptButton::No:
        return true;
    default:
        return false;
    }
}

} // namespace qv
