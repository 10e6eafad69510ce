/*
 * Keeps the samples of one shape and readies them for matching one file at a time. LoadShape
 * empties the list and lets the owner refill it through Add; each LoadNext then takes the first
 * untried row and builds a wave or script matcher for it. Match listens only to rows whose Active
 * flag is set. An index n counts rows of the active type only, so it means another row once the
 * type changes, and pointers from Definition or Script die with the next LoadShape.
 */
#include "studio/relay/FSample.h"

#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"

#include <filesystem>

void TSamples::LoadShape(const std::string& name)
{
    Clear();
    // SetOverlap passes shape_ itself as the name; assigning a string to itself leaves it
    // unchanged.
    shape_ = name;
    if (OnLoadShape)
        OnLoadShape(*this);
    Changed();
}

void TSamples::SetOverlap(int overlap)
{
    overlap_ = overlap;
    // A script gets its overlap only in LoadScript, so the rows are built anew and loaded again
    // with the new value.
    LoadShape(shape_);
}

void TSamples::Add(const TSampleDef& definition)
{
    auto item = std::make_unique<Item>();
    item->Definition = definition;
    // The load state belongs to this set. A row copied in with Tried set would otherwise be passed
    // over by LoadNext for good.
    item->Definition.Matcher = smNone;
    item->Definition.LoadState = slNotLoaded;
    item->Definition.Tried = false;
    items_.push_back(std::move(item));
}

void TSamples::SetActiveType(int type)
{
    // The Active flags still follow the earlier type after this; SetAdvAllowed recomputes them for
    // all rows, LoadNext for the row it loads.
    activeType_ = type;
    Changed();
}

void TSamples::SetAdvAllowed(bool flag)
{
    advAllowed_ = flag;
    for (auto& item : items_)
        UpdateActive(item->Definition);
    Changed();
}

void TSamples::UpdateActive(TSampleDef& definition) const
{
    definition.Active = definition.Type == activeType_ && !(definition.AdvOnly && !advAllowed_);
}

void TSamples::Changed()
{
    if (OnSamplesChanged)
        OnSamplesChanged(*this);
}

int TSamples::ActiveCount() const
{
    int count = 0;
    // Counts by type alone, so rows shut out by the advertising flag are included, just as
    // ActiveItem numbers them.
    for (const auto& item : items_)
        count += item->Definition.Type == activeType_;
    return count;
}

TSamples::Item* TSamples::ActiveItem(int n) const
{
    if (n < 0)
        return nullptr;
    for (const auto& item : items_) {
        // n goes down only on rows of the active type, as && stops before it on others. With types
        // A, B, A, active type A and n = 1, the third row is returned.
        if (item->Definition.Type == activeType_ && n-- == 0)
            return item.get();
    }
    return nullptr;
}

const TSampleDef* TSamples::Definition(int n) const
{
    const Item* item = ActiveItem(n);
    return item ? &item->Definition : nullptr;
}

TDetectorDSF* TSamples::Script(int n)
{
    Item* item = ActiveItem(n);
    return item ? item->Script.get() : nullptr;
}

void TSamples::SetView(int n, int view)
{
    Item* item = ActiveItem(n);
    if (!item || view < 0 || view >= kChannelViewCount)
        return;
    item->Definition.View = static_cast<uint8_t>(view);
    if (item->Script)
        item->Script->SelectMethod(view);
}

bool TSamples::Match(int n, const TABPFValues& values, double elapsedMs)
{
    Item* item = ActiveItem(n);
    if (!item || !item->Definition.Active)
        return false;
    // LoadNext sets the matcher kind right where it creates the object, so the pointer used here
    // is there.
    switch (item->Definition.Matcher) {
        case smWave:
            return item->Wave->Match(values);
        case smScript:
            return item->Script->Match(values, elapsedMs);
        default:
            return false;
    }
}

void TSamples::LoadNext()
{
    Item* next = nullptr;
    for (auto& item : items_) {
        if (!item->Definition.Tried) {
            next = item.get();
            break;
        }
    }
    if (!next)
        return;
    TSampleDef& definition = next->Definition;
    // Marked before anything can throw: a script that raises ERangeError is not picked again, and
    // the next call moves on to the following row.
    definition.Tried = true;
    definition.LoadState = slNotLoaded;
    // The path is stored upper-cased, in the station's form: it names a file whatever the
    // letter case on disk.
    const std::string file = ResolveStoredPath(definition.Path).string();
    // With an error code given, a path that cannot be examined counts as missing instead of
    // throwing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        definition.LoadState = slMissing;
    } else {
        // A file of any other extension stays slNotLoaded without a matcher, though it counts as
        // tried.
        const std::string extension =
            UpperCaseAscii(std::filesystem::path(definition.Path).extension().string());
        if (extension == ".WAV") {
            definition.Matcher = smWave;
            next->Wave = std::make_unique<TDetectorWave>();
            if (next->Wave->Load(file, false) == 0) {
                definition.LoadState = slLoaded;
                next->Wave->Enable(true);
            } else {
                definition.LoadState = slError;
            }
        } else if (extension == ".DSF") {
            definition.Matcher = smScript;
            LoadScript(*next, file);
        }
    }
    UpdateActive(definition);
    Changed();
}

void TSamples::LoadScript(Item& item, const std::string& file)
{
    TSampleDef& definition = item.Definition;
    item.Script = std::make_unique<TDetectorDSF>();
    TDetectorDSF& script = *item.Script;
    // The handlers look up the set's own callbacks when called, so the owner may assign those
    // after loading. They hold this, so the set must stay in place while its scripts live.
    script.OnCommand = [this](TDetectorDSF& sender, const std::string& name) {
        if (OnCommand)
            OnCommand(sender, name);
    };
    script.OnValues = [this](TDetectorDSF& sender, const TABPFValues& values) {
        if (OnValues)
            OnValues(sender, values);
    };
    script.OnQueueState = [this](int sample, int step, double remaining, int kind) {
        if (OnQueueState)
            OnQueueState(sample, step, remaining, kind);
    };
    script.SetOverlap(overlap_);
    if (script.Load(file) != dsfLoaded) {
        definition.LoadState = slError;
        return;
    }
    if (definition.View > cvRight)
        definition.View = cvRight;
    // Failure is assumed first: if no view has a method, the loop ends without changing it.
    definition.LoadState = slError;
    for (int i = 0; i < kChannelViewCount; ++i) {
        // Starts at the sample's own view and wraps round, so each view is tried once and the
        // wanted one wins if the script allows it.
        const int view = (definition.View + i) % kChannelViewCount;
        if (script.HasMethod(view)) {
            definition.View = static_cast<uint8_t>(view);
            script.SelectMethod(view);
            definition.LoadState = slLoaded;
            break;
        }
    }
    if (definition.LoadState == slLoaded)
        script.Enable(true);
}

void TSamples::ResetScripts()
{
    for (auto& item : items_) {
        if (item->Script)
            item->Script->Reset();
    }
}
