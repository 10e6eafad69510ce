#pragma once

// The codes of the report table's rows: the studio writes one per element it starts and per
// notable event, the office's reports read them back.

#include <cstdint>

// Report codes of the rows (TRepType).
enum TRepType : uint8_t {
    rtStart = 0,
    rtExit = 1,
    rtHourStart = 2,
    rtHourStop = 3,
    rtMusic = 4,
    rtAdv = 5,
    rtMiniList = 6,
    rtJingle = 7,
    rtCommand = 8,
    rtLiner = 9,
    rtBlockBegin = 10,
    rtBlockEnd = 11,
    rtAddition = 12,
    rtDetectorSilence = 13,
    rtDetectorSound = 14,
    rtUnderlay = 15,
    rtEffect = 16,
    rtVoiceTrack = 17,
    rtHook = 18,
    rtFreeBlock = 19,
    rtDetector = 20,
    rtDutyList = 23,
    rtHourChange = 24,
    rtExclusion = 30,
    rtBroadcasting = 31,
    rtRetranslate = 32,
    rtSourceStart = 33,
    rtSourceStop = 34,
    rtError = 255
};
