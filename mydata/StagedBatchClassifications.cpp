/*
 * Turns a document's classification rows into the entries of its lines and of its summary. Rows
 * are matched to lines by id, and the series' setting decides whether a line gets them one by one
 * or summed. The summary is then made from the same raw rows, not from the line entries, so the
 * two do not depend on each other.
 */
#include "mydata/StagedBatchClassifications.h"

#include "shell/core/Rounding.h"

#include <algorithm>
#include <map>

namespace qv::mydata::batch {

namespace {

// One entry per type and category of the rows given (in staged order): the
// amounts summed in that order, the entry in the place of its first row.
std::vector<TStagedClassRow> summedByTypeAndCategory(const std::vector<const ClassRow*>& rows)
{
    // The two vectors grow together, so a key's position is also its entry's position. Rows of
    // type 1, 3, 1 in one category with amounts 10, 5, 2.5 give two entries, 12.5 and 5. The id
    // stays 0 until the caller numbers them.
    std::vector<TStagedClassRow> out;
    std::vector<std::pair<std::optional<int>, std::optional<int>>> keys;
    for (const ClassRow* r : rows) {
        const auto key = std::make_pair(r->type, r->category);
        const auto found = std::find(keys.begin(), keys.end(), key);
        if (found == keys.end()) {
            keys.push_back(key);
            out.push_back(TStagedClassRow{r->MyData_CharsTypeCode, r->MyData_CharsCategoryCode, r->MyData_DCamount, 0});
        } else {
            out[size_t(found - keys.begin())].amount += r->MyData_DCamount;
        }
    }
    return out;
}

} // namespace

void addClassifications(TStagedDocument& d, const std::vector<const ClassRow*>& rows)
{
    // Points into d.lines, so no line may be added or removed while this map is in use.
    std::unordered_map<int, TStagedLineRow*> lines;
    for (TStagedLineRow& l : d.lines)
        lines.emplace(l.MyData_DLID, &l);
    if (d.seriesImposesCategory) {
        std::map<int, std::vector<const ClassRow*>> byLine;
        for (const ClassRow* r : rows)
            byLine[r->MyData_DLID].push_back(r);
        for (const auto& [dlid, lineRows] : byLine) {
            const auto line = lines.find(dlid);
            // A row whose line is not in the document is skipped here but still counts in the
            // summary.
            if (line == lines.end())
                continue;
            const std::vector<TStagedClassRow> sums = summedByTypeAndCategory(lineRows);
            // The category and type of each sum, in the sums' order (of their first rows).
            std::vector<std::pair<std::optional<int>, std::optional<int>>> keys;
            // The pair is turned round, category first, so that it sorts that way. The same rows
            // count as equal either way, so keys[i] still belongs to sums[i].
            for (const ClassRow* r : lineRows) {
                const auto key = std::make_pair(r->category, r->type);
                if (std::find(keys.begin(), keys.end(), key) == keys.end())
                    keys.push_back(key);
            }
            // Numbered by category, then type, none first (as std::optional orders them).
            std::vector<size_t> index(keys.size());
            for (size_t i = 0; i < index.size(); ++i)
                index[i] = i;
            // Positions are sorted and the sums stay put. Keys (2,1), (1,5), (none,3) give the
            // order 2, 1, 0, so the third sum gets id 1.
            std::sort(index.begin(), index.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
            for (size_t n = 0; n < index.size(); ++n) {
                TStagedClassRow c = sums[index[n]];
                c.id = int(n + 1);
                line->second->classes.push_back(std::move(c));
            }
        }
    } else {
        for (const ClassRow* r : rows)
            if (const auto line = lines.find(r->MyData_DLID); line != lines.end())
                line->second->classes.push_back(TStagedClassRow{r->MyData_CharsTypeCode, r->MyData_CharsCategoryCode,
                                                                r->MyData_DCamount, r->MyData_DClineNum});
    }
    d.summaryClasses = summedByTypeAndCategory(rows);
    for (size_t n = 0; n < d.summaryClasses.size(); ++n) {
        // Rounded after summing: three rows of 0.333 give 1.00, where rounding each first would
        // give 0.99.
        d.summaryClasses[n].amount = RoundValue(d.summaryClasses[n].amount, -2);
        d.summaryClasses[n].id = int(n + 1);
    }
}

} // namespace qv::mydata::batch
