#pragma once
// Running work on a thread pool and taking its answer back on the thread of
// the object that asked.

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <exception>
#include <utility>

// What an exception says, for work that fails with it: worker tasks catch
// everything, since a task that threw would never be answered.
inline QString failureReason(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &exception) {
        return QString::fromUtf8(exception.what());
    } catch (...) {
        return QStringLiteral("an unexpected error");
    }
}

// Runs work (which must not throw) on pool; done gets its result on
// receiver's thread. The worker posts the result itself: a continuation
// attached to a future that has already ended can be missed, and a missed
// answer would leave an import or an export waiting for ever. Answers for a
// destroyed receiver are dropped with it.
template <typename Work, typename Done> void runInPool(QThreadPool &pool, QObject *receiver, Work work, Done done)
{
    pool.start([receiver, work = std::move(work), done = std::move(done)] {
        auto result = work();
        QMetaObject::invokeMethod(
            receiver, [done, result = std::move(result)] { done(result); }, Qt::QueuedConnection);
    });
}
