#pragma once

#include <QFrame>
#include <QPixmap>
#include <QString>

#include <functional>

// One module's card on the launcher's home page: its icon, name, description and an optional
// badge, painted by the card itself. A left click released over the card calls its click
// handler; the card takes no keyboard focus. GUI thread only.
class HomeModuleCard : public QFrame
{
public:
    HomeModuleCard(const QString& id, const QString& name, const QString& description, const QString& badge,
                   QWidget* parent);

    void setClickHandler(std::function<void()> handler);
    // Repaints only when the text changes; an empty text shows no badge.
    void setBadge(const QString& text);

    QString moduleId() const { return id; }
    QString badgeText() const { return badge; }
    bool hasIcon() const { return !icon.isNull(); }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString id;
    QString name;
    QString description;
    QPixmap icon;
    QString badge;
    bool hovered = false;
    std::function<void()> clickHandler;
};
