// zm-ladspa-check PATH RATE REPORT_FD: the process a DSP plug-in is tried in before a program
// takes it, so that a plug-in that crashes, hangs or ends its process takes only this one.
#include "platform/audio/LadspaPlugin.h"

int main(int argc, char** argv)
{
    return LadspaCheckMain(argc, argv);
}
