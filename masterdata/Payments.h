#pragma once

#include "masterdata/Lookups.h"
#include "masterdata/MasterEdit.h"

namespace qv {

// A row of PAYMENT. The user types the key.
struct TPayment {
    std::optional<int> PaymentID;
    QString Name;
    std::optional<int> MyData_paymentMethodType;
    bool isAutoPayment = false;
    std::optional<int> CashierPaymentType;
};

const ColumnMap<TPayment>& PaymentColumns();
ListSpec PaymentListSpec();

// The payment method being edited (TNewPaymentDM). Cash (1000) is shown
// read only; a retyped code renames the method, unless customers or documents
// already name it by that code.
class TNewPaymentDM : public TMasterEditDM<TPayment> {
public:
    using TMasterEditDM::TMasterEditDM;
    static constexpr int CashPaymentID = 1000;

    int messageId() const override { return Msg::WM_REFRESH_PAYMENTS; }
    QList<LookupItem> PaymentMethodTypes();
    QList<LookupItem> CashierPaymentTypes();

    static inline const QString UsedByCustomer =
        QStringLiteral("Η εγγραφή δεν μπορεί να διαγραφεί\r\nγιατί έχει ανατεθεί σε πελάτη.");
    static inline const QString UsedByDocument =
        QStringLiteral("Η εγγραφή δεν μπορεί να διαγραφεί\r\nγιατί έχει χρησιμοποιηθεί σε τιμολόγιο.");
    static inline const QString CodeKeptForCustomer =
        QStringLiteral("Ο κωδικός του τρόπου πληρωμής δεν μπορεί να αλλάξει\r\nγιατί έχει ανατεθεί σε πελάτη.");
    static inline const QString CodeKeptForDocument =
        QStringLiteral("Ο κωδικός του τρόπου πληρωμής δεν μπορεί να αλλάξει\r\nγιατί έχει χρησιμοποιηθεί σε τιμολόγιο.");

protected:
    const ColumnMap<TPayment>& map() const override { return PaymentColumns(); }
    void initNew(TPayment& r) override { r.isAutoPayment = false; }
    void copy(const TPayment& source, TPayment& target) override;
    void validate(TPayment& r, bool inserting) override;
    void checkDelete(const TPayment& r) override;
    bool opensReadOnly(const TPayment& r) const override { return r.PaymentID == CashPaymentID; }
    void beforeUpdate(const TPayment& now, const TPayment& before) override;
    QString notFoundText(const ListKey& key) const override;
    QString copyWithoutSelectionText() const override;

private:
    // The first text of the pair whose table names the code; empty when none does.
    QString usage(int code, const QString& byCustomer, const QString& byDocument) const;
};

} // namespace qv
