#pragma once

#include <QObject>

#include <memory>

// Reports the end of a process that need not be our child, such as a program started detached so
// that it outlives us. exited() is emitted once, on the watcher's thread: soon after the process
// ends, or from the event loop at once when it has already ended or cannot be watched. Destroying
// the watcher leaves the process alone.
class ProcessExitWatcher : public QObject
{
    Q_OBJECT

public:
    explicit ProcessExitWatcher(qint64 pid, QObject* parent = nullptr);
    ~ProcessExitWatcher() override;

Q_SIGNALS:
    void exited();

private:
    void reportExit();
    void reportExitLater();
    bool pollProcessGone() const;

    struct Handles;
    qint64 pid;
    bool reported = false;
    std::unique_ptr<Handles> handles;
};
