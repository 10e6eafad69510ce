/*
 * Builds and frees the records a generator run leaves behind, with their bulk in one pool.
 * NewLoadedSong copies a card's texts into the pool, and SongToCard turns the stored song back
 * into a card. Judging a slot calls AddCandidate first and then AddPenalty; they write two flat
 * lists, which PenaltiesOf cuts up again. FreePlayListerData ends all of it at once, so no song
 * pointer or text view may be used afterwards.
 */
#include "office/rotation/PlayLister_Types.h"

#include <new>

TPlayListerData PlayListerData;

int CompareTitleArtist(const TTitleArtist& a, const TTitleArtist& b)
{
    if (const int c = a.Artist.compare(b.Artist); c != 0)
        return c;
    return a.Title.compare(b.Title);
}

TCandidate& TSlotAnalysis::AddCandidate(int32_t titleArtistIndex)
{
    // The slice starts where the next penalty will land, so a candidate without penalties gets an
    // empty one. The returned reference lasts only until the next call, which may move the list.
    return Candidates.emplace_back(
        TCandidate{.TitleArtistIndex = titleArtistIndex,
                   .FirstPenalty = static_cast<uint32_t>(Penalties.size())});
}

void TSlotAnalysis::AddPenalty(uint8_t code, uint16_t value)
{
    Penalties.push_back({code, value});
    // Needs a candidate already added. Only the last one can grow, which keeps the slices
    // contiguous: two penalties for the first candidate and three for the second give (0, 2) and
    // (2, 3).
    ++Candidates.back().PenaltyCount;
}

std::span<const TPenaltyEntry> TSlotAnalysis::PenaltiesOf(const TCandidate& candidate) const
{
    return std::span<const TPenaltyEntry>(Penalties).subspan(candidate.FirstPenalty,
                                                             candidate.PenaltyCount);
}

void FreePlayListerData(TPlayListerData& data)
{
    // The records' lists hand their memory back to the pool as they are destroyed, so they must go
    // before the pool is released.
    data.Analysis.clear();
    DropPooled(data.TitleArtists);
    data.Categories.clear();
    data.Pool.Release();
}

TLoadedSong* NewLoadedSong(TPlayListerData& data, const TSongCard& card)
{
    const TMediaFileRec& e = card.Element;
    const TMixParams& m = e.Mix;
    TMappedPool& pool = data.Pool;
    // The song holds only views and numbers, so its destructor need not run. It must not be
    // deleted: its memory goes with the pool.
    void* memory = pool.allocate(sizeof(TLoadedSong), alignof(TLoadedSong));
    return new (memory) TLoadedSong{.Path = pool.Keep(e.Path),
                                    .Title = pool.Keep(e.Title),
                                    .Artist = pool.Keep(e.Artist),
                                    .Category = pool.Keep(e.Category),
                                    .Style = pool.Keep(e.Style),
                                    .Mood = pool.Keep(e.Mood),
                                    .Sex = pool.Keep(e.Sex),
                                    .Tempo = pool.Keep(e.Tempo),
                                    .Language = pool.Keep(e.Language),
                                    .DayPart = pool.Keep(card.DayPart),
                                    .Length = m.Length,
                                    .Start = m.Start,
                                    .FadeIn = m.FadeIn,
                                    .FadeOut = m.FadeOut,
                                    .MixIn = m.MixIn,
                                    .MixOut = m.MixOut,
                                    .Abort = m.Abort,
                                    .Intro = m.Intro,
                                    .Outro = m.Outro,
                                    .LinerTime = m.LinerTime,
                                    .Amplification = m.Amplification,
                                    .StartVolume = m.StartVolume,
                                    .EndVolume = m.EndVolume,
                                    .NoAutoMix = m.NoAutoMix,
                                    .Rotation = card.Rotation,
                                    .ArtistGroupId = card.ArtistGroupId,
                                    .LastUse = card.LastUse};
}

void SongToCard(const TLoadedSong& song, TSongCard& card)
{
    // Clears what an earlier song left in a reused card, in the fields a loaded song doesn't
    // carry.
    card = TSongCard{};
    TMediaFileRec& e = card.Element;
    TMixParams& m = e.Mix;
    e.Path = song.Path;
    e.Title = song.Title;
    e.Artist = song.Artist;
    e.Category = song.Category;
    e.Style = song.Style;
    e.Mood = song.Mood;
    e.Sex = song.Sex;
    e.Tempo = song.Tempo;
    e.Language = song.Language;
    card.DayPart = song.DayPart;
    m.Length = song.Length;
    m.Start = song.Start;
    m.FadeIn = song.FadeIn;
    m.FadeOut = song.FadeOut;
    m.MixIn = song.MixIn;
    m.MixOut = song.MixOut;
    m.Abort = song.Abort;
    m.Intro = song.Intro;
    m.Outro = song.Outro;
    m.LinerTime = song.LinerTime;
    m.Amplification = song.Amplification;
    m.StartVolume = song.StartVolume;
    m.EndVolume = song.EndVolume;
    m.NoAutoMix = song.NoAutoMix;
    card.Rotation = song.Rotation;
    card.ArtistGroupId = song.ArtistGroupId;
    card.LastUse = song.LastUse;
}

TSlotAnalysis PooledSlotAnalysis(TPlayListerData& data)
{
    // The pool has to be named for each list: a default-made pmr vector takes the default memory
    // resource, and so does a copy of one; a move keeps the pool.
    return {.Candidates = std::pmr::vector<TCandidate>(&data.Pool),
            .Penalties = std::pmr::vector<TPenaltyEntry>(&data.Pool)};
}
