#pragma once

// For tests of restores: another program doing a job is killed (SIGKILL, as a crash or a power
// cut stops it) at the n-th change of files it makes through the default file layer, before that
// change; and a restore of table files made as the office makes one.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/db/paradox/CrashingFiles.h"
#include "platform/testing/ChildProcess.h"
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
