#pragma once

#include <memory>
#include <string>
#include <vector>

namespace paradox {
class ParadoxTable;
}

// The tables of a save that writes them one statement after the other, held by the thread for
// the save's life so that it writes all of them or none: every table is taken (its writer lock,
// readers kept out) before the first write, and no other object or process can take one of
// them between two of the save's statements. The thread's own statements and table objects
// write through as ever. The tables are taken in the order of their files, so that two saves
// holding some of the same tables never wait for each other in a circle; each wait is the
// table's own (the thread's wait budget bounds it). Scopes nest.
class THeldTables {
public:
    // `tableNames`: the tables as the statements name them (stored paths; the same table may
    // be named twice). Throws EDatabaseError naming the first table that cannot be taken, with
    // its cause (Locked while another workplace holds it); nothing is held then.
    explicit THeldTables(const std::vector<std::string>& tableNames);
    ~THeldTables();
    THeldTables(const THeldTables&) = delete;
    THeldTables& operator=(const THeldTables&) = delete;

private:
    void LetGo();

    std::vector<std::shared_ptr<paradox::ParadoxTable>> held_;
};
