// For start-up measurements: with MORVANE_REPORT_PAINT set in the environment, the first paint
// of a top-level window is reported as the line "painted" on standard output.
#pragma once

class QApplication;

namespace platform {

void InstallPaintReporter(QApplication& app);

}  // namespace platform
