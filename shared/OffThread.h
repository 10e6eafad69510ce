#pragma once

// Work done off the window's thread, on a thread of the application's pool, whose result the
// window takes when it is ready (it asks from a timer of its own, so no call ever reaches a
// window that is gone). A result no longer wanted, its owner destroyed before it was ready, is
// dropped by the pool's thread when the work ends; the pool's threads end before the
// application does. The work shares nothing with the window but what it was given.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <QThreadPool>

template <class Result>
class TOffThread {
public:
    explicit TOffThread(std::function<Result()> work) : shared_(std::make_shared<Shared>())
    {
        QThreadPool::globalInstance()->start([shared = shared_, work = std::move(work)] {
            Result result = work();
            const std::lock_guard lock(shared->mutex);
            shared->result = std::move(result);
        });
    }

    bool Ready() const
    {
        const std::lock_guard lock(shared_->mutex);
        return shared_->result.has_value();
    }

    // The result, once `Ready`; taken once.
    Result Take()
    {
        const std::lock_guard lock(shared_->mutex);
        Result result = std::move(*shared_->result);
        shared_->result.reset();
        return result;
    }

private:
    struct Shared {
        std::mutex mutex;
        std::optional<Result> result;
    };
    std::shared_ptr<Shared> shared_;
};
