#pragma once

#include "shell/schema/SchemaCatalogue.h"
#include "shell/schema/SchemaUpgrade.h"

#include <QList>
#include <optional>

namespace qv {

// The program's command that makes the object a catalogue difference names
// (SchemaCatalogue.h): the number of the last of the commands (in the order
// given, as ShippedDbUpdates(engine) gives them) whose statements, their
// placeholders filled in for the engine ({SCRIPT:...}, {FUNCTION:...},
// {RETYPE:...} as the change of type it makes there), make or change it:
// - a table: its CREATE TABLE, or a rename to it;
// - a column: an ALTER TABLE that adds it or changes it, else a command that
//   makes its table with it;
// - a view: none (the program's views are made at their present definitions
//   from dbviews.xml, ProgramViews), unless a command gives its CREATE VIEW;
// - an index: its CREATE INDEX; the index of a table's UNIQUE constraint: the
//   command that makes its table;
// - a function: its CREATE [OR REPLACE] FUNCTION with as many arguments.
// Nothing when none does: the creation of the database made it.
std::optional<int> CommandMaking(const CatalogueDifference& difference, const QList<TDbUpdateCommand>& commands,
                                 Engine engine);

} // namespace qv
