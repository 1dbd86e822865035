/*
 * Presents document properties as a two-column table of names and values. A helper appends file
 * facts such as path, size, times, owner and group, and a formatter picks a size unit.
 */
#include "reader/view/PropertiesModel.h"

#include "reader/view/DocumentView.h"

#include <QDateTime>
#include <QFileInfo>

namespace tesserin {

QString fileSizeText(qint64 size)
{
    static const char* const units[] = {"B", "kB", "MB", "GB"};
    int unit = 0;
    // Divides by 1024 while the size is above 2048 and the unit is below GB; integer division
    // truncates. For example, 3,000,000 bytes gives 2929 kB, then 2 MB.
    while (size > 2048 && unit < 3) {
        size /= 1024;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(size).arg(QLatin1String(units[unit]));
}

PropertiesModel::PropertiesModel(const Model::Properties& properties, DocumentView* parent)
    : QAbstractTableModel(parent), m_properties(properties)
{
}

int PropertiesModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : m_properties.count();
}

int PropertiesModel::columnCount(const QModelIndex& parent) const
{
    Q_UNUSED(parent);
    return 2;
}

QVariant PropertiesModel::data(const QModelIndex& index, int role) const
{
    // Only display text is given; a row past the list gives an empty variant.
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= m_properties.count()) {
        return QVariant();
    }
    const QPair<QString, QString>& property = m_properties.at(index.row());
    switch (index.column()) {
    case 0:
        return property.first;
    case 1:
        return property.second;
    default:
        return QVariant();
    }
}

void PropertiesModel::appendFileProperties(Model::Properties& properties, const QFileInfo& fileInfo)
{
    properties.append(qMakePair(DocumentView::tr("File path"), fileInfo.absoluteFilePath()));
    properties.append(qMakePair(DocumentView::tr("File size"), fileSizeText(fileInfo.size())));
    // An invalid QDateTime, as when the file system keeps no birth time, turns into an empty
    // string.
    properties.append(qMakePair(DocumentView::tr("File created"),
                                fileInfo.fileTime(QFileDevice::FileBirthTime).toString(Qt::TextDate)));
    properties.append(qMakePair(DocumentView::tr("File last modified"),
                                fileInfo.fileTime(QFileDevice::FileModificationTime).toString(Qt::TextDate)));
    properties.append(qMakePair(DocumentView::tr("File owner"), fileInfo.owner()));
    properties.append(qMakePair(DocumentView::tr("File group"), fileInfo.group()));
}

} // namespace tesserin
