/*
 * Implements the viewer settings facade. instance() creates one object as a child of the
 * application object, opens the viewer store and passes that one QSettings handle to all four
 * group accessors. Only PageItem::sync and DocumentView::sync copy keys into public members. The
 * facade runs them once, when it is created. Every other getter reads the store on each call and
 * falls back to its own default, so a stored change reaches those getters at once but not the
 * cached members. Setters write straight to the store.
 */
#include "reader/core/Settings.h"

#include "reader/core/SettingsStores.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QSettings>
#include <QThread>

#include <algorithm>
#include <limits>

namespace tesserin {

namespace {

// The destructor clears this, so it never points at a deleted facade.
Settings* s_instance = nullptr;

// Modifiers are stored as their integer flag value. The default goes through the same int cast, so
// a missing key yields it unchanged. A value that does not convert to an integer gives 0, which
// modifiersApply never accepts.
Qt::KeyboardModifiers readModifiers(const QSettings* settings, const QString& key,
                                    Qt::KeyboardModifiers defaultValue)
{
    return Qt::KeyboardModifiers(settings->value(key, static_cast<int>(defaultValue)).toInt());
}

} // namespace

// Only the first call builds the facade. Its cached members are filled before the pointer is
// handed out, and the application object owns it from then on.
Settings* Settings::instance()
{
    if (!s_instance) {
        // Pool threads read the cached members without a lock; that is only sound when they were
        // filled on the GUI thread before any task could run.
        Q_ASSERT(QCoreApplication::instance() &&
                 QThread::currentThread() == QCoreApplication::instance()->thread());

        s_instance = new Settings(QCoreApplication::instance());
        // QSettings::sync writes pending changes and reloads values changed by other processes, so
        // the cached members start from the current store.
        s_instance->m_settings->sync();
        // Both group syncs must finish before any render task starts, because pool threads read
        // the members they fill without a lock.
        s_instance->m_pageItem.sync();
        s_instance->m_documentView.sync();
    }
    return s_instance;
}

// m_settings is declared before the groups, so it is opened before their initializers copy the
// pointer. The groups share it but do not own it.
Settings::Settings(QObject* parent)
    : QObject(parent), m_settings(SettingsStores::open(SettingsStores::Viewer, this)), m_pageItem(m_settings),
      m_presentationView(m_settings), m_documentView(m_settings), m_mainWindow(m_settings)
{
}

Settings::~Settings()
{
    if (s_instance == this) {
        s_instance = nullptr;
    }
}

// A zero setting never applies. Otherwise the keyboard modifiers must match exactly: Ctrl+Shift
// does not apply while only Ctrl is held. A bit shared with the pressed buttons also applies: a
// stored 1 applies while Qt::LeftButton, value 1, is down.
bool Settings::modifiersApply(Qt::KeyboardModifiers setting, Qt::KeyboardModifiers modifiers,
                              Qt::MouseButtons buttons)
{
    const int value = static_cast<int>(setting);
    return value != 0 && (setting == modifiers || (value & static_cast<int>(buttons)) != 0);
}

int Settings::parseCacheSize(QSettings* settings, const QString& key, int defaultKiB)
{
    // The fallback text carries the default with a "K" suffix, so a missing key runs through the
    // KiB branch and returns defaultKiB exactly. Only upper-case units count: "64m" fails to parse
    // and takes the default.
    QString text = settings->value(key, QStringLiteral("%1K").arg(defaultKiB)).toString().trimmed();
    bool ok = false;
    qint64 kiB = defaultKiB;

    // A number outside the int range is no number: the default applies, as for any other text
    // that does not parse. The units are applied in 64 bits, so that "M" cannot overflow.
    if (text.endsWith(QLatin1Char('M'))) {
        text.chop(1);
        const int n = text.toInt(&ok, 10);
        // "64M" gives 65536 KiB, and "3000000M" gives 3072000000, which the clamp cuts to the int
        // maximum. On a parse failure the default is rounded down to whole MiB: 1500 gives 1024.
        kiB = (ok ? qint64(n) : qint64(defaultKiB) / 1024) * 1024;
    } else if (text.endsWith(QLatin1Char('K'))) {
        text.chop(1);
        const int n = text.toInt(&ok, 10);
        kiB = ok ? qint64(n) : qint64(defaultKiB);
    } else {
        const int n = text.toInt(&ok, 10);
        // Bare numbers are bytes, and integer division truncates: "1048576" gives 1024, "1500"
        // gives 1, and "-5000" gives -4, which the clamp raises to 0. The default is scaled up
        // first, so it comes back unchanged.
        kiB = (ok ? qint64(n) : qint64(defaultKiB) * 1024) / 1024;
    }

    // Large texts must not wrap around into a tiny or negative cache.
    return int(std::clamp<qint64>(kiB, 0, std::numeric_limits<int>::max()));
}

// PageItem

void Settings::PageItem::sync()
{
    cacheSize = parseCacheSize(m_settings, QStringLiteral("pageItem/cacheSize"), 131072);
    useTiling = m_settings->value(QStringLiteral("pageItem/useTiling"), false).toBool();
    tileSize = m_settings->value(QStringLiteral("pageItem/tileSize"), 1024).toInt();
    keepObsoletePixmaps = m_settings->value(QStringLiteral("pageItem/keepObsoletePixmaps"), false).toBool();
    // This is set whatever the store holds; no key is read for it.
    useDevicePixelRatio = true;
    decoratePages = m_settings->value(QStringLiteral("pageItem/decoratePages"), true).toBool();
    decorateLinks = m_settings->value(QStringLiteral("pageItem/decorateLinks"), false).toBool();
    decorateFormFields = m_settings->value(QStringLiteral("pageItem/decorateFormFields"), false).toBool();
    // A stored value that cannot convert to QColor yields an invalid QColor, not the default.
    backgroundColor = qvariant_cast<QColor>(
        m_settings->value(QStringLiteral("pageItem/backgroundColor"), QColor(Qt::darkGray)));
    paperColor =
        qvariant_cast<QColor>(m_settings->value(QStringLiteral("pageItem/paperColor"), QColor(Qt::white)));
    highlightColor = qvariant_cast<QColor>(
        m_settings->value(QStringLiteral("pageItem/highlightColor"), QColor(Qt::yellow)));
}

// From here on, getters read the store on every call.
QColor Settings::PageItem::annotationColor() const
{
    return qvariant_cast<QColor>(
        m_settings->value(QStringLiteral("pageItem/annotationColor"), QColor(Qt::yellow)));
}

bool Settings::PageItem::annotationOverlay() const
{
    return m_settings->value(QStringLiteral("pageItem/annotationOverlay"), false).toBool();
}

bool Settings::PageItem::formFieldOverlay() const
{
    return m_settings->value(QStringLiteral("pageItem/formFieldOverlay"), false).toBool();
}

Qt::KeyboardModifiers Settings::PageItem::addAnnotationModifiers() const
{
    return readModifiers(m_settings, QStringLiteral("pageItem/addAnnotationModifiers"), Qt::ControlModifier);
}

Qt::KeyboardModifiers Settings::PageItem::zoomToSelectionModifiers() const
{
    return readModifiers(m_settings, QStringLiteral("pageItem/zoomToSelectionModifiers"),
                         Qt::ControlModifier | Qt::ShiftModifier);
}

Qt::KeyboardModifiers Settings::PageItem::copyToClipboardModifiers() const
{
    return readModifiers(m_settings, QStringLiteral("pageItem/copyToClipboardModifiers"), Qt::ShiftModifier);
}

Qt::KeyboardModifiers Settings::PageItem::openInSourceEditorModifiers() const
{
    // The default is 0, which modifiersApply never accepts, so this action stays off until a
    // modifier is stored.
    return readModifiers(m_settings, QStringLiteral("pageItem/openInSourceEditorModifiers"), Qt::NoModifier);
}

// PresentationView

bool Settings::PresentationView::synchronize() const
{
    return m_settings->value(QStringLiteral("presentationView/synchronize"), false).toBool();
}

int Settings::PresentationView::screen() const
{
    // The range is checked against the screens present at each call: with two screens, a stored 2
    // gives -1, and so does -5.
    const int n = m_settings->value(QStringLiteral("presentationView/screen"), -1).toInt();
    if (n < -1 || n >= QGuiApplication::screens().count()) {
        return -1;
    }
    return n;
}

QColor Settings::PresentationView::backgroundColor() const
{
    // With no stored colour this returns an invalid QColor.
    return qvariant_cast<QColor>(
        m_settings->value(QStringLiteral("presentationView/backgroundColor"), QColor()));
}

// DocumentView

void Settings::DocumentView::sync()
{
    // These nine members change only when sync() runs again.
    prefetch = m_settings->value(QStringLiteral("documentView/prefetch"), true).toBool();
    prefetchDistance = m_settings->value(QStringLiteral("documentView/prefetchDistance"), 1).toInt();
    pagesPerRow = m_settings->value(QStringLiteral("documentView/pagesPerRow"), 3).toInt();
    minimalScrolling = m_settings->value(QStringLiteral("documentView/minimalScrolling"), false).toBool();
    highlightCurrentThumbnail =
        m_settings->value(QStringLiteral("documentView/highlightCurrentThumbnail"), false).toBool();
    limitThumbnailsToResults =
        m_settings->value(QStringLiteral("documentView/limitThumbnailsToResults"), false).toBool();
    pageSpacing = m_settings->value(QStringLiteral("documentView/pageSpacing"), 5.0).toReal();
    thumbnailSpacing = m_settings->value(QStringLiteral("documentView/thumbnailSpacing"), 3.0).toReal();
    thumbnailSize = m_settings->value(QStringLiteral("documentView/thumbnailSize"), 150.0).toReal();
}

bool Settings::DocumentView::openUrl() const
{
    return m_settings->value(QStringLiteral("documentView/openUrl"), true).toBool();
}

bool Settings::DocumentView::autoRefresh() const
{
    return m_settings->value(QStringLiteral("documentView/autoRefresh"), false).toBool();
}

int Settings::DocumentView::autoRefreshTimeout() const
{
    return m_settings->value(QStringLiteral("documentView/autoRefreshTimeout"), 750).toInt();
}

int Settings::DocumentView::prefetchTimeout() const
{
    return m_settings->value(QStringLiteral("documentView/prefetchTimeout"), 250).toInt();
}

qreal Settings::DocumentView::minimumScaleFactor() const
{
    return m_settings->value(QStringLiteral("documentView/minimumScaleFactor"), 0.1).toReal();
}

qreal Settings::DocumentView::maximumScaleFactor() const
{
    return m_settings->value(QStringLiteral("documentView/maximumScaleFactor"), 50.0).toReal();
}

qreal Settings::DocumentView::zoomFactor() const
{
    return m_settings->value(QStringLiteral("documentView/zoomFactor"), 1.1).toReal();
}

bool Settings::DocumentView::acceptsScaleFactor(qreal current, qreal next) const
{
    // A next within qFuzzyCompare of current is no change and is refused. The bounds are
    // inclusive: with the defaults, from 1.0 the value 1.1 is accepted, while 60 and 0.05 are
    // refused.
    return !qFuzzyCompare(next, current) && next >= minimumScaleFactor() && next <= maximumScaleFactor();
}

qreal Settings::DocumentView::zoomedIn(qreal scale) const
{
    // With the defaults, 1.0 becomes 1.1, and 48 becomes 50 rather than 52.8.
    return qMin(maximumScaleFactor(), zoomFactor() * scale);
}

qreal Settings::DocumentView::zoomedOut(qreal scale) const
{
    // With the defaults, 1.1 becomes 1.0, and 0.105 becomes 0.1 rather than about 0.095.
    return qMax(minimumScaleFactor(), scale / zoomFactor());
}

bool Settings::DocumentView::parallelSearchExecution() const
{
    return m_settings->value(QStringLiteral("documentView/parallelSearchExecution"), false).toBool();
}

int Settings::DocumentView::highlightDuration() const
{
    return m_settings->value(QStringLiteral("documentView/highlightDuration"), 5000).toInt();
}

bool Settings::DocumentView::highlightAll() const
{
    return m_settings->value(QStringLiteral("documentView/highlightAll"), false).toBool();
}

bool Settings::DocumentView::continuousMode() const
{
    return m_settings->value(QStringLiteral("documentView/continuousMode"), false).toBool();
}

void Settings::DocumentView::setContinuousMode(bool on)
{
    // This writes only the store; the next continuousMode() call reads the new value back.
    m_settings->setValue(QStringLiteral("documentView/continuousMode"), on);
}

LayoutMode Settings::DocumentView::layoutMode() const
{
    // The mode is stored as an unsigned integer and cast back. The default 0 selects the
    // enumerator whose value is 0.
    return static_cast<LayoutMode>(m_settings->value(QStringLiteral("documentView/layoutMode"), 0u).toUInt());
}

void Settings::DocumentView::setLayoutMode(LayoutMode layoutMode)
{
    m_settings->setValue(QStringLiteral("documentView/layoutMode"), static_cast<uint>(layoutMode));
}

bool Settings::DocumentView::rightToLeftMode() const
{
    // With no stored value, this follows the system locale's text direction, looked up on each
    // call.
    return m_settings
        ->value(QStringLiteral("documentView/rightToLeftMode"),
                QLocale::system().textDirection() == Qt::RightToLeft)
        .toBool();
}

ScaleMode Settings::DocumentView::scaleMode() const
{
    return static_cast<ScaleMode>(m_settings->value(QStringLiteral("documentView/scaleMode"), 0u).toUInt());
}

void Settings::DocumentView::setScaleMode(ScaleMode scaleMode)
{
    m_settings->setValue(QStringLiteral("documentView/scaleMode"), static_cast<uint>(scaleMode));
}

qreal Settings::DocumentView::scaleFactor() const
{
    return m_settings->value(QStringLiteral("documentView/scaleFactor"), 1.0).toReal();
}

void Settings::DocumentView::setScaleFactor(qreal scaleFactor)
{
    m_settings->setValue(QStringLiteral("documentView/scaleFactor"), scaleFactor);
}

bool Settings::DocumentView::invertColors() const
{
    return m_settings->value(QStringLiteral("documentView/invertColors"), false).toBool();
}

bool Settings::DocumentView::convertToGrayscale() const
{
    return m_settings->value(QStringLiteral("documentView/convertToGrayscale"), false).toBool();
}

bool Settings::DocumentView::trimMargins() const
{
    return m_settings->value(QStringLiteral("documentView/trimMargins"), false).toBool();
}

CompositionMode Settings::DocumentView::compositionMode() const
{
    return static_cast<CompositionMode>(
        m_settings->value(QStringLiteral("documentView/compositionMode"), 0).toInt());
}

Qt::KeyboardModifiers Settings::DocumentView::zoomModifiers() const
{
    return readModifiers(m_settings, QStringLiteral("documentView/zoomModifiers"), Qt::ControlModifier);
}

Qt::KeyboardModifiers Settings::DocumentView::rotateModifiers() const
{
    return readModifiers(m_settings, QStringLiteral("documentView/rotateModifiers"), Qt::ShiftModifier);
}

Qt::KeyboardModifiers Settings::DocumentView::scrollModifiers() const
{
    return readModifiers(m_settings, QStringLiteral("documentView/scrollModifiers"), Qt::AltModifier);
}

// MainWindow

bool Settings::MainWindow::documentAsTabTitle() const
{
    return m_settings->value(QStringLiteral("mainWindow/documentAsTabTitle"), true).toBool();
}

} // namespace tesserin
