#pragma once

#include <QSplitter>

// A splitter whose handle the user cannot drag: installed as the event filter of its own handle,
// it swallows the handle's presses, releases and moves. setSizes still moves the handle.
class NoDragFilter : public QSplitter
{
    Q_OBJECT

public:
    NoDragFilter(Qt::Orientation orientation, QWidget* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;
};
