#pragma once

// Peak resident memory of this process since the last reset, in megabytes.
double peakMegabytes();
// Starts a new peak from the memory resident now.
void resetPeak();
