#pragma once

// The office side of the advertising detector: samples (Samples: a script, recording or
// detector file with its kind, recognition method and delay), their assignment to music
// clocks and to named sample sets (SetSampl), and the checks of a sample before it is
// stored. A detector script is read by the same reader the studio's detector uses.

#include <string>
#include <vector>

// Kinds: 0 block start sting, 1 block end sting, 2 clock reduction.
inline constexpr int SampleKindCount = 3;
// The most samples a clock or set holds under one kind.
inline constexpr int MaxAssignedSamples = 10;

struct TSampleRec {
    std::string FName;
    int FType = 0;
    std::string FPath;  // relative to the samples folder, "\" first, upper case
    bool FEnableAdv = false;
    double FDelay = 0;
    int FFide = 75;
    int FMethod = 0;
};

// Music clock names (Hour), sample set names (SetSampl rows with FSKey 1), the samples of a
// kind, and the samples assigned to a clock (page 0) or set (page 1) under a kind.
std::vector<std::string> SampleClocks();
std::vector<std::string> SampleSetNames();
std::vector<std::string> SampleNames(int kind);
std::vector<std::string> AssignedSamples(const std::string& owner, int kind, int page);

// Whether "Назначить" may assign the sample (fewer than ten assigned, not assigned yet).
bool CanAssign(const std::string& owner, const std::string& sample, int kind, int page);
void AssignSample(const std::string& owner, const std::string& sample, int kind, int page);
void RemoveAssigned(const std::string& owner, const std::string& sample, int kind);

// A new sample set holding the sample. Empty on success, else the message.
std::string CreateSampleSet(const std::string& name, const std::string& sample, int kind);
// Empty when the set may be deleted (no minilist or block template names it), else the
// message; DeleteSampleSet then removes its rows.
std::string SampleSetUse(const std::string& name);
void DeleteSampleSet(const std::string& name);
// Deletes the sample and its assignments under that kind.
void DeleteSample(const std::string& name, int kind);

// The methods (0 both channels, 1 antiphase, 2 left, 3 right) the script allows.
struct TScriptMethods {
    bool Read = false;
    std::string Problem;  // why it could not be read
    bool Allowed[4] = {false, false, false, false};
};
TScriptMethods ScriptMethods(const std::string& file);
// A chosen file made relative to the samples folder ("\" first, upper case); empty when it
// lies outside the folder.
std::string SampleRelativePath(const std::string& samplesFolder, const std::string& file);
// The name or path as typed, trimmed, one pair of surrounding quotes removed and every other
// double quote made an apostrophe.
std::string TypedSampleText(const std::string& text);

// Empty when the sample may be stored, else the message: the file must exist in the samples
// folder, and a script must read and allow the method.
std::string SampleProblem(const std::string& samplesFolder, const TSampleRec& sample);
// True when another sample of that name and kind exists (the editor asks before replacing).
bool SampleExists(const std::string& name, int kind);
// Stores the sample in one change: the row of `oldName` (and kind) edited, or a row
// appended; a different sample of the new name and kind replaced.
void SaveSample(const TSampleRec& sample, const std::string& oldName);
// The stored sample of that name and kind; false when there is none.
bool LoadSample(const std::string& name, int kind, TSampleRec& sample);
