#pragma once

// For tests of restores: another program doing a job is killed (SIGKILL, as a crash or a power
// cut stops it) at the n-th change of files it makes through the default file layer, before that
// change; a restore of table files made as the office makes one; and a station's files as they
// were before it.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/db/paradox/CrashingFiles.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/TempFolder.h"
#include "shared/station/RestoreJournal.h"

// Runs `work` in a child process killed at its change `n` (counted from 0); true when `work` ran
// to its end first. Any other end of the child (`work` threw) fails the calling test.
// `canExchange` false plays a file system that cannot swap two names.
inline bool RunKilledAtChange(int n, const std::function<void()>& work, bool canExchange = true)
{
    TalkingChild child([n, &work, canExchange](ChildTalk& talk) {
        paradox::testing::CrashingFiles files(n, false, canExchange);
        files.AtStop([&talk] {
            talk.Tell('k');
            for (;;)
                ::pause();
        });
        paradox::SetDefaultFiles(&files);
        work();
        paradox::SetDefaultFiles(nullptr);
        talk.Tell('d');
        return std::string();
    });
    const char told = child.Hear();
    if (told == 'k') {
        child.Kill();
        return false;
    }
    const std::string ended = child.Finish();
    EXPECT_EQ(told, 'd') << "the child ended otherwise: " << ended;
    return told == 'd';
}

// Restores the table files `copies` into `bases` under their own names, with `settings`: the
// copies gathered, the station's tables and the copies held, the moves recorded, the files
// placed, the restore done.
inline void RestoreTables(const std::filesystem::path& bases, const std::filesystem::path& ini,
                          const std::string& source,
                          const std::vector<std::filesystem::path>& copies,
                          const TRestoreSettings& settings)
{
    TRestoreJournal journal(bases, ini, source);
    for (const std::filesystem::path& copy : copies)
        paradox::CopyTableFiles(copy, journal.Incoming());
    TRestoreHolds holds;
    std::vector<TRestoreMove> moves;
    for (const std::filesystem::path& copy : copies) {
        const std::string name = copy.filename().string();
        if (std::filesystem::exists(bases / name))
            holds.HoldStation(bases / name);
        holds.HoldCopy(journal.Incoming() / name);
        moves.push_back(
            {name, name, IdentityAt(bases / name), IdentityAt(journal.Incoming() / name)});
    }
    journal.Place(moves, settings);
    journal.Commit();
}

// A copy of the table file in `folder` with one blank row more: a state unlike the station's.
inline std::filesystem::path ChangedCopy(const std::filesystem::path& table,
                                         const std::filesystem::path& folder)
{
    paradox::CopyTableFiles(table, folder);
    const std::filesystem::path copy = folder / table.filename();
    auto opened = paradox::ParadoxTable::Open(copy);
    paradox::WriteStatement st(*opened);
    st.Append(paradox::Record(opened->Fields().size()));
    st.Commit();
    return copy;
}

// What of a restore the station's folder holds, by name.
inline std::set<std::string> RestoreFilesIn(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(".restore-"))
            names.insert(entry.path().filename().string());
    return names;
}

// The files of a station's folder (not its subfolders) and the other files named, as they are
// when it is made.
class TStationImage {
public:
    TStationImage() = default;
    TStationImage(const std::filesystem::path& folder,
                  const std::vector<std::filesystem::path>& more)
        : folder_(folder)
    {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names_.insert(entry.path().filename().string());
            if (entry.is_regular_file())
                files_[entry.path()] = ReadWholeFile(entry.path());
        }
        for (const std::filesystem::path& file : more)
            files_[file] = ReadWholeFile(file);
    }
    // Every file back as it was, and whatever the folder did not hold gone (a restore's files,
    // a table it brought).
    void PutBack() const
    {
        for (const auto& entry : std::filesystem::directory_iterator(folder_))
            if (!names_.count(entry.path().filename().string()))
                std::filesystem::remove_all(entry.path());
        for (const auto& [file, bytes] : files_) {
            std::filesystem::remove(file);
            std::ofstream(file, std::ios::binary) << bytes;
        }
    }

    // The bytes a file had.
    const std::string& FileOf(const std::filesystem::path& file) const { return files_.at(file); }

private:
    std::filesystem::path folder_;
    std::set<std::string> names_;
    std::map<std::filesystem::path, std::string> files_;
};
