// Gives a demo station a few jingles and a bed of generated tones:
//   ZMDemoElements BASES_FOLDER JINGLES_FOLDER BEDS_FOLDER
#include <cstdio>

#include "office/library/DemoElements.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: ZMDemoElements BASES_FOLDER JINGLES_FOLDER BEDS_FOLDER\n");
        return 2;
    }
    const std::string failed = MakeDemoElements(argv[1], argv[2], argv[3]);
    if (!failed.empty()) {
        std::fprintf(stderr, "ZMDemoElements: %s\n", failed.c_str());
        return 1;
    }
    return 0;
}
