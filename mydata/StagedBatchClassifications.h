#pragma once

// Private to the sources of TStagedDocumentBatch: the classification entries
// of a document's lines and summary, made from its classification rows.

#include "mydata/StagedBatchReads.h"

#include <vector>

namespace qv::mydata::batch {

// The entries of a document's lines and summary from its classification rows
// (in staged order). A line's entries are its rows as stored, numbered as
// stored; where the series imposes a category, one entry per category and
// type of the line, summed, numbered 1, 2, ... by category, then type (none
// first). The summary: one entry per type and category of the document,
// summed and rounded to the cent, numbered in the order its first row was staged.
void addClassifications(TStagedDocument& d, const std::vector<const ClassRow*>& rows);

} // namespace qv::mydata::batch
