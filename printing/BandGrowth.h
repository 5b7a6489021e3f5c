#pragma once

#include "printing/PreparedReport.h"
#include "printing/ReportTemplate.h"

#include <vector>

namespace qv {

// What the texts of a band that grew with their lines do to the objects
// around them. items[i] is what objects[i] drew, at band coordinates, its
// text already as tall as its lines.
// - An object wholly below a grown text, or below an object that moved or
//   stretched, moves down as far as that one's bottom went, when it stands in
//   that one's columns: those of the innermost rectangle around it, so that a
//   framed block of labels and values moves as one, or its own where no
//   rectangle holds it. Whatever stands beside it stays where it is.
// - A rectangle around a grown or moved object stretches down with it.
// Answers how far each object moved.
std::vector<double> MoveBelowGrownTexts(const std::vector<const ReportObject*>& objects,
                                        std::vector<PreparedItem>& items);

} // namespace qv
