#pragma once

// For tests: another process holding a table's writer lock, as a program does that looks a
// row up and then writes it, until the object goes.

#include <filesystem>

#include "office/archive/HandshakeChildTestSupport.h"
#include "platform/db/paradox/ParadoxTable.h"

class HeldWriter {
public:
    explicit HeldWriter(const std::filesystem::path& table)
        : child_([table](HandshakeChild& self) {
              auto held = paradox::ParadoxTable::Open(table);
              held->HoldWriter();
              self.Tell(1);
              self.Hear();
              return 0;
          })
    {
        held_ = child_.Hear() == 1;
    }

    bool held() const { return held_; }

private:
    HandshakeChild child_;
    bool held_ = false;
};
