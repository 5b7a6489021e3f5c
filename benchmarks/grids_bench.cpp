// A send run's row updates in a grid shaped as the submission window's: 500
// staged documents of 15 columns (a name of a hundred characters, seven
// amounts, the reasons wrapped), each row told changed in turn as its answer
// comes (its state, MARK and reasons), the window's events handled after each
// as while a post waits; beside the raw baseline of the same updates in a bare
// grid (no fitting of its widths, no wrapping of its reasons). QV_BENCH_ROWS
// rows (500), QV_BENCH_REPEATS rounds (5), the two taking turns; milliseconds
// per row, medians with their range.
//     build/benchmarks/grids_bench
#include "benchmarks/BenchFigures.h"
#include "shell/ui/HeaderLayout.h"
#include "shell/ui/LongTexts.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTableView>
#include <cstdio>
#include <gtest/gtest.h>
#include <vector>

using namespace qv;
using namespace qv::bench;

namespace {

const QString HundredCharacterName = QStringLiteral(
    "ΚΑΤΑΣΚΕΥΕΣ ΚΑΙ ΕΜΠΟΡΙΑ ΕΙΔΩΝ ΣΠΙΤΙΟΥ ΚΑΙ ΚΗΠΟΥ ΑΝΩΝΥΜΗ ΕΤΑΙΡΕΙΑ ΜΕ ΕΔΡΑ ΣΤΗ ΡΟΔΟ ΚΑΙ ΥΠΟΚΑΤΑΣΤΗΜΑ ΚΩ");

// The listing's columns, as the submission window shows them.
const QStringList Titles = {
    QStringLiteral("Επόμενη ενέργεια"), QStringLiteral("Παραστατικό"),   QStringLiteral("Κωδ.Παραστατικού"),
    QStringLiteral("Ημερομηνία"),       QStringLiteral("Μ.ΑΡ.Κ."),        QStringLiteral("Μ.ΑΡ.Κ. Ακυρωτικού"),
    QStringLiteral("Πελάτης"),          QStringLiteral("Καθ.Αξία"),       QStringLiteral("Φ.Π.Α."),
    QStringLiteral("Παρακρατήσεις (-)"), QStringLiteral("Τέλη (+)"),      QStringLiteral("Χαρτόσημα (+)"),
    QStringLiteral("Κρατήσεις (-)"),    QStringLiteral("Σύνολο"),         QStringLiteral("Μηνύματα διαβίβασης")};
constexpr int State = 0, Mark = 4, Name = 6, FirstAmount = 7, LastAmount = 13, Reasons = 14;

// The staged documents: each waits to be sent until its answer is told.
class Listing : public QAbstractTableModel {
public:
    explicit Listing(int rows) : m_answered(size_t(rows), 0) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_answered.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(Titles.size()); }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return Titles.value(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        const int row = index.row();
        const int column = index.column();
        const bool amount = column >= FirstAmount && column <= LastAmount;
        if (role == Qt::TextAlignmentRole)
            return int((amount ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        if (role != Qt::DisplayRole)
            return {};
        const bool answered = m_answered[size_t(row)] != 0;
        switch (column) {
        case State:
            return answered ? QStringLiteral("4.Καμία (Ακυρωμένη)") : QStringLiteral("1.Διαβίβαση σύνοψης");
        case 1:
            return QStringLiteral("ΤΙΠ-%1").arg(row + 1);
        case 2:
            return QStringLiteral("1.1 Τιμολόγιο Πώλησης");
        case 3:
            return QStringLiteral("10/05/2024");
        case Mark:
            return answered ? QString::number(400001000000000LL + row) : QString();
        case 5:
            return QString();
        case Name:
            return HundredCharacterName;
        case Reasons:
            // One document in ten is refused, its reasons several lines.
            return answered && row % 10 == 0 ? QStringLiteral("Λάθη Αποστολής myDATA:\n203 - Το άθροισμα των καθαρών "
                                                              "αξιών των γραμμών δεν ισούται με τη συνολική καθαρή αξία")
                                             : QString();
        default:
            return QStringLiteral("%1,%2").arg(1000 + row * 7 + column).arg(row % 100, 2, 10, QLatin1Char('0'));
        }
    }
    // A document's answer, told as a model tells a changed row.
    void answer(int row)
    {
        m_answered[size_t(row)] = 1;
        Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    }

private:
    std::vector<char> m_answered;
};

// Milliseconds per row of a run answering every row in turn, the events handled after each.
double runOnce(int rows, bool fitted)
{
    Listing listing(rows);
    QTableView grid;
    grid.setModel(&listing);
    grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    if (fitted) {
        FitColumnsToContent(&grid);
        WrapColumnTexts(&grid, Reasons);
        KeepWholeTextInTip(&grid);
    }
    grid.resize(1366, 600);
    grid.show();
    QApplication::processEvents();
    QElapsedTimer t;
    t.start();
    for (int row = 0; row < rows; ++row) {
        listing.answer(row);
        QApplication::processEvents();
    }
    return double(t.nsecsElapsed()) / 1e6 / rows;
}

} // namespace

TEST(GridsBench, ASendRunsRowUpdates)
{
    const int rows = envInt("QV_BENCH_ROWS", 500);
    const int rounds = envInt("QV_BENCH_REPEATS", 5);
    runOnce(std::min(rows, 50), true); // warm-up: fonts and styles loaded
    std::vector<double> fitted, bare, ratios;
    for (int round = 0; round < rounds; ++round) {
        fitted.push_back(runOnce(rows, true));
        bare.push_back(runOnce(rows, false));
        ratios.push_back(fitted.back() / bare.back());
    }
    const Spread f = spreadOf(fitted), b = spreadOf(bare), q = spreadOf(ratios);
    std::printf("\nA send run's row updates, %d rows of 15 columns, ms a row, median of %d rounds [range]:\n", rows, rounds);
    std::printf("  the grid of the program (the widths' rule, the reasons wrapped) %8.3f ms [%.3f .. %.3f]\n", f.median,
                f.low, f.high);
    std::printf("  raw: a bare grid                                            %8.3f ms [%.3f .. %.3f]\n", b.median,
                b.low, b.high);
    std::printf("  ratio %.1fx [%.1f .. %.1f]\n\n", q.median, q.low, q.high);
}
