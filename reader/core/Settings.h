#pragma once

#include "reader/core/Global.h"

#include <QColor>
#include <QIcon>
#include <QObject>

class QSettings;

namespace tesserin {

// The reader's viewer settings (organisation and application "tesserin"). A fixed set of keys of
// the "pageItem" and "documentView" groups is read once, when the facade is created, and kept in
// public members that render tasks on pool threads read without a lock; every other key is read
// from the store on each call. Create it on the GUI thread.
class Settings : public QObject
{
    Q_OBJECT

public:
    static Settings* instance();
    ~Settings() override;

    class PageItem
    {
    public:
        void sync();

        int cacheSize = 131072; // KiB
        bool useTiling = false;
        int tileSize = 1024;
        QIcon errorIcon;
        bool keepObsoletePixmaps = false;
        bool useDevicePixelRatio = true;
        bool decoratePages = true;
        bool decorateLinks = false;
        bool decorateFormFields = false;
        QColor backgroundColor = Qt::darkGray;
        QColor paperColor = Qt::white;
        QColor highlightColor = Qt::yellow;

        QColor annotationColor() const;
        bool annotationOverlay() const;
        bool formFieldOverlay() const;
        Qt::KeyboardModifiers addAnnotationModifiers() const;
        Qt::KeyboardModifiers zoomToSelectionModifiers() const;
        Qt::KeyboardModifiers copyToClipboardModifiers() const;
        Qt::KeyboardModifiers openInSourceEditorModifiers() const;

    private:
        friend class Settings;
        explicit PageItem(QSettings* settings) : m_settings(settings) {}
        QSettings* m_settings;
    };

    class PresentationView
    {
    public:
        bool synchronize() const;
        // The screen index, or -1 for the first screen when the stored one does not exist.
        int screen() const;
        QColor backgroundColor() const;

    private:
        friend class Settings;
        explicit PresentationView(QSettings* settings) : m_settings(settings) {}
        QSettings* m_settings;
    };

    class DocumentView
    {
    public:
        void sync();

        bool prefetch = true;
        int prefetchDistance = 1;
        int pagesPerRow = 3;
        bool minimalScrolling = false;
        bool highlightCurrentThumbnail = false;
        bool limitThumbnailsToResults = false;
        qreal pageSpacing = 5.0;
        qreal thumbnailSpacing = 3.0;
        qreal thumbnailSize = 150.0;

        bool openUrl() const;
        bool autoRefresh() const;
        int autoRefreshTimeout() const;
        int prefetchTimeout() const;
        qreal minimumScaleFactor() const;
        qreal maximumScaleFactor() const;
        qreal zoomFactor() const;
        // Whether a view at scale current takes next: a change, within the stored bounds.
        bool acceptsScaleFactor(qreal current, qreal next) const;
        // One zoom step up or down from scale, held within the stored bounds.
        qreal zoomedIn(qreal scale) const;
        qreal zoomedOut(qreal scale) const;
        bool parallelSearchExecution() const;
        int highlightDuration() const;
        bool highlightAll() const;

        bool continuousMode() const;
        void setContinuousMode(bool on);
        LayoutMode layoutMode() const;
        void setLayoutMode(LayoutMode layoutMode);
        bool rightToLeftMode() const;
        ScaleMode scaleMode() const;
        void setScaleMode(ScaleMode scaleMode);
        qreal scaleFactor() const;
        void setScaleFactor(qreal scaleFactor);

        bool invertColors() const;
        bool convertToGrayscale() const;
        bool trimMargins() const;
        CompositionMode compositionMode() const;

        Qt::KeyboardModifiers zoomModifiers() const;
        Qt::KeyboardModifiers rotateModifiers() const;
        Qt::KeyboardModifiers scrollModifiers() const;

    private:
        friend class Settings;
        explicit DocumentView(QSettings* settings) : m_settings(settings) {}
        QSettings* m_settings;
    };

    class MainWindow
    {
    public:
        bool documentAsTabTitle() const;

    private:
        friend class Settings;
        explicit MainWindow(QSettings* settings) : m_settings(settings) {}
        QSettings* m_settings;
    };

    PageItem& pageItem() { return m_pageItem; }
    PresentationView& presentationView() { return m_presentationView; }
    DocumentView& documentView() { return m_documentView; }
    MainWindow& mainWindow() { return m_mainWindow; }

    // A modifier setting applies when it is set and either equals the held keyboard modifiers
    // exactly or names one of the pressed mouse buttons.
    static bool modifiersApply(Qt::KeyboardModifiers setting, Qt::KeyboardModifiers modifiers,
                               Qt::MouseButtons buttons);

    // Reads a size in KiB from text with an optional upper-case unit: "64M", "2048K" or bytes.
    static int parseCacheSize(QSettings* settings, const QString& key, int defaultKiB);

private:
    explicit Settings(QObject* parent);

    QSettings* m_settings;
    PageItem m_pageItem;
    PresentationView m_presentationView;
    DocumentView m_documentView;
    MainWindow m_mainWindow;
};

} // namespace tesserin
