/*
 * Detaches a grid from its model without deleting the model, whose owner still frees it.
 */
#include "shell/ui/GridModel.h"

#include <QAbstractItemView>

namespace qv {

void ReleaseGridModel(QAbstractItemView* grid)
{
    if (grid)
        grid->setModel(nullptr);
}

} // namespace qv
