#pragma once

#include <memory>
#include <string>
#include <vector>

namespace paradox {
class SaveJournal;
}

// The tables of a save that writes them one statement after the other, held by the thread for
// the save's life so that it writes all of them or none: every table is taken (its writer lock,
// readers kept out) before the first write, and no other object or process can take one of
// them between two of the save's statements. The thread's own statements and table objects
// write through as ever. The tables are taken in the order of their files, so that two saves
// holding some of the same tables never wait for each other in a circle; the waits for them
// end together within one table lock's wait (TOperationWaits).
//
// All or nothing holds also when the save cannot finish: the tables' changes are journaled
// for the whole save (paradox::SaveJournal), and
// - a scope left by an exception (a statement that failed, a full disk, an abort) puts every
//   table back as it was before the save, before it lets go of them;
// - a process that dies during the save (killed, crashed, the power cut) leaves journals from
//   which the next open of each table, in any program, puts it back;
// - a scope left in the ordinary way makes the save happen; when even that fails, the tables
//   are put back and the scope's end throws EDatabaseError.
//
// Scopes nest: an inner scope's tables join the outermost scope's save and stay held to its
// end, which alone decides.
class THeldTables {
public:
    // `tableNames`: the tables as the statements name them (stored paths; the same table may
    // be named twice). Throws EDatabaseError naming the first table that cannot be taken, with
    // its cause (Locked while another workplace holds it); none of them is held by this scope
    // then.
    explicit THeldTables(const std::vector<std::string>& tableNames);
    ~THeldTables() noexcept(false);
    THeldTables(const THeldTables&) = delete;
    THeldTables& operator=(const THeldTables&) = delete;

private:
    std::unique_ptr<paradox::SaveJournal> save_;  // the outermost scope's
    int exceptionsAtStart_;
};
