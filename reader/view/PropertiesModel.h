#pragma once

#include "reader/core/Document.h"

#include <QAbstractTableModel>

class QFileInfo;

namespace tesserin {

class DocumentView;

// "%1 %2" with the size and a unit: bytes while the number is at most 2048, then kB, MB and GB.
QString fileSizeText(qint64 size);

// The document information rows followed by six rows about the file: key and value, display role
// only. GUI thread only, a child of its view.
class PropertiesModel : public QAbstractTableModel
{
public:
    PropertiesModel(const Model::Properties& properties, DocumentView* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Path, size, creation and modification times, owner and group of the file.
    static void appendFileProperties(Model::Properties& properties, const QFileInfo& fileInfo);

private:
    const Model::Properties m_properties;
};

} // namespace tesserin
