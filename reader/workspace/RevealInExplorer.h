#pragma once

class QString;

// Shows an existing file selected in the desktop's file manager; a missing file does nothing.
void revealInExplorer(const QString& filePath);
