#pragma once

// Makes "Segoe UI" at 12 pixels the font of every widget class, dialogs and message boxes
// included. Call after the application object exists and before any widget is created.
void applyApplicationFont();
