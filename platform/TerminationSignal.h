#pragma once

// Makes SIGTERM quit the application's event loop instead of killing the process, so that a
// session logout or a supervisor's stop runs the normal shutdown. The signal only writes to a
// pipe; the event loop reads it and calls QCoreApplication::quit(). Call once, after the
// application object exists. False when the handler cannot be installed (or the platform has no
// such signal); the process then keeps the default behaviour.
bool quitOnTerminationSignal();
