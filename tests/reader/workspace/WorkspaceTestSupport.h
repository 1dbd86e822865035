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

// Writes what a job tells its receivers into a record of its own. The receivers' context object
// dies with the record: a job's signals still queued when the recorder goes (a test that stopped
// early) are dropped rather than written into a record that is gone.
class Recorder
{
public:
    explicit Recorder(IDocumentImageExporter* exporter)
    {
        QObject::connect(exporter, &IDocumentImageExporter::imageExported, &m_receiver,
                         [this](const QString& path) {
                             m_record.events.append(QStringLiteral("image"));
                             m_record.files.append(path);
                         });
        QObject::connect(exporter, &IDocumentImageExporter::progress, &m_receiver,
                         [this](int current, int, const QString&) { m_record.progress.append(current); });
        QObject::connect(exporter, &IDocumentImageExporter::fileLimitReached, &m_receiver,
                         [this]() { m_record.events.append(QStringLiteral("limit")); });
        QObject::connect(exporter, &IDocumentImageExporter::finished, &m_receiver,
                         [this]() { m_record.events.append(QStringLiteral("finished")); });
        QObject::connect(exporter, &IDocumentImageExporter::failed, &m_receiver,
                         [this](const QString& message) {
                             m_record.events.append(QStringLiteral("failed"));
                             m_record.failure = message;
                         });
    }

    const Record& record() const { return m_record; }

private:
    Record m_record;
    QObject m_receiver; // declared after the record, so that it goes first
};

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
