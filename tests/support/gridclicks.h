#pragma once
// Mouse clicks on a maintenance grid's rows as the user makes them: row 0 is the heading.
#include "ui_common/grid.h"

namespace testsupport {

void clickGridRow(ui::Grid *grid, int row);
// Through the window, as the system delivers it: press, release, press, double click, release.
void doubleClickGridRow(ui::Grid *grid, int row);

} // namespace testsupport
