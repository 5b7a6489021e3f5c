#pragma once

#include <QString>

namespace qv {

// How an edition of the program computes and fills its sales documents. The
// document classes (TDocumentCalculator, TDocumentOpening, TDmNewInv) take
// one; the general edition and the doctors' edition differ only in what is
// named here, everything else is one code for both.
struct TDocumentEdition {
    // VAT rates: the ones valid on the document's date for categories 0 to 4
    // (the database's VatPercent), instead of the current rates of every category.
    bool vatByDocumentDate = false;
    // A typed line amount gives the unit price with this many decimals.
    int typedAmountPriceDecimals = 4;
    // The lines grid shows a unit price with up to this many decimals (at least two).
    int priceShownDecimals = 4;
    // The totals of the lines as one sum, the document discount applied to
    // that sum (total × (1 − p/100), net less its rounded discount); without
    // it the discount and the VAT are reckoned per VAT category.
    bool discountOnDocumentSum = false;
    // Choosing an item follows every rule of the general edition: it must be
    // active, of the series' kind and have its cash-register department; the
    // series may print its second description; it brings its fee or charge;
    // a stay gives its nights as the quantity.
    bool fullItemRules = true;
    // An item chosen on a line gives it quantity 1 only when the document
    // already has a posted line (and it is neither a copy nor a cancellation);
    // without it the quantity is always set (1, or the nights of a stay).
    bool quantityOnlyAfterFirstLine = false;
    // A line whose VAT came out 0 although its category carries VAT is valued
    // again when it is posted and when the document is saved.
    bool revalueZeroVatLines = true;
    // A line of no value is refused on a series that moves value (the
    // document editor may switch it off).
    bool zeroValueLinesRefused = true;
    // A change of the VAT regime clears the document's own charge.
    bool lowVatClearsDocumentCharge = true;
    // The items of a document are checked against the series' kind only for
    // series of goods or services (types below 3), with the plain message.
    bool kindCheckOnlyGoodsOrServices = false;
    // Choosing a series fills every line again from its item (description,
    // VAT category, unit), keeping the typed price; without it the lines are
    // only valued again.
    bool seriesRefillsLines = false;
    // Transport as plain texts only: a goods series gives "Έδρα μας", "Έδρα
    // τους", "Προς πώληση" and "Οδικώς"; no places of the company or the
    // customer, no movement purpose, no dispatch date and time.
    bool plainTransport = false;
    // The counterparty is a patient: found only by its exact, non-empty VAT
    // number and id, with the edition's message; no price category, codes or branches.
    bool patients = false;
    // The workstation's recommended customer, repeated documents and lines.
    bool workstationRepeats = true;
    // Copy and cancellation carry the source's charge rows and document discount.
    bool copiesChargesAndDiscount = true;
    // A cancellation document may be copied.
    bool copiesCancellations = false;
    // A cancellation carries the source's empty transport texts too.
    bool copiesEmptyTransport = false;
    // The date order of a series is checked against the document that
    // carries its last number (instead of its latest issued document).
    bool dateOrderByLastNumber = false;
    // The credit row of a self-settling payment method carries the whole
    // amount, also when it is 0 (no card prepayments to subtract).
    bool creditWholeAmount = false;
    // A cancellation dated on another day than the document it cancels.
    QString cancelOtherDate =
        QStringLiteral("ΠΡΟΣΟΧΗ!!! Ημερομηνία διαφορετική\r\nαπό αυτή του προς ακύρωση παραστατικού.");

    static TDocumentEdition General() { return {}; }

    // Receipts for services to patients (APPLPARAMS.ProgramType 1).
    static TDocumentEdition Doctors()
    {
        TDocumentEdition e;
        e.vatByDocumentDate = true;
        e.typedAmountPriceDecimals = 2;
        e.priceShownDecimals = 3;
        e.discountOnDocumentSum = true;
        e.fullItemRules = false;
        e.zeroValueLinesRefused = false;
        e.quantityOnlyAfterFirstLine = true;
        e.revalueZeroVatLines = false;
        e.lowVatClearsDocumentCharge = false;
        e.kindCheckOnlyGoodsOrServices = true;
        e.seriesRefillsLines = true;
        e.plainTransport = true;
        e.patients = true;
        e.workstationRepeats = false;
        e.copiesChargesAndDiscount = false;
        e.copiesCancellations = true;
        e.copiesEmptyTransport = true;
        e.dateOrderByLastNumber = true;
        e.creditWholeAmount = true;
        e.cancelOtherDate =
            QStringLiteral("ΠΡΟΣΟΧΗ!!! Ημερομηνία διαφορετική από αυτή του προς ακύρωση\r\nπαραστατικού.");
        return e;
    }
};

} // namespace qv
