#pragma once

#include "reader/workspace/IDocumentImageExporter.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

namespace workspacetest {

// What a job told its receivers, in the order they saw it: "image", "limit" (fileLimitReached),
// "finished" or "failed".
struct Record
{
    QStringList events;
    QStringList files;
    QString failure;
    QList<int> progress;

    int ends() const
    {
        return events.count(QStringLiteral("finished")) + events.count(QStringLiteral("failed"));
    }
};

inline void record(IDocumentImageExporter* exporter, QObject* context, Record* into)
{
    QObject::connect(exporter, &IDocumentImageExporter::imageExported, context, [into](const QString& path) {
        into->events.append(QStringLiteral("image"));
        into->files.append(path);
    });
    QObject::connect(exporter, &IDocumentImageExporter::progress, context,
                     [into](int current, int, const QString&) { into->progress.append(current); });
    QObject::connect(exporter, &IDocumentImageExporter::fileLimitReached, context,
                     [into]() { into->events.append(QStringLiteral("limit")); });
    QObject::connect(exporter, &IDocumentImageExporter::finished, context,
                     [into]() { into->events.append(QStringLiteral("finished")); });
    QObject::connect(exporter, &IDocumentImageExporter::failed, context, [into](const QString& message) {
        into->events.append(QStringLiteral("failed"));
        into->failure = message;
    });
}

// The PNG files in folder, sorted by name.
inline QStringList pngFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
}

// Answers every message box that opens while it lives with OK, keeping its title and text.
class MessageBoxCatcher : public QObject
{
public:
    MessageBoxCatcher()
    {
        connect(&m_timer, &QTimer::timeout, this, [this]() {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                titles.append(box->windowTitle());
                texts.append(box->text());
                box->done(QMessageBox::Ok);
            }
        });
        m_timer.start(10);
    }

    QStringList titles;
    QStringList texts;

private:
    QTimer m_timer;
};

} // namespace workspacetest
