#include "office/mixing/GroupSetMix.h"

#include <algorithm>
#include <cmath>

#include "platform/db/sql/DB.h"
#include "shared/Engine.h"

TGroupMixSettings GroupMixSettings;

namespace {

bool ShiftTime(float& value, float difference)
{
    if (std::round(double(difference) * 1000) == 0)
        return false;
    value = std::max(0.0f, value + difference);
    return true;
}

bool ShiftVolume(int32_t& value, int32_t difference)
{
    if (difference == 0)
        return false;
    value = std::clamp(value + difference, 0, 100);
    return true;
}

void WriteTime(TDataSet& table, const char* column, double seconds)
{
    table.FieldByName(column).SetAsDateTime(SecondsToDateTime(seconds));
}

}  // namespace

bool ApplyGroupSetMix(TMixParams& mix)
{
    const TMixParams& d = GroupMixSettings.Change;
    bool changed = false;
    changed |= ShiftTime(mix.Start, d.Start);
    changed |= ShiftTime(mix.FadeIn, d.FadeIn);
    changed |= ShiftTime(mix.FadeOut, d.FadeOut);
    changed |= ShiftTime(mix.MixIn, d.MixIn);
    changed |= ShiftTime(mix.MixOut, d.MixOut);
    changed |= ShiftTime(mix.Abort, d.Abort);
    changed |= ShiftTime(mix.Intro, d.Intro);
    changed |= ShiftTime(mix.LinerTime, d.LinerTime);
    changed |= ShiftTime(mix.Outro, d.Outro);
    changed |= ShiftVolume(mix.StartVolume, d.StartVolume);
    changed |= ShiftVolume(mix.EndVolume, d.EndVolume);
    return changed;
}

void ClearChangeBlock(TMixParams& mix)
{
    mix = TMixParams{};
    mix.StartVolume = 100;
    mix.EndVolume = 100;
}

void WriteMixToTable(TDataSet& table, TMixParams& mix)
{
    table.Edit();
    if (mix.Length > 0)
        WriteTime(table, "FTime", mix.Length);
    mix.Start = std::max(mix.Start, 0.0f);
    mix.MixIn = std::max(mix.MixIn, 0.0f);
    mix.FadeIn = std::max(mix.FadeIn, 0.0f);
    mix.MixOut = std::max(mix.MixOut, 0.0f);
    mix.FadeOut = std::clamp(mix.FadeOut, 0.0f, mix.MixOut);
    WriteTime(table, "FStartTime", mix.Start);
    WriteTime(table, "FMixIn", mix.MixIn);
    WriteTime(table, "FFadeInLen", mix.FadeIn);
    WriteTime(table, "FMixOut", mix.MixOut);
    WriteTime(table, "FFadeOutLen", mix.FadeOut);
    if (table.FindField("FAbort")) {
        mix.Abort = std::max(mix.Abort, 0.0f);
        WriteTime(table, "FAbort", mix.Abort);
    }
    mix.StartVolume = std::clamp(mix.StartVolume, 0, 100);
    mix.EndVolume = std::clamp(mix.EndVolume, 0, 100);
    table.FieldByName("FStartVol").SetAsInteger(mix.StartVolume);
    table.FieldByName("FEndVol").SetAsInteger(mix.EndVolume);
    table.FieldByName("FNoAutoMix").SetAsBoolean(mix.NoAutoMix);
    if (TField* amplification = table.FindField("FHAmplif")) {
        try {
            amplification->SetAsInteger(FloatToHundredths(mix.Amplification));
        } catch (const std::exception&) {
            // Out of the 16-bit range of hundredths: the stored value stays.
        }
    }
    table.Post();
}

void WriteMixChangeToTable(TDataSet& table, const TMixParams& change)
{
    table.Edit();
    WriteTime(table, "FTime", change.Length);
    const std::pair<const char*, float> times[] = {{"FStartTime", change.Start},   {"FMixIn", change.MixIn},
                                                   {"FFadeInLen", change.FadeIn},  {"FFadeOutLen", change.FadeOut},
                                                   {"FMixOut", change.MixOut}};
    for (const auto& [column, value] : times)
        if (value != 0)
            WriteTime(table, column, value);
    if (change.Abort != 0 && table.FindField("FAbort"))
        WriteTime(table, "FAbort", change.Abort);
    if (change.StartVolume != 100)
        table.FieldByName("FStartVol").SetAsInteger(change.StartVolume);
    if (change.EndVolume != 100)
        table.FieldByName("FEndVol").SetAsInteger(change.EndVolume);
    table.Post();
}
