#pragma once

// The heap of a studio that plays for months: set up once at the start, before the air.
void PrepareHeapForLongAir();
