/*
 * Parses and evaluates the expression language of print templates. ReportText::parse splits a text
 * at its square brackets and hands each bracketed part to ReportExpression::parse, where a
 * recursive descent parser builds a tree of constant nodes. Syntax errors, unknown functions and
 * wrong argument counts raise qv::Error at that point, before any data is read. Evaluation then
 * walks the tree against a ReportScope, which supplies fields, variables and the number format.
 * Values travel as QVariant, and the helpers at the top decide how one is read as a number, a
 * condition or a text.
 */
#include "printing/ReportExpression.h"

#include "shell/core/Errors.h"
#include "shell/core/Rounding.h"
#include "shell/db/StoredValues.h"

#include <QLocale>
#include <cmath>

namespace qv {

namespace {

Error syntaxError(const QString& text, const QString& why)
{
    return Error(QStringLiteral("Λάθος στην έκφραση \"%1\" του προτύπου εκτύπωσης: %2").arg(text, why));
}

// Tells whether a value can be read as a number and stores it in out if so. A string counts when
// the whole of it, trimmed, parses with a decimal point: "12.50" is a number, "12,50" is not.
// Nulls and dates are not numbers.
bool isNumeric(const QVariant& v, double* out = nullptr)
{
    if (v.isNull() || !v.isValid())
        return false;
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Bool: case QMetaType::Short:
    case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
        if (out)
            *out = v.toDouble();
        return true;
    case QMetaType::QString: {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok && out)
            *out = d;
        return ok;
    }
    default:
        return false;
    }
}

// Whatever is not a number counts as 0, so arithmetic on a null gives a result rather than an
// error.
double toNumber(const QVariant& v)
{
    double d = 0;
    return isNumeric(v, &d) ? d : 0.0;
}

// The numeric reading comes first, so the text "0" is false although it is not empty. Other text
// is true unless empty; a single blank is true.
bool truth(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return false;
    double d = 0;
    if (isNumeric(v, &d))
        return d != 0;
    return !v.toString().isEmpty();
}

QDateTime toDateTime(const QVariant& v)
{
    // A date without a time becomes the start of its day; other values are left to StoredDateTime.
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    return StoredDateTime(v);
}

} // namespace

QString ReportFormat::number(double value, int decimals) const
{
    // The digit count is negated because RoundValue takes places after the decimal point as
    // negative numbers.
    const double rounded = RoundValue(value, -decimals);
    QLocale locale(english ? QLocale::English : QLocale::Greek);
    QString text = locale.toString(rounded, 'f', decimals);
    // Some locale data write a minus of their own; documents show "-".
    text.replace(QChar(0x2212), QLatin1Char('-'));
    // A small negative can round to zero: -0.004 at two decimals would print as "-0,00". The test
    // also holds for negative zero.
    if (rounded == 0)
        text.remove(QLatin1Char('-'));
    return text;
}

// The text of a value that no formatting function was applied to. It is also what "&", text
// comparison and the emptiness tests work on, so a change here reaches those too.
QString ReportValueText(const QVariant& value, const ReportFormat& format)
{
    if (value.isNull() || !value.isValid())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double: case QMetaType::Float: {
        const double d = value.toDouble();
        // A whole number prints without decimals, 12.0 as "12"; the bound keeps the cast to qint64
        // in range.
        if (std::floor(d) == d && std::abs(d) < 1e15)
            return QString::number(qint64(d));
        // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as "0,3", not with a
        // trailing 4.
        QString t = QString::number(d, 'g', 15);
        if (!format.english)
            t.replace(QLatin1Char('.'), QLatin1Char(','));
        return t;
    }
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return value.toString();
    }
}

// One node of the parsed tree; kind tells which members are filled. Negate and Not carry one
// argument, Binary two, and a Call as many as checkCall admits. eval() indexes args on that
// understanding.
struct ReportExpression::Node {
    enum Kind { Literal, Field, Variable, Call, Negate, Not, Binary } kind = Literal;
    QVariant literal;
    QString name;   // data set, variable or function
    QString member; // field
    QString op;     // binary operator
    std::vector<std::shared_ptr<const Node>> args;
};

namespace {

using NodePtr = std::shared_ptr<const ReportExpression::Node>;
using Node = ReportExpression::Node;

// The default kind is End, so resetting a token to {} also marks the end of the text.
struct Token {
    enum Kind { End, Number, String, Name, Op } kind = End;
    QString text;
};

// Recursive descent with one token of lookahead. Each level of precedence has its method, which
// calls the next tighter one for its operands: or, and, not, comparisons, "&", sums, products,
// unary minus, primary. On entry m_tok is the first token of the part to read, on return the first
// one after it. The constructor reads the first token to establish this.
class Parser {
public:
    explicit Parser(const QString& text) : m_text(text) { next(); }

