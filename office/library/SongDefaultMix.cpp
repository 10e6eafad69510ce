/*
 * Fills the mix block of a new element from the default fades that a reader, handed in at run
 * time, gives for its type.
 */
#include "office/library/SongDefaultMix.h"

#include <utility>

namespace {

TDefaultMixSource& Source()
{
    // Created on the first call, so a source can be set during static initialisation too.
    static TDefaultMixSource source;
    return source;
}

// An all-zero entry is what the defaults' cache holds for a type without a stored row.
bool Stored(const TMixParams& m)
{
    return m.Start != 0 || m.FadeIn != 0 || m.FadeOut != 0 || m.MixOut != 0 || m.Abort != 0 ||
           m.StartVolume != 0 || m.EndVolume != 0 || m.NoAutoMix;
}

}  // namespace

void SetDefaultMixSource(TDefaultMixSource source) { Source() = std::move(source); }

void LoadDefaultMix(int type, TMixParams& mix)
{
    const float length = mix.Length;
    mix = TMixParams{};
    mix.Length = length;
    std::optional<TMixParams> stored;
    if (Source())
        stored = Source()(type == etCatalogueSpot ? etAdvRoll : type);
    if (!stored || !Stored(*stored)) {
        mix.Abort = 1.0f;
        return;
    }
    // Copied field by field: taking the whole stored block would overwrite the length kept above.
    mix.Start = stored->Start;
    mix.FadeIn = stored->FadeIn;
    mix.FadeOut = stored->FadeOut;
    mix.MixOut = stored->MixOut;
    mix.Abort = stored->Abort;
    mix.StartVolume = stored->StartVolume;
    mix.EndVolume = stored->EndVolume;
    mix.NoAutoMix = stored->NoAutoMix;
}
