#include "main/AppMenu.h"

AppMenu::AppMenu(int kind, QObject* parent) : QObject(parent), kind(kind) {}