    NodePtr parseAll()
    {
        NodePtr n = parseOr();
        // A complete expression followed by more, as in "1 2", is refused rather than cut short.
        if (m_tok.kind != Token::End)
            throw syntaxError(m_text, QStringLiteral("περίσσεια \"%1\"").arg(m_tok.text));
        return n;
    }

private:
    void next()
    {
        const QString& s = m_text;
        while (m_pos < s.size() && s[m_pos].isSpace())
            ++m_pos;
        m_tok = {};
        if (m_pos >= s.size())
            return;
        const QChar c = s[m_pos];
        if (c.isDigit()) {
            const int start = m_pos;
            while (m_pos < s.size() && (s[m_pos].isDigit() || s[m_pos] == QLatin1Char('.')))
                ++m_pos;
            m_tok = {Token::Number, s.mid(start, m_pos - start)};
        } else if (c == QLatin1Char('\'')) {
            QString value;
            ++m_pos;
            for (;;) {
                if (m_pos >= s.size())
                    throw syntaxError(s, QStringLiteral("ανοιχτό κείμενο"));
                if (s[m_pos] == QLatin1Char('\'')) {
                    // A doubled quote stands for one quote within the text: 'a''b' reads as a'b.
                    if (m_pos + 1 < s.size() && s[m_pos + 1] == QLatin1Char('\'')) {
                        value += QLatin1Char('\'');
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                value += s[m_pos++];
            }
            // Letters of any script are accepted, so Greek names work as well as Latin ones.
            m_tok = {Token::String, value};
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            const int start = m_pos;
            while (m_pos < s.size() && (s[m_pos].isLetterOrNumber() || s[m_pos] == QLatin1Char('_')))
                ++m_pos;
            m_tok = {Token::Name, s.mid(start, m_pos - start)};
        } else {
            static const QStringList two = {QStringLiteral("<>"), QStringLiteral("<="), QStringLiteral(">=")};
            // Pairs are tried before single characters, otherwise "<=" would fall apart into "<"
            // and "=".
            const QString pair = s.mid(m_pos, 2);
            if (two.contains(pair)) {
                m_tok = {Token::Op, pair};
                m_pos += 2;
            } else if (QStringLiteral("()+-*/&=<>,.").contains(c)) {
                m_tok = {Token::Op, QString(c)};
                ++m_pos;
            } else {
                throw syntaxError(s, QStringLiteral("άγνωστο σύμβολο \"%1\"").arg(c));
            }
        }
    }

    bool isOp(const char* op) const { return m_tok.kind == Token::Op && m_tok.text == QLatin1String(op); }
    // The words or, and, not arrive as ordinary names and are recognised by where they stand. A
    // quoted 'or' is a String token and does not match.
    bool isWord(const char* word) const
    {
        return m_tok.kind == Token::Name && m_tok.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    void expect(const char* op)
    {
        if (!isOp(op))
            throw syntaxError(m_text, QStringLiteral("λείπει \"%1\"").arg(QLatin1String(op)));
        next();
    }

    static NodePtr binary(const QString& op, NodePtr a, NodePtr b)
    {
        auto n = std::make_shared<Node>();
        n->kind = Node::Binary;
        n->op = op;
        n->args = {std::move(a), std::move(b)};
        return n;
    }

    NodePtr parseOr()
    {
        NodePtr left = parseAnd();
        while (isWord("or")) {
            next();
            left = binary(QStringLiteral("or"), left, parseAnd());
        }
        return left;
    }
    NodePtr parseAnd()
    {
        NodePtr left = parseNot();
        while (isWord("and")) {
            next();
            left = binary(QStringLiteral("and"), left, parseNot());
        }
        return left;
    }
    // "not" binds looser than a comparison, so "not a = b" negates the whole comparison. The
    // recursion admits "not not a".
    NodePtr parseNot()
    {
        if (isWord("not")) {
            next();
            auto n = std::make_shared<Node>();
            n->kind = Node::Not;
            n->args = {parseNot()};
            return n;
        }
        return parseComparison();
    }
    NodePtr parseComparison()
    {
        NodePtr left = parseConcat();
        // Chained comparisons group from the left: "3 > 2 > 1" compares the result of "3 > 2",
        // read as 1, with 1 and is false.
        while (isOp("=") || isOp("<>") || isOp("<") || isOp(">") || isOp("<=") || isOp(">=")) {
            // The operator is copied first, since next() overwrites the token.
            const QString op = m_tok.text;
            next();
            left = binary(op, left, parseConcat());
        }
        return left;
    }
    // "&" binds looser than the sums, so 'No ' & 1 + 2 gives "No 3".
    NodePtr parseConcat()
    {
        NodePtr left = parseSum();
        while (isOp("&")) {
            next();
            left = binary(QStringLiteral("&"), left, parseSum());
        }
        return left;
    }
    NodePtr parseSum()
    {
        NodePtr left = parseProduct();
        // The loop makes the operators group from the left: 10 - 4 - 3 is (10 - 4) - 3 = 3.
        // Recursing on the right operand would give 9.
        while (isOp("+") || isOp("-")) {
            const QString op = m_tok.text;
            next();
            left = binary(op, left, parseProduct());
        }
        return left;
    }
    NodePtr parseProduct()
    {
        NodePtr left = parseUnary();
        while (isOp("*") || isOp("/")) {
            const QString op = m_tok.text;
            next();
            left = binary(op, left, parseUnary());
        }
        return left;
    }
    NodePtr parseUnary()
    {
        if (isOp("-")) {
            next();
            auto n = std::make_shared<Node>();
            n->kind = Node::Negate;
            n->args = {parseUnary()};
            return n;
        }
        return parsePrimary();
    }
    NodePtr parsePrimary()
    {
        auto n = std::make_shared<Node>();
        if (m_tok.kind == Token::Number) {
            bool ok = false;
            const double d = m_tok.text.toDouble(&ok);
            if (!ok)
                throw syntaxError(m_text, QStringLiteral("αριθμός \"%1\"").arg(m_tok.text));
            // The node keeps its default kind, Literal; numbers are held as double even when
            // whole.
            n->literal = d;
            next();
            return n;
        }
        if (m_tok.kind == Token::String) {
            n->literal = m_tok.text;
            next();
            return n;
        }
        if (isOp("(")) {
            next();
            // Parentheses start again at the loosest level and leave no node of their own; the
            // shape of the tree keeps the grouping.
            NodePtr inner = parseOr();
            expect(")");
            return inner;
        }
        if (m_tok.kind != Token::Name)
            throw syntaxError(m_text, QStringLiteral("λείπει τιμή"));
        // What follows a name decides its meaning: a point makes it a data set with a field, a
        // parenthesis a function, anything else a variable.
        const QString name = m_tok.text;
        next();
        if (isOp(".")) {
            next();
            if (m_tok.kind != Token::Name)
                throw syntaxError(m_text, QStringLiteral("λείπει το πεδίο μετά το \"%1.\"").arg(name));
            n->kind = Node::Field;
            n->name = name;
            n->member = m_tok.text;
            next();
            return n;
        }
        if (isOp("(")) {
            next();
            n->kind = Node::Call;
            // Function names are matched in lower case by checkCall and call(); field and variable
            // names go to the scope as written.
            n->name = name.toLower();
            if (!isOp(")")) {
                n->args.push_back(parseOr());
                while (isOp(",")) {
                    next();
                    n->args.push_back(parseOr());
                }
            }
            expect(")");
            checkCall(*n);
            return n;
        }
        n->kind = Node::Variable;
        n->name = name;
        return n;
    }

    // Runs while parsing, so call() can index its arguments without checking them.
    void checkCall(const Node& n) const
    {
        // The fewest and most arguments of each function. One added to call() needs an entry here
        // as well, or templates using it are refused.
        static const QHash<QString, QPair<int, int>> arity = {
            {QStringLiteral("money"), {1, 1}},   {QStringLiteral("number"), {1, 2}},
            {QStringLiteral("qty"), {1, 1}},     {QStringLiteral("percent"), {1, 1}},
            {QStringLiteral("price"), {1, 1}},
            {QStringLiteral("date"), {1, 1}},    {QStringLiteral("time"), {1, 1}},
            {QStringLiteral("datetime"), {1, 1}}, {QStringLiteral("iif"), {3, 3}},
            {QStringLiteral("isempty"), {1, 1}}, {QStringLiteral("coalesce"), {1, 99}},
            {QStringLiteral("upper"), {1, 1}},   {QStringLiteral("trim"), {1, 1}},
            {QStringLiteral("abs"), {1, 1}},     {QStringLiteral("text"), {1, 1}},
        };
        const auto it = arity.constFind(n.name);
        if (it == arity.constEnd())
            throw syntaxError(m_text, QStringLiteral("άγνωστη συνάρτηση \"%1\"").arg(n.name));
        if (int(n.args.size()) < it->first || int(n.args.size()) > it->second)
            throw syntaxError(m_text, QStringLiteral("λάθος πλήθος ορισμάτων στη \"%1\"").arg(n.name));
    }

    // A reference, so the text must outlive the parser; ReportExpression::parse uses the parser up
    // within one statement.
    const QString& m_text;
    int m_pos = 0;
    Token m_tok;
};

// Declared ahead because call() and eval() recurse into each other.
QVariant eval(const Node& n, const ReportScope& scope);

QVariant call(const Node& n, const ReportScope& scope)
{
    // Arguments are evaluated on demand: iif evaluates its condition and the chosen branch, and
    // coalesce stops at the first value it accepts.
    const auto arg = [&](size_t i) { return eval(*n.args[i], scope); };
    const ReportFormat& fmt = scope.format();
    const QString& f = n.name;
    if (f == QLatin1String("iif"))
        return truth(arg(0)) ? arg(1) : arg(2);
    if (f == QLatin1String("coalesce")) {
        for (size_t i = 0; i < n.args.size(); ++i) {
            const QVariant v = arg(i);
            // Emptiness is judged by the text, so 0 is accepted and null skipped. A blank is
            // accepted too, although isempty, which trims, calls it empty.
            if (!ReportValueText(v, fmt).isEmpty())
                return v;
        }
        return {};
    }
    const QVariant a = arg(0);
    if (f == QLatin1String("isempty"))
        return ReportValueText(a, fmt).trimmed().isEmpty();
    if (f == QLatin1String("upper")) {
        // Greek capitals are written without the accent (tonos); the diaeresis stays.
        QString upper = ReportValueText(a, fmt).toUpper().normalized(QString::NormalizationForm_D);
        // Form D splits the accent off as U+0301, so it can be dropped by itself; form C joins the
        // rest again. "ά" ends as "Α", "ϊ" as "Ϊ".
        upper.remove(QChar(0x0301));
        return upper.normalized(QString::NormalizationForm_C);
    }
    if (f == QLatin1String("trim"))
        return ReportValueText(a, fmt).trimmed();
    if (f == QLatin1String("text"))
        return ReportValueText(a, fmt);
    // Null stays null here, where toNumber would have made it 0.
    if (f == QLatin1String("abs"))
        return a.isNull() ? QVariant() : QVariant(std::abs(toNumber(a)));
    if (f == QLatin1String("date") || f == QLatin1String("time") || f == QLatin1String("datetime")) {
        const QDateTime t = toDateTime(a);
        if (!t.isValid())
            return QString();
        return t.toString(f == QLatin1String("date")   ? QStringLiteral("dd/MM/yyyy")
                          : f == QLatin1String("time") ? QStringLiteral("HH:mm")
                                                       : QStringLiteral("dd/MM/yyyy HH:mm"));
    }
    // For the number formats below a null prints as nothing, not as "0,00".
    if (a.isNull() || !a.isValid())
        return QString();
    const double d = toNumber(a);
    if (f == QLatin1String("money"))
        return fmt.number(d, 2);
    // Two decimals unless a second argument gives the count; a fraction in it is cut off.
    if (f == QLatin1String("number"))
        return fmt.number(d, n.args.size() > 1 ? int(toNumber(arg(1))) : 2);
    if (f == QLatin1String("price")) // the decimals the editor shows: up to four, at least two
        return fmt.number(d, PriceDecimals(d, 4));
    // 2.5 prints as "2,50" and 2.125 as "2,125", while 1.0004 rounds to the same value both ways
    // and prints as "1,00".
    if (f == QLatin1String("qty")) // two decimals, three where the quantity has them
        return fmt.number(d, RoundValue(d, -2) == RoundValue(d, -3) ? 2 : 3);
    // The value is taken as a percentage already: 24 prints as "24%", 6.5 as "6,50%".
    if (f == QLatin1String("percent"))
        return fmt.number(d, std::floor(d) == d ? 0 : 2) + QLatin1Char('%');
    return {};
}

// Orders two values: below, equal to or above zero as a comes before, with or after b. Two numbers
// compare by value even when stored as text, so '10' is above '9'. A null beside a number counts
// as 0. Otherwise the printed texts are compared, case included.
int compare(const QVariant& a, const QVariant& b, const ReportFormat& fmt)
{
    double x = 0, y = 0;
    const bool an = isNumeric(a, &x) || a.isNull();
    const bool bn = isNumeric(b, &y) || b.isNull();
    // Two nulls skip the numeric branch and come out equal as empty texts.
    if (an && bn && !(a.isNull() && b.isNull()))
        return x < y ? -1 : (x > y ? 1 : 0);
    return ReportValueText(a, fmt).compare(ReportValueText(b, fmt));
}

QVariant eval(const Node& n, const ReportScope& scope)
{
    switch (n.kind) {
    case Node::Literal:
        return n.literal;
    case Node::Field:
        return scope.field(n.name, n.member);
    case Node::Variable:
        return scope.variable(n.name);
    case Node::Call:
        return call(n, scope);
    case Node::Negate:
        return -toNumber(eval(*n.args[0], scope));
    case Node::Not:
        return !truth(eval(*n.args[0], scope));
    case Node::Binary:
        break;
    }
    const QString& op = n.op;
    // "and" and "or" are settled before both operands are evaluated, so the right one is evaluated
    // only when the left leaves the answer open.
    if (op == QLatin1String("and"))
        return truth(eval(*n.args[0], scope)) && truth(eval(*n.args[1], scope));
    if (op == QLatin1String("or"))
        return truth(eval(*n.args[0], scope)) || truth(eval(*n.args[1], scope));
    const QVariant a = eval(*n.args[0], scope);
    const QVariant b = eval(*n.args[1], scope);
    const ReportFormat& fmt = scope.format();
    if (op == QLatin1String("&"))
        return ReportValueText(a, fmt) + ReportValueText(b, fmt);
    // "+" adds numbers even when both sides are texts: '1' + '2' is 3. Joining is left to "&".
    if (op == QLatin1String("+"))
        return toNumber(a) + toNumber(b);
    if (op == QLatin1String("-"))
        return toNumber(a) - toNumber(b);
    if (op == QLatin1String("*"))
        return toNumber(a) * toNumber(b);
    if (op == QLatin1String("/")) {
        const double d = toNumber(b);
        // Division by zero gives null, which prints as nothing, rather than an infinity.
        return d == 0 ? QVariant() : QVariant(toNumber(a) / d);
    }
    // The operators left are the comparisons, and they share one ordering; the final return serves
    // ">=".
    const int c = compare(a, b, fmt);
    if (op == QLatin1String("="))
        return c == 0;
    if (op == QLatin1String("<>"))
        return c != 0;
    if (op == QLatin1String("<"))
        return c < 0;
    if (op == QLatin1String(">"))
        return c > 0;
    if (op == QLatin1String("<="))
        return c <= 0;
    return c >= 0;
}

} // namespace

ReportExpression ReportExpression::parse(const QString& text)
{
    ReportExpression e;
    // A blank text gets no tree: it evaluates to null, so as a condition it is false.
    if (!text.trimmed().isEmpty())
        e.m_root = Parser(text).parseAll();
    return e;
}

QVariant ReportExpression::evaluate(const ReportScope& scope) const
{
    return m_root ? eval(*m_root, scope) : QVariant();
}

bool ReportExpression::isTrue(const ReportScope& scope) const
{
    return truth(evaluate(scope));
}

// Cuts a text into literal and expression segments in their order: "Σύνολο: [money(x)]" gives the
// literal "Σύνολο: " and the expression money(x).
ReportText ReportText::parse(const QString& text)
{
    ReportText t;
    t.m_source = text;
    QString literal;
    int i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c != QLatin1Char('[')) {
            literal += c;
            ++i;
            continue;
        }
        // "[[" prints one "[" and opens no expression; a "]" outside an expression is plain text
        // and needs no doubling.
        if (i + 1 < text.size() && text[i + 1] == QLatin1Char('[')) {
            literal += c;
            i += 2;
            continue;
        }
        // The closing bracket outside quoted texts.
        int j = i + 1;
        // A "]" inside quotes does not close the expression. A doubled quote flips the flag twice
        // and so leaves it as it was.
        bool quoted = false;
        while (j < text.size() && (quoted || text[j] != QLatin1Char(']'))) {
            if (text[j] == QLatin1Char('\''))
                quoted = !quoted;
            ++j;
        }
        if (j >= text.size())
            throw syntaxError(text, QStringLiteral("λείπει \"]\""));
        // The literal collected so far goes in before the expression, or the two would print in
        // the wrong order.
        if (!literal.isEmpty())
            t.m_segments.push_back({literal, {}});
        literal.clear();
        t.m_segments.push_back({QString(), ReportExpression::parse(text.mid(i + 1, j - i - 1))});
        i = j + 1;
    }
    if (!literal.isEmpty())
        t.m_segments.push_back({literal, {}});
    return t;
}

QString ReportText::evaluate(const ReportScope& scope) const
{
    QString out;
    // An expression's value goes through ReportValueText, so a null adds nothing to the output.
    for (const Segment& s : m_segments)
        out += s.expression.isEmpty() ? s.literal : ReportValueText(s.expression.evaluate(scope), scope.format());
    return out;
}

} // namespace qv
