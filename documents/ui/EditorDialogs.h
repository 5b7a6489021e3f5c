#pragma once

// The dialogs and commands the document editors share, each job in its own
// file: the counterparty's search and addition (CounterpartyDialogs.h), the
// material search (MaterialSearchDialog.h), the charges (ChargeDialogs.h) and
// a line's commands (LineCommands.h).

#include "documents/ui/ChargeDialogs.h"
#include "documents/ui/CounterpartyDialogs.h"
#include "documents/ui/LineCommands.h"
#include "documents/ui/MaterialSearchDialog.h"
