#pragma once

// For tests: the station's price grid (AdvCost) as one cell at a price.

#include <algorithm>
#include <filesystem>

#include "platform/db/paradox/ParadoxTable.h"

inline void SetGridPrice(const std::filesystem::path& prices, double price)
{
    auto table = paradox::ParadoxTable::Open(prices);
    const size_t name = *table->FindField("FName");
    const size_t cost = *table->FindField("FCost");
    paradox::WriteStatement st(*table);
    for (size_t id = 0; id < st.Base().RecordCount(); ++id)
        st.Delete(id);
    paradox::Record cell(std::max(name, cost) + 1);
    cell[name] = paradox::Value::Text("Сетка");
    cell[cost] = paradox::Value::Float(price);
    st.Append(cell);
    st.Commit();
}
