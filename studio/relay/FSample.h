#pragma once

// The detector's sample set: the samples of the current block shape, or of the current
// hour's clock when no shape is current. The owner adds the set's rows when asked
// (OnLoadShape); the files are loaded lazily, one per LoadNext, so that a set change never
// stalls the relay tick. Only samples of the active type are matched, and a sample flagged
// for advertising only while advertising is allowed.

#include "shared/detector/DetectorDSF.h"
#include "studio/relay/DetectorWave.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum TSampleMatcher : uint8_t { smNone = 0, smWave = 1, smScript = 2 };
enum TSampleLoadState : uint8_t { slNotLoaded = 0, slLoaded = 1, slMissing = 2, slError = 3 };

struct TSampleDef {
    bool Active = false;
    int Type = stBlockStart;
    std::string Name;  // up to 64 characters
    std::string Path;  // upper case
    uint8_t View = cvMid;
    int Fide = 0;
    int64_t DelayMs = 0;
    bool AdvOnly = false;  // FEnableAdv: listened to only while advertising is allowed
    uint8_t Matcher = smNone;
    uint8_t LoadState = slNotLoaded;
    bool Tried = false;
};

class TSamples {
public:
    void LoadShape(const std::string& name);
    void SetOverlap(int overlap);
    void Add(const TSampleDef& definition);
    void Clear() { items_.clear(); }
    void SetActiveType(int type);
    void SetAdvAllowed(bool flag);

    const std::string& ShapeName() const { return shape_; }
    int ActiveType() const { return activeType_; }
    bool AdvAllowed() const { return advAllowed_; }
    int Overlap() const { return overlap_; }
    int Count() const { return static_cast<int>(items_.size()); }
    // All samples in list order, whatever their type.
    const TSampleDef& All(int n) const { return items_[static_cast<size_t>(n)]->Definition; }

    int ActiveCount() const;
    // The n-th sample of the active type; nullptr when there is none.
    const TSampleDef* Definition(int n) const;
    TDetectorDSF* Script(int n);
    // Moves the n-th sample of the active type to another channel view (the frame's grid).
    void SetView(int n, int view);
    bool Match(int n, const TABPFValues& values, double elapsedMs);

    // Loads the first sample not tried yet. A script too large for the matcher leaves the
    // sample not loaded and throws ERangeError on to the caller.
    void LoadNext();
    void ResetScripts();

    std::function<void(TSamples&)> OnLoadShape;
    std::function<void(TSamples&)> OnSamplesChanged;
    std::function<void(TDetectorDSF&, const std::string&)> OnCommand;
    std::function<void(TDetectorDSF&, const TABPFValues&)> OnValues;
    std::function<void(int, int, double, int)> OnQueueState;

private:
    struct Item {
        TSampleDef Definition;
        std::unique_ptr<TDetectorWave> Wave;
        std::unique_ptr<TDetectorDSF> Script;
    };

    Item* ActiveItem(int n) const;
    void UpdateActive(TSampleDef& definition) const;
    void Changed();
    void LoadScript(Item& item, const std::string& file);

    std::string shape_;
    int activeType_ = stBlockStart;
    bool advAllowed_ = false;
    std::vector<std::unique_ptr<Item>> items_;
    int overlap_ = 1;
};
