#pragma once

// A black panel that shows the pictures of a video file. The pictures are decoded on a thread
// of the window's own, a few ahead of time; the window shows each at its time on its own clock
// (the program's clock, read on the interface thread). It plays no sound: the sound of the file
// is played by the audio engine, and the owner keeps the picture in step by setting its
// position.

#include <cstdint>
#include <filesystem>
#include <memory>

#include <QImage>
#include <QWidget>

class QTimer;

class TVideoWindow : public QWidget {
    Q_OBJECT
public:
    explicit TVideoWindow(QWidget* parent = nullptr);
    // Stops and joins the decoding thread.
    ~TVideoWindow() override;

    // Opens the file and shows its first picture, stopped at position 0. False (and nothing
    // shown) when the file is missing, damaged or has no picture.
    bool RenderFile(const std::filesystem::path& file);
    // Closes the file; the panel goes black.
    void Clear();
    bool Rendered() const { return rendered_; }
    int64_t DurationMs() const { return durationMs_; }

    // The time of the picture due now, in milliseconds of the file.
    int64_t PositionMs() const;
    // Shows the picture of that time (kept within the file) and goes on from there.
    void SetPositionMs(int64_t ms);
    void Play();
    void Stop();
    bool Playing() const { return playing_; }

    // The picture on show and its time.
    const QImage& Picture() const { return picture_; }
    int64_t PictureTimeMs() const { return pictureMs_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    // Takes the pictures that are due from the decoding thread and shows the latest.
    void Present();

private:
    struct Decoding;
    std::unique_ptr<Decoding> decoding_;
    QTimer* presentTimer_;
    bool rendered_ = false;
    bool playing_ = false;
    int64_t durationMs_ = 0;
    int64_t baseMs_ = 0;        // position when the clock was last set
    uint64_t baseTick_ = 0;     // the clock's tick then
    QImage picture_;
    int64_t pictureMs_ = 0;
    uint64_t shownSeek_ = 0;    // the seek whose pictures are on show
};
