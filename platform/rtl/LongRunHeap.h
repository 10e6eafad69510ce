#pragma once

// The C library's heap of a program that runs for weeks (the studio on air, the office that
// generates and accepts a day each day): set up once at its start.
void PrepareHeapForLongRun();
