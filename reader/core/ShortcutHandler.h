#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QStringList>

class QAction;
class QSettings;

namespace tesserin {

// The document view's configurable keyboard actions with their key sequences: built-in defaults
// that the "shortcuts" store can replace. Also a two-column item model (action, key sequences)
// whose edits submit() applies and writes back. GUI thread only.
class ShortcutHandler : public QAbstractTableModel
{
    Q_OBJECT

public:
    // The one handler, created on first use as a child of the application object.
    static ShortcutHandler* instance();
    ~ShortcutHandler() override;

    bool matchesSkipBackward(const QKeySequence& keySequence) const;
    bool matchesSkipForward(const QKeySequence& keySequence) const;
    bool matchesMoveUp(const QKeySequence& keySequence) const;
    bool matchesMoveDown(const QKeySequence& keySequence) const;
    bool matchesMoveLeft(const QKeySequence& keySequence) const;
    bool matchesMoveRight(const QKeySequence& keySequence) const;

    // True when keySequence matches one of shortcuts exactly.
    static bool matches(const QKeySequence& keySequence, const QList<QKeySequence>& shortcuts);
    // Parses each text; texts that do not make a valid key sequence are dropped.
    static QList<QKeySequence> toShortcuts(const QStringList& stringList);
    static QStringList toStringList(const QList<QKeySequence>& shortcuts,
                                    QKeySequence::SequenceFormat format = QKeySequence::PortableText);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

public Q_SLOTS:
    bool submit() override;
    void revert() override;
    void reset();

private:
    explicit ShortcutHandler(QObject* parent);
    Q_DISABLE_COPY(ShortcutHandler)

    QAction* createAction(const QString& text, const QString& objectName, const QKeySequence& key,
                          const QKeySequence& keypadKey);
    void registerAction(QAction* action);

    QSettings* m_settings;
    QList<QAction*> m_actions;
    QHash<QAction*, QList<QKeySequence>> m_shortcuts;
    QHash<QAction*, QList<QKeySequence>> m_defaultShortcuts;

    QAction* m_skipBackward;
    QAction* m_skipForward;
    QAction* m_moveUp;
    QAction* m_moveDown;
    QAction* m_moveLeft;
    QAction* m_moveRight;
};

} // namespace tesserin
