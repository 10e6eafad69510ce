#pragma once

// The length and date columns of the file guide: measured by a loader thread of its own, so
// that a folder of many files lists at once and its columns fill in while the presenter
// works; and the guide's sorting by name, length or date.

#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One row of the guide's file grid.
struct TGuideFileRow {
    std::string Name;
    std::string Length;  // "hh:mm:ss", empty until measured
    std::string Date;    // "yyyy-mm-dd HH:MM", empty until read
};

// The file's modification time as "yyyy-mm-dd HH:MM" (local time); empty when unreadable.
std::string GuideDateText(const std::string& path);
// The file's playable length in seconds as the audio engine decodes it; 0 when it cannot.
double GuideFileSeconds(const std::string& path);

// Two cells as the sorting compares them: as numbers when both read as numbers, else as
// texts in the system locale. Negative, zero or positive.
int CompareGuideValues(const std::string& a, const std::string& b);

// The widths of the name, length and date columns in a grid `width` pixels wide, so that
// the three fill it without a scroll bar: the name keeps what the widest name needs, up to
// half the width (the names tell the files apart); the length takes what its text needs
// next (it is short), the date what is left up to its text's need, and the name the rest.
std::array<int, 3> GuideColumnWidths(int width, int nameText, int lengthText, int dateText);

enum TGuideSortKey : int { gkName = 0, gkLength = 1, gkDate = 2 };
// Name and length ascending, date descending (newest first).
void SortGuideRows(std::vector<TGuideFileRow>& rows, TGuideSortKey key);

// Measures the files of a folder one after another on its own thread.
class TFileInfoLoader {
public:
    struct TInfo {
        std::string Name;
        double Seconds = 0;
        std::string Date;
    };

    TFileInfoLoader(std::string folder, std::vector<std::string> names);
    // Stops after the file in hand and waits for the thread.
    ~TFileInfoLoader();
    TFileInfoLoader(const TFileInfoLoader&) = delete;
    TFileInfoLoader& operator=(const TFileInfoLoader&) = delete;

    // The files measured since the last call.
    std::vector<TInfo> Take();
    bool Done() const { return done_; }

private:
    void Work(const std::stop_token& stop);

    std::string folder_;
    std::vector<std::string> names_;
    std::mutex mutex_;
    std::vector<TInfo> ready_;
    std::atomic<bool> done_{false};
    std::jthread thread_;
};
