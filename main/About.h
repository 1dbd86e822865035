#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class About;
}

// The product's name, version and copyright line, and a button to its web page in the current
// language. Deletes itself when closed.
class About : public QDialog
{
    Q_OBJECT

public:
    explicit About(QWidget* parent);
    ~About() override;

private:
    void onMoreInfoClicked();

    std::unique_ptr<Ui::About> ui;
};

// Runs a new About dialog modally over parent, or over the active window when parent is null.
void showAboutDialog(QWidget* parent = nullptr);
