#pragma once

#include <QObject>
#include <QTimer>

// Coalesces a burst of requests into one refresh: the first request of a window starts a
// single-shot timer, later ones neither restart nor extend it.
class SearchRefreshScheduler : public QObject
{
    Q_OBJECT

public:
    explicit SearchRefreshScheduler(int interval, QObject* parent = nullptr);

    void schedule();
    bool isScheduled() const { return timer.isActive(); }
    // Milliseconds until the pending refresh, or -1 when none is pending.
    int remainingTime() const { return timer.remainingTime(); }

Q_SIGNALS:
    void refreshRequested();

private:
    QTimer timer;
};
