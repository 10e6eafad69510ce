#include "office/rotation/PlayLister_Types.h"

#include <new>

TPlayListerData PlayListerData;

int CompareTitleArtist(const TTitleArtist& a, const TTitleArtist& b)
{
    if (const int c = a.Artist.view().compare(b.Artist.view()); c != 0)
        return c;
    return a.Title.view().compare(b.Title.view());
}

void FreePlayListerData(TPlayListerData& data)
{
    data.Analysis.clear();
    DropPooled(data.TitleArtists);
    data.Categories.clear();
    data.Pool.Release();
}

TSongCardPtr NewPooledSongCard(TPlayListerData& data)
{
    void* memory = data.Pool.allocate(sizeof(TSongCard), alignof(TSongCard));
    return TSongCardPtr(new (memory) TSongCard());
}

TSlotAnalysis PooledSlotAnalysis(TPlayListerData& data)
{
    return {.Candidates = std::pmr::vector<TCandidate>(&data.Pool)};
}

TCandidate PooledCandidate(const TSlotAnalysis& record)
{
    return {.Penalties = std::pmr::vector<TPenaltyEntry>(record.Candidates.get_allocator())};
}
