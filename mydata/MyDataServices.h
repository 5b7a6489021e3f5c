#pragma once

namespace qv {

// Installs what the myDATA transmission needs at start: the construction of
// each document's InvoicesDoc from its staging rows.
void InstallMyDataServices();

} // namespace qv
