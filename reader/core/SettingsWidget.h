#pragma once

#include <QWidget>

namespace tesserin {

// A page of settings: accept() stores what it shows, reset() shows the defaults without storing.
class SettingsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsWidget(QWidget* parent = nullptr) : QWidget(parent) {}

public Q_SLOTS:
    virtual void accept() = 0;
    virtual void reset() = 0;
};

} // namespace tesserin
