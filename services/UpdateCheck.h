#pragma once

class QWidget;
struct KSVUpdateReport;

// Asks the maker's update service for a newer version. Its report is shown, once it arrives, in a
// message box over parent (or, when that is null, over the active window; with neither, or once
// parent is gone, the report is only logged). The box shows nothing but what the service
// reported, as plain text, and offers its download address, an https address only, to be opened
// on the user's click; nothing is run or opened by the check itself.
void requestUpdateCheck(QWidget* parent);

// Shows one report over parent (see above); the box deletes itself when closed. Returns the box,
// or null when there is no parent to show it over.
QWidget* showUpdateReport(QWidget* parent, const KSVUpdateReport& report);
