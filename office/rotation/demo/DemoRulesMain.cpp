// Fills a demo station with rotation rules and songs of generated tones:
//   ZMDemoRules BASES_FOLDER MUSIC_FOLDER
#include <cstdio>

#include "office/rotation/DemoRules.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: ZMDemoRules BASES_FOLDER MUSIC_FOLDER\n");
        return 2;
    }
    const std::string failed = MakeDemoRules(argv[1], argv[2]);
    if (!failed.empty()) {
        std::fprintf(stderr, "ZMDemoRules: %s\n", failed.c_str());
        return 1;
    }
    return 0;
}
