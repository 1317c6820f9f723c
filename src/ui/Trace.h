#pragma once

#include <QString>

// The label trace: with YOLVI_TRACE=1 in the environment, every change of a now-playing label is
// written to standard error as one line
//   yolvi-trace <CLOCK_MONOTONIC seconds, 6 decimals> infoText<1|2|3> <new text>
// so that a test or benchmark can follow what the window shows and when. A backslash or a line
// break inside the text is written as \\, \n or \r, so every change stays one line. The search
// panel adds lines of the same form with "panel" in place of the label:
//   yolvi-trace <seconds> panel search            a search has started for the current song
//   yolvi-trace <seconds> panel <lyrics|album> N  that side shows N candidates
//   yolvi-trace <seconds> panel <lyrics|album> -  that side shows what the track holds
// Moments of the program's life that are not label changes are written as
//   yolvi-event <CLOCK_MONOTONIC seconds, 6 decimals> <name>
// (for instance "windowShown", when the now-playing window is first painted).
namespace Trace {

bool enabled();
// Writes one line (when enabled) and flushes it; label is 1, 2 or 3.
void labelChanged(int label, const QString& text);
// Writes one panel line (when enabled).
void panelChanged(const QString& text);
// Writes one event line (when enabled) and flushes it; the name is one word.
void event(const char* name);
// The same clock the trace uses, in seconds.
double monotonicSeconds();
// The trace line for a change, without the final line break (for tests).
QByteArray line(double seconds, int label, const QString& text);

} // namespace Trace
