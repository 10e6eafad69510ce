// Gives a demo station its advertising: a client, an order, spots of generated tones and
// blocks of the grid with the spots placed in them:
//   ZMDemoAdvertising BASES_FOLDER ADVERTISING_FOLDER BEATS_FOLDER ADVEMPTY_FOLDER
#include <cstdio>

#include "platform/rtl/DateTime.h"
#include "shared/station/DemoAdvertising.h"
#include "shared/station/TablePaths.h"

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr,
                     "usage: ZMDemoAdvertising BASES_FOLDER ADVERTISING_FOLDER "
                     "BEATS_FOLDER ADVEMPTY_FOLDER\n");
        return 2;
    }
    const std::filesystem::path bases = argv[1];
    SetTableFolders({bases.string(), (bases / "Report").string()});
    const std::string failed = MakeDemoAdvertising({argv[2], argv[3], argv[4]}, Date());
    if (!failed.empty()) {
        std::fprintf(stderr, "ZMDemoAdvertising: %s\n", failed.c_str());
        return 1;
    }
    return 0;
}
