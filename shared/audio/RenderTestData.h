#pragma once

// Render data made up by drawing tests: a hundred ten-millisecond blocks a second, each block's
// levels chosen by the test, so that pixel steps are exact and pictures can be compared.

#include <functional>
#include <initializer_list>
#include <memory>

#include "shared/audio/ZMRender.h"

// The levels of block `block` of second `second`.
using TTestBlockLevels = std::function<TRenderBlock(int second, int block)>;

inline void AddTestSecond(TRenderData& data, int second, const TTestBlockLevels& levels)
{
    auto record = std::make_unique<tRender_Sec>();
    record->Second = uint16_t(second);
    for (int b = 0; b < data.BlocksPerSecond; ++b)
        record->Blocks.push_back(levels(second, b));
    const int at = TZMRender::SecondInsertIndex(uint16_t(second), &data.Seconds);
    data.Seconds.insert(data.Seconds.begin() + at, std::move(record));
}

inline TRenderData RenderedTestSeconds(std::initializer_list<int> seconds,
                                       const TTestBlockLevels& levels)
{
    TRenderData data;
    data.BlockDuration = 100;  // 10 ms
    data.BlocksPerSecond = 100;
    for (int s : seconds)
        AddTestSecond(data, s, levels);
    return data;
}
