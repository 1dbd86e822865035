#pragma once

// Asks the maker's update service for a newer version. Reports nothing itself: what the check
// finds is shown by the service. GUI thread.
void requestUpdateCheck();
