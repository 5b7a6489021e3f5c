#pragma once

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace qv {

// How numbers and dates are written on a printed document: Greek (1.234,56)
// or, for a document printed in English, 1,234.56. Dates are dd/MM/yyyy.
struct ReportFormat {
    bool english = false;
    QString number(double value, int decimals) const;
};

// What an expression sees while a band is printed: the current row of every
// data set, the report's variables and the number format.
class ReportScope {
public:
    virtual ~ReportScope() = default;
    // Raise qv::Error for an unknown data set, field or variable.
    virtual QVariant field(const QString& dataSet, const QString& field) const = 0;
    virtual QVariant variable(const QString& name) const = 0;
    virtual const ReportFormat& format() const = 0;
};

// A compiled expression of a template:
//   literals 12, 1.5, 'text' ('' for a quote); DataSet.Field; Variable;
//   Function(args); unary - and not; * /; + -; & (joins texts);
//   = <> < > <= >=; and; or.
// Functions (any case): Money(x), Number(x[, decimals]), Qty(x), Price(x), Percent(x),
// Date(x), Time(x), DateTime(x), IIf(c, a, b), IsEmpty(x), Coalesce(a, ...),
// Upper(x), Trim(x), Abs(x), Text(x).
// A null value prints as an empty text and counts as 0 in arithmetic.
class ReportExpression {
public:
    ReportExpression() = default;
    // Raises qv::Error with the expression in the text when it cannot be read.
    static ReportExpression parse(const QString& text);

    bool isEmpty() const { return !m_root; }
    QVariant evaluate(const ReportScope& scope) const;
    bool isTrue(const ReportScope& scope) const;

    struct Node;

private:
    std::shared_ptr<const Node> m_root;
};

// A text with expressions in square brackets ("ΑΦΜ: [InvoiceCompany.AFM]");
// "[[" writes a bracket.
class ReportText {
public:
    ReportText() = default;
    static ReportText parse(const QString& text);

    QString evaluate(const ReportScope& scope) const;
    const QString& source() const { return m_source; }

private:
    struct Segment {
        QString literal;
        ReportExpression expression; // empty for a literal
    };
    QString m_source;
    std::vector<Segment> m_segments;
};

// An expression's value as it prints.
QString ReportValueText(const QVariant& value, const ReportFormat& format);

} // namespace qv
