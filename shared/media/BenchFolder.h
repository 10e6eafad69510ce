#pragma once

// A fresh folder for one benchmark, removed with its files when the object goes.

#include <stdlib.h>

#include <filesystem>
#include <string>

class BenchFolder {
public:
    BenchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zm-bench-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~BenchFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    std::filesystem::path file(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// The columns of BaseSong, for the benchmarks' own SQLite table of the same shape.
inline constexpr char BaseSongBenchColumns[] =
    "FName Char(64), FArtist Char(64), FStyle Char(32), FMood Char(32), FPath Char(192), FTime TIME, "
    "FStartVol SMALLINT, FEndVol SMALLINT, FIntro TIME, FOutro TIME, FProtect TIME, FStartTime TIME, "
    "FChkSize INTEGER, FAbort TIME, FFadeInLen TIME, FFadeOutLen TIME, FMixOut TIME, FDateAdd DATE, "
    "FRotate INTEGER, FLanguage Char(32), FCategory Char(40), FSlipping INTEGER, FSex Char(32), "
    "FNoAutoMix BOOLEAN, FDateUsed DATE, FHourUsed SMALLINT, FDayPart Char(32), FMixIn TIME, "
    "FSlipDate DATE, FAuthorM Char(64), FAuthorT Char(64), FSource Char(40), FTemp Char(32), FIDGrpArt INTEGER, "
    "FHAmplif SMALLINT, FDateMark DATE, FYoRelease SMALLINT";
