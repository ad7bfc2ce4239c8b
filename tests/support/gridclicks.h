#pragma once
// Mouse clicks on a maintenance grid's rows as the user makes them: row 0 is the heading.
#include "ui_common/grid.h"

namespace testsupport {

void clickGridRow(ui::Grid *grid, int row);
// A click, then the double click that follows it, and its release.
void doubleClickGridRow(ui::Grid *grid, int row);

} // namespace testsupport
