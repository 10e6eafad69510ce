#pragma once

// The on-air panel's logic: every 20 ms it pumps the on-air player, keeps the player's
// channels in step with the coming elements of the on-air model, and answers the player's
// events: may a channel start, an element started (the blocks up to it merge into the block
// on air; it is reported, announced and noted in the history), mix point, stop, file error.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/media/MediaFileRec.h"

class TAirBlockQueue;
class THourClock;
class THourPlaylist;
class TOnAirHost;
class TZMPlayer;

class TOnAirPanel {
public:
    TOnAirPanel(TOnAirHost& host, TAirBlockQueue& queue, TZMPlayer& player);

    // The hour playlist and the hour clock, when the studio has them (commands and a dry
    // list reach them).
    void Attach(THourPlaylist* playlist, THourClock* clock);

    // Hooks the player's events, creates the empty block on air; `running` is the stored
    // state of the list.
    void Init(bool running);
    // Unhooks the player and stops every channel.
    void Bye();
    // The 20 ms tick.
    void Tick();

    bool Running() const { return running_; }
    void SetAirPlayList(bool running);
    // Seconds left before a stopped list runs again by itself; 0 while running.
    int SecondsToRestart() const;
    // Next: the element on air fades out over the abort time.
    void Next();
    int AbortTime = 2;

    // The last element started (a copy), and the channel it plays on.
    const TMediaFileRec& LastStarted() const { return lastStarted_; }
    std::string LastFinishedSong;
    std::string LastFinishedItem;
    std::string LastFinishedBlock;

    void PrepareChannels();

    bool CanStartChannel(TMediaFileRec& element);
    void OnStartChannel(TMediaFileRec& element);
    void OnMixChannel(TMediaFileRec& element);
    void OnStopChannel(TMediaFileRec& element);
    void OnErrorFile(TMediaFileRec& element);

private:
    void WorkWithRunnedFile(TMediaFileRec& element);
    void CombineList(int count);
    void RepAndNoError(TMediaFileRec& element);
    void ExecuteCommandElement(const TMediaFileRec& element);
    void RejectErrorElements();
    void SendBlockInfo(int index);
    void RemoteCurrentFile();

    TOnAirHost& host_;
    TAirBlockQueue& queue_;
    TZMPlayer& player_;
    THourPlaylist* playlist_ = nullptr;
    THourClock* clock_ = nullptr;
    bool busy_ = false;
    bool running_ = true;
    uint64_t stopDeadline_ = 0;
    int lastStartedId_ = 0;
    int mixChannelId_ = 0;
    TMediaFileRec lastStarted_;
    bool remoteIdle_ = false;
    long remotePosition_ = -1;
};
