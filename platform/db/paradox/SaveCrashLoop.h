#pragma once

// For crash tests only: a save (any code that writes tables) stopped after its first, second,
// third ... change of files, as if the process died there (also half-way into a write), each
// time on the same folder, until it runs to its end. After each stop the save's tables are read
// as the next process reads them, and must hold either all their rows from before the save or
// all from after it; no table journal may be left.

#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/db/paradox/CrashingFiles.h"
#include "platform/db/paradox/FileLayer.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/paradox/ParadoxTestSupport.h"
#include "platform/db/paradox/SaveJournal.h"
#include "platform/testing/TempFolder.h"

namespace paradox::testing {

// The files of a folder tree, to put back as they were.
class FolderImage {
public:
    explicit FolderImage(std::filesystem::path root) : root_(std::move(root))
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root_))
            if (entry.is_regular_file())
                files_[entry.path()] = ReadWholeFile(entry.path());
    }
    // Every file of the image with its bytes again, and no other file.
    void Restore() const
    {
        std::vector<std::filesystem::path> others;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root_))
            if (entry.is_regular_file() && !files_.count(entry.path()))
                others.push_back(entry.path());
        for (const auto& file : others)
            std::filesystem::remove(file);
        for (const auto& [file, bytes] : files_) {
            std::filesystem::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        }
    }

private:
    std::filesystem::path root_;
    std::map<std::filesystem::path, std::string> files_;
};

// Every record of each table, read through an object of its own, which rolls back what a
// writer that died left, as the next process does.
inline std::vector<std::vector<Record>> ReadTables(const std::vector<std::filesystem::path>& tables)
{
    std::vector<std::vector<Record>> rows;
    for (const auto& file : tables) {
        auto table = ParadoxTable::Open(file);
        EXPECT_EQ(table->Damage(), "") << file;
        rows.emplace_back();
        for (size_t i = 0; i < table->RecordCount(); ++i)
            rows.back().push_back(table->GetRecord(i));
    }
    return rows;
}

// Runs the save on a thread of its own, as the only work of a process: what the thread kept
// of its tables (its SQL session, a save it left) goes with it. Its errors are the crash's.
inline void RunAsItsOwnProcess(const std::function<void()>& save)
{
    std::thread([&save] {
        try {
            save();
        } catch (const std::exception&) {}
    }).join();
}

inline std::vector<std::filesystem::path> LeftJournals(const std::filesystem::path& root)
{
    std::vector<std::filesystem::path> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.path().filename().string().ends_with("-journal"))
            left.push_back(entry.path());
    return left;
}

struct StopsSeen {
    int before = 0;  // stops that left every table as before the save
    int after = 0;   // ... as after it
};

// `folder`: holds the tables and whatever else the save reads or writes (put back before each
// run); `tables`: those the save writes, compared all together.
inline StopsSeen CheckEveryStopOfASave(const std::filesystem::path& folder,
                                       const std::vector<std::filesystem::path>& tables,
                                       const std::function<void()>& save)
{
    const FolderImage image(folder);
    // Every stop is told of; the loop's are expected.
    SetSaveTakenBackHandler([](const std::filesystem::path&, TakeBack) {});
    const std::vector<std::vector<Record>> before = ReadTables(tables);
    RunAsItsOwnProcess(save);
    const std::vector<std::vector<Record>> after = ReadTables(tables);
    EXPECT_NE(before, after) << "the save changed nothing";
    StopsSeen seen;
    for (bool torn : {false, true}) {
        for (int n = 0;; ++n) {
            const std::string where =
                "stopped after change " + std::to_string(n) + (torn ? ", its last write torn" : "");
            image.Restore();
            CrashingFiles files(n, torn);
            SetDefaultFiles(&files);
            RunAsItsOwnProcess(save);
            SetDefaultFiles(nullptr);
            const std::vector<std::vector<Record>> now = ReadTables(tables);
            if (now == before)
                ++seen.before;
            else if (now == after)
                ++seen.after;
            else
                ADD_FAILURE() << where << ": the tables are neither all as before the save nor "
                              << "all as after it";
            EXPECT_EQ(LeftJournals(folder), std::vector<std::filesystem::path>{}) << where;
            if (!files.crashed())
                break;
            if (n == 2000) {
                ADD_FAILURE() << "the save never ends";
                break;
            }
        }
    }
    SetSaveTakenBackHandler(nullptr);
    image.Restore();
    return seen;
}

}  // namespace paradox::testing
