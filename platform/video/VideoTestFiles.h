#pragma once

// Video files of known content for tests and demo data.

#include <filesystem>
#include <string>

#include <QColor>
#include <QImage>

struct TestVideoParams {
    double seconds = 2.0;
    int fps = 10;
    int width = 64;
    int height = 48;
    bool sound = true;   // a 16-bit stereo tone at 44.1 kHz beside the pictures
};

// The colour that fills picture number `frame` (counted from 0): red climbs by 8 a picture,
// green falls by as much, so a picture's colour tells which one it is.
QColor TestVideoColour(int frame);
// Whether the image's centre shows picture number `frame`, within the few steps that coding
// the colours costs.
bool ShowsTestPicture(const QImage& image, int frame);

// Writes MPEG-4 pictures, each filled with its TestVideoColour, and the tone as PCM, in the
// container the extension names (.avi, .mkv, .mov). Empty on success, else why not.
std::string WriteTestVideo(const std::filesystem::path& file, const TestVideoParams& params = {});
