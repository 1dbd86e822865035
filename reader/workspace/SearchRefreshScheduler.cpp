/*
 * A single-shot timer whose timeout is re-emitted as refreshRequested; schedule starts it only
 * while idle. With a 300 ms interval, requests at 0, 100 and 250 give one refresh at 300.
 */
#include "reader/workspace/SearchRefreshScheduler.h"

SearchRefreshScheduler::SearchRefreshScheduler(int interval, QObject* parent) : QObject(parent)
{
    timer.setSingleShot(true);
    timer.setInterval(interval);
    connect(&timer, &QTimer::timeout, this, &SearchRefreshScheduler::refreshRequested);
}

void SearchRefreshScheduler::schedule()
{
    if (!timer.isActive()) {
        timer.start();
    }
}
