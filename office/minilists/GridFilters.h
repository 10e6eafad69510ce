#pragma once

// The filters of the minilist plan grids: which time rows are shown, by the hour of their air
// time and by their colour, and the named filter templates kept in an ini file of the
// database folder (one section a template: "Hours" with hour 0 in bit 23 down to hour 23 in
// bit 0, and one key, named by its decimal value, for each hidden colour).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class TIniFile;

class TGridFilters {
public:
    std::vector<int32_t> Colors;  // distinct, from high to low
    std::vector<bool> ColorShown;
    std::vector<bool> HourShown = std::vector<bool>(24, true);
    std::filesystem::path TemplateFile;

    // A new colour list (any order, repeats allowed); every colour and hour shown again.
    void LoadColors(std::vector<int32_t> colors);
    bool CheckShowColor(int32_t color) const;
    // `time` is a day fraction.
    bool CheckShowClock(double time) const;
    // A time row of that time and colour is shown.
    bool Shows(double time, int32_t color) const
    {
        return CheckShowClock(time) && CheckShowColor(color);
    }
    // The error that forbids applying (no hour or no colour shown), empty when none.
    std::string CheckFullBlock() const;
    // True when some colour or hour is hidden.
    bool CheckFilters() const;
    // Shows every colour and hour; true when something had been hidden.
    bool ShowAll();
    // All or none: when any item is hidden every item is shown, else every item is hidden.
    static void SelectTotal(std::vector<bool>& items);

    // The template names of the file, sorted.
    std::vector<std::string> LoadShapeFilters() const;
    // Writes the current filters as a new template; the error when the name is taken.
    std::string NewShapeFilter(const std::string& name);
    void WriteShapeFilters(const std::string& name);
    void DeleteShapeFilter(const std::string& name);
    // Takes the hours and colours of a template; colours it does not name are shown.
    void UseShapeFilter(const std::string& name);

private:
    // Replaces the template's section by the current filters.
    void PutShapeFilter(TIniFile& ini, const std::string& name) const;
};

// The template files: "Mediaplan.ini" (shared with the advertising plans) for an
// advertising minilist, else "Minilist.ini", both in the database folder.
std::filesystem::path MinilistFilterFile(bool advertising);
// The colours of the minilist time grid.
std::vector<int32_t> BlocksTimeColors();
// The colours of the advertising grid rows whose block template names the minilist.
std::vector<int32_t> AdvertMinilistColors(const std::string& minilist);
