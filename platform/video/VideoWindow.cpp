#include "platform/video/VideoWindow.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>

#include "platform/rtl/Clock.h"
#include "platform/video/VideoDecoder.h"

namespace {

// Pictures decoded ahead of their time: enough to ride over a slow picture, few enough that
// large pictures do not pile up memory.
constexpr size_t kPicturesAhead = 4;

}  // namespace

// The decoding thread and what it shares with the interface thread, all under one mutex.
// The thread decodes while the queue has room and serves seeks first; the interface thread
// takes the pictures that are due. A seek empties the queue and counts up, so a picture
// decoded for an earlier seek is dropped instead of shown.
struct TVideoWindow::Decoding {
    Decoding(std::unique_ptr<VideoDecoder> opened, QSize outputBox, std::function<void()> wakeUp)
        : decoder(std::move(opened)), box(outputBox), wake(std::move(wakeUp)), thread([this] { Run(); })
    {
    }
    ~Decoding()
    {
        {
            std::lock_guard lock(mutex);
            quit = true;
        }
        changed.notify_all();
        thread.join();
    }

    void Run()
    {
        std::unique_lock lock(mutex);
        while (true) {
            changed.wait(lock, [this] { return quit || target || (!end && queue.size() < kPicturesAhead); });
            if (quit)
                return;
            const uint64_t forSeek = seek;
            const std::optional<int64_t> seekTo = std::exchange(target, std::nullopt);
            decoder->SetOutputBox(box);
            lock.unlock();
            VideoFrame frame;
            const bool got = seekTo ? decoder->SeekTo(*seekTo, frame) : decoder->Next(frame);
            lock.lock();
            if (forSeek != seek)
                continue;
            end = !got;
            if (got) {
                queue.push_back(std::move(frame));
                wake();
            }
        }
    }

    void Seek(int64_t ms)
    {
        {
            std::lock_guard lock(mutex);
            queue.clear();
            ++seek;
            target = ms;
            end = false;
        }
        changed.notify_all();
    }

    std::unique_ptr<VideoDecoder> decoder;   // used by the thread only
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<VideoFrame> queue;
    uint64_t seek = 1;
    std::optional<int64_t> target;
    QSize box;
    bool end = false;
    bool quit = false;
    std::function<void()> wake;              // tells the interface thread a picture is ready
    std::thread thread;                      // last: starts when the rest is ready
};

TVideoWindow::TVideoWindow(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    presentTimer_ = new QTimer(this);
    presentTimer_->setInterval(10);
    connect(presentTimer_, &QTimer::timeout, this, &TVideoWindow::Present);
}

TVideoWindow::~TVideoWindow() { decoding_.reset(); }

bool TVideoWindow::RenderFile(const std::filesystem::path& file)
{
    Clear();
    auto decoder = std::make_unique<VideoDecoder>();
    VideoFrame first;
    if (!decoder->Open(file).empty() || !decoder->Next(first))
        return false;
    durationMs_ = decoder->DurationMs();
    picture_ = std::move(first.image);
    pictureMs_ = first.timeMs;
    rendered_ = true;
    // A wake-up still queued when the window goes is dropped with it. It is posted by the
    // slot's name: a functor call would build its slot object on the decoding thread for the
    // interface thread to read, a hand-over inside Qt that the thread checker cannot see.
    decoding_ = std::make_unique<Decoding>(std::move(decoder), size() * devicePixelRatio(), [this] {
        QMetaObject::invokeMethod(this, "Present", Qt::QueuedConnection);
    });
    shownSeek_ = decoding_->seek;
    update();
    return true;
}

void TVideoWindow::Clear()
{
    decoding_.reset();
    presentTimer_->stop();
    rendered_ = false;
    playing_ = false;
    durationMs_ = 0;
    baseMs_ = 0;
    picture_ = QImage();
    pictureMs_ = 0;
    update();
}

int64_t TVideoWindow::PositionMs() const
{
    if (!playing_)
        return baseMs_;
    const int64_t position = baseMs_ + static_cast<int64_t>(CurrentClock().TickMs() - baseTick_);
    return durationMs_ > 0 ? std::min(position, durationMs_) : position;
}

void TVideoWindow::SetPositionMs(int64_t ms)
{
    if (!decoding_)
        return;
    baseMs_ = std::max<int64_t>(0, durationMs_ > 0 ? std::min(ms, durationMs_) : ms);
    baseTick_ = CurrentClock().TickMs();
    decoding_->Seek(baseMs_);
}

void TVideoWindow::Play()
{
    if (!decoding_ || playing_)
        return;
    baseTick_ = CurrentClock().TickMs();
    playing_ = true;
    presentTimer_->start();
}

void TVideoWindow::Stop()
{
    if (!playing_)
        return;
    baseMs_ = PositionMs();
    playing_ = false;
    presentTimer_->stop();
}

void TVideoWindow::Present()
{
    if (!decoding_)
        return;
    const int64_t now = PositionMs();
    VideoFrame shown;
    bool got = false;
    {
        std::lock_guard lock(decoding_->mutex);
        auto& queue = decoding_->queue;
        // The first picture of a seek shows at once; the others when their time has come.
        while (!queue.empty() && (shownSeek_ != decoding_->seek || queue.front().timeMs <= now)) {
            shown = std::move(queue.front());
            queue.pop_front();
            shownSeek_ = decoding_->seek;
            got = true;
        }
    }
    if (!got)
        return;
    decoding_->changed.notify_all();
    picture_ = std::move(shown.image);
    pictureMs_ = shown.timeMs;
    update();
}

void TVideoWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (picture_.isNull())
        return;
    QRect target(QPoint(), picture_.size().scaled(size(), Qt::KeepAspectRatio));
    target.moveCenter(rect().center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture_);
}

void TVideoWindow::resizeEvent(QResizeEvent* event)
{
    if (decoding_) {
        std::lock_guard lock(decoding_->mutex);
        decoding_->box = size() * devicePixelRatio();
    }
    QWidget::resizeEvent(event);
}
