/*
 * Keeps six navigation actions. Each is created with a main key and its keypad variant as
 * defaults, which are then replaced by the list the "shortcuts" store holds under the action's
 * object name. As a table model, it keeps a pending list per action in m_shortcuts: setData edits
 * it, revert reloads it from the actions, and reset loads the defaults. Only submit applies the
 * pending lists to the actions and writes every action to the store.
 */
#include "reader/core/ShortcutHandler.h"

#include "reader/core/SettingsStores.h"

#include <QAction>
#include <QCoreApplication>
#include <QSettings>

namespace tesserin {

namespace {

ShortcutHandler* s_instance = nullptr;

// Qt turns text it cannot parse ("garbage", "Ctrl+Foo", "Ctrl+") into a sequence of
// Qt::Key_unknown rather than an empty one.
bool isValid(const QKeySequence& keySequence)
{
    if (keySequence.isEmpty()) {
        return false;
    }
    // One unknown key spoils the whole sequence: "Ctrl+Foo" yields Key_unknown, so it is dropped.
    for (int i = 0; i < keySequence.count(); ++i) {
        if (keySequence[i].key() == Qt::Key_unknown) {
            return false;
        }
    }
    return true;
}

} // namespace

ShortcutHandler* ShortcutHandler::instance()
{
    if (!s_instance) {
        // The application object owns the handler and its actions and deletes them at exit; the
        // destructor then clears the pointer.
        s_instance = new ShortcutHandler(QCoreApplication::instance());
    }
    return s_instance;
}

ShortcutHandler::ShortcutHandler(QObject* parent)
    : QAbstractTableModel(parent), m_settings(SettingsStores::open(SettingsStores::Shortcuts, this))
{
    // Keypad keys arrive with Qt::KeypadModifier set, so each action's second default catches the
    // keypad variant. The order of creation is the model's row order.
    m_skipBackward = createAction(tr("Skip backward"), QStringLiteral("skipBackward"), Qt::Key_PageUp,
                                  Qt::KeypadModifier | Qt::Key_PageUp);
    m_skipForward = createAction(tr("Skip forward"), QStringLiteral("skipForward"), Qt::Key_PageDown,
                                 Qt::KeypadModifier | Qt::Key_PageDown);
    m_moveUp =
        createAction(tr("Move up"), QStringLiteral("moveUp"), Qt::Key_Up, Qt::KeypadModifier | Qt::Key_Up);
    m_moveDown = createAction(tr("Move down"), QStringLiteral("moveDown"), Qt::Key_Down,
                              Qt::KeypadModifier | Qt::Key_Down);
    m_moveLeft = createAction(tr("Move left"), QStringLiteral("moveLeft"), Qt::Key_Left,
                              Qt::KeypadModifier | Qt::Key_Left);
    m_moveRight = createAction(tr("Move right"), QStringLiteral("moveRight"), Qt::Key_Right,
                               Qt::KeypadModifier | Qt::Key_Right);
}

ShortcutHandler::~ShortcutHandler()
{
    if (s_instance == this) {
        s_instance = nullptr;
    }
}

QAction* ShortcutHandler::createAction(const QString& text, const QString& objectName,
                                       const QKeySequence& key, const QKeySequence& keypadKey)
{
    auto* action = new QAction(text, this);
    action->setObjectName(objectName);
    // The defaults must be set before registering, because registerAction reads them back from the
    // action as its defaults.
    action->setShortcuts({key, keypadKey});
    registerAction(action);
    return action;
}

void ShortcutHandler::registerAction(QAction* action)
{
    const QList<QKeySequence> defaults = action->shortcuts();
    // A missing key falls back to the defaults' text. A stored list whose entries all fail to
    // parse leaves the action with no sequence.
    const QStringList stored =
        m_settings->value(action->objectName(), toStringList(defaults, QKeySequence::PortableText))
            .toStringList();
    const QList<QKeySequence> current = toShortcuts(stored);
    action->setShortcuts(current);

    m_actions.append(action);
    m_shortcuts.insert(action, current);
    m_defaultShortcuts.insert(action, defaults);
}

bool ShortcutHandler::matchesSkipBackward(const QKeySequence& keySequence) const
{
    return matches(keySequence, m_skipBackward->shortcuts());
}

bool ShortcutHandler::matchesSkipForward(const QKeySequence& keySequence) const
{
    return matches(keySequence, m_skipForward->shortcuts());
}

bool ShortcutHandler::matchesMoveUp(const QKeySequence& keySequence) const
{
    return matches(keySequence, m_moveUp->shortcuts());
}

bool ShortcutHandler::matchesMoveDown(const QKeySequence& keySequence) const
{
    return matches(keySequence, m_moveDown->shortcuts());
}

bool ShortcutHandler::matchesMoveLeft(const QKeySequence& keySequence) const
{
    return matches(keySequence, m_moveLeft->shortcuts());
}

bool ShortcutHandler::matchesMoveRight(const QKeySequence& keySequence) const
{
    return matches(keySequence, m_moveRight->shortcuts());
}

bool ShortcutHandler::matches(const QKeySequence& keySequence, const QList<QKeySequence>& shortcuts)
{
    for (const QKeySequence& shortcut : shortcuts) {
        // Only an exact match counts, so the first chord of a two-chord sequence does not. An
        // action with no sequences matches nothing.
        if (keySequence.matches(shortcut) == QKeySequence::ExactMatch) {
            return true;
        }
    }
    return false;
}

QList<QKeySequence> ShortcutHandler::toShortcuts(const QStringList& stringList)
{
    QList<QKeySequence> shortcuts;
    for (const QString& string : stringList) {
        const QKeySequence shortcut(string.trimmed(), QKeySequence::NativeText);
        if (isValid(shortcut)) {
            shortcuts.append(shortcut);
        }
    }
    return shortcuts;
}

QStringList ShortcutHandler::toStringList(const QList<QKeySequence>& shortcuts,
                                          QKeySequence::SequenceFormat format)
{
    QStringList stringList;
    for (const QKeySequence& shortcut : shortcuts) {
        stringList.append(shortcut.toString(format));
    }
    return stringList;
}

int ShortcutHandler::rowCount(const QModelIndex& /*parent*/) const
{
    return int(m_actions.size());
}

int ShortcutHandler::columnCount(const QModelIndex& /*parent*/) const
{
    return 2;
}

QVariant ShortcutHandler::data(const QModelIndex& index, int role) const
{
    if ((role != Qt::DisplayRole && role != Qt::EditRole) || index.row() < 0 ||
        index.row() >= m_actions.size()) {
        return QVariant();
    }
    QAction* action = m_actions.at(index.row());
    switch (index.column()) {
    case 0:
        return action->text().remove(QLatin1Char('&'));
    case 1:
        // The ';' separator is the one setData splits on, so the shown text can be edited and
        // stored back as it is.
        return toStringList(m_shortcuts.value(action), QKeySequence::NativeText).join(QLatin1Char(';'));
    default:
        return QVariant();
    }
}

Qt::ItemFlags ShortcutHandler::flags(const QModelIndex& index) const
{
    switch (index.column()) {
    case 0:
        return Qt::ItemIsEnabled;
    case 1:
        return Qt::ItemIsEnabled | Qt::ItemIsEditable;
    default:
        return Qt::NoItemFlags;
    }
}

QVariant ShortcutHandler::headerData(int section, Qt::Orientation /*orientation*/, int role) const
{
    if (role != Qt::DisplayRole) {
        return QVariant();
    }
    switch (section) {
    case 0:
        return tr("Action");
    case 1:
        return tr("Key sequence");
    default:
        return QVariant();
    }
}

bool ShortcutHandler::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || index.column() != 1 || index.row() < 0 || index.row() >= m_actions.size()) {
        return false;
    }
    const QString text = value.toString();
    // Empty parts are skipped, so "Ctrl+A;;B" gives two sequences. Invalid parts are dropped
    // quietly: "Ctrl+A;Foo" is accepted as Ctrl+A, while ";" or "Foo" alone is refused.
    const QList<QKeySequence> shortcuts = toShortcuts(text.split(QLatin1Char(';'), Qt::SkipEmptyParts));
    // An empty text clears the action's sequences; text that parses to nothing is refused.
    if (shortcuts.isEmpty() && !text.isEmpty()) {
        return false;
    }
    // The action keeps its sequences until submit.
    m_shortcuts.insert(m_actions.at(index.row()), shortcuts);
    Q_EMIT dataChanged(index, index);
    return true;
}

bool ShortcutHandler::submit()
{
    for (auto it = m_shortcuts.cbegin(); it != m_shortcuts.cend(); ++it) {
        // This applies the pending lists first, then writes what the actions hold, so the store
        // matches the actions.
        it.key()->setShortcuts(it.value());
    }
    for (QAction* action : std::as_const(m_actions)) {
        m_settings->setValue(action->objectName(),
                             toStringList(action->shortcuts(), QKeySequence::PortableText));
    }
    return true;
}

void ShortcutHandler::revert()
{
    for (QAction* action : std::as_const(m_actions)) {
        m_shortcuts.insert(action, action->shortcuts());
    }
}

void ShortcutHandler::reset()
{
    for (QAction* action : std::as_const(m_actions)) {
        // The defaults reach the actions and the store only at the next submit.
        m_shortcuts.insert(action, m_defaultShortcuts.value(action));
    }
    // This covers column 1 of rows 0 to 5, one row per action the constructor creates.
    Q_EMIT dataChanged(index(0, 1), index(int(m_actions.size()) - 1, 1));
}

} // namespace tesserin
