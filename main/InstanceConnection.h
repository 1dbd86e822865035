#pragma once

#include "main/CustomWindowFrameServices.h"

#include <QLocalSocket>
#include <QPointer>
#include <QWidget>

// One connection of a later start to the running instance: where its message comes from, the
// window that comes to the front, and the services that open the files.
struct InstanceConnection
{
    QPointer<QLocalSocket> socket;
    QPointer<QWidget> window;
    CustomWindowFrameServices services;
};
