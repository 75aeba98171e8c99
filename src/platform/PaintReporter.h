// For start-up measurements. With MORVANE_REPORT_PAINT set in the environment the program
// writes lines "phase NAME MS" on standard output, MS being the monotonic clock in milliseconds
// (the clock a parent that started the program can read too), at the stages of the start, and
// last "phase painted MS" once the main window's first complete frame has been painted: every
// widget of the window that can be seen has had its first paint and the frame has gone to the
// window system. Without the variable nothing is written and nothing is watched.
#pragma once

class QApplication;

namespace platform {

// Writes "phase `name` MS" now, when reporting is on.
void ReportPhase(const char* name);

// Writes "phase app MS" and watches the paints of the first window shown; call right after
// the QApplication is made.
void InstallPaintReporter(QApplication& app);

}  // namespace platform
