#pragma once

#include <QList>
#include <QPersistentModelIndex>
#include <QString>

// One row of a tab's result list.
struct SearchResultEntry
{
    int pageNumber = 0; // counted from 1
    // The hit's surrounding text, else its matched text, else the query.
    QString text;
    QPersistentModelIndex index; // the hit's row in the search model
};
