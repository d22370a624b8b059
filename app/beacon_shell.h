#pragma once
// What the controller needs of the program around it: texts and message
// boxes, the cursor, and where its two notifications go. The window shell
// (pages/window_shell.h) fills it in; a program without windows may install
// none, or its own.
#include "sites/user_messages.h"

class kvIBeaconShell : public kvIUserMessages {
public:
    // Shows cursor and returns the one shown before.
    virtual HCURSOR SetCursor(HCURSOR cursor) = 0;
    // The current site, or the receiver's state, changed. Called from the
    // user-interface thread and from the status thread.
    virtual void SiteChanged() = 0;
    virtual void StatusChanged() = 0;
    // The receiver's port was closed because its device went away. Called
    // from the reader thread. A shell without a port button need only redraw
    // the status.
    virtual void PortClosed() { StatusChanged(); }
    // A report went into the history while the History page is shown.
    // Called from the status thread.
    virtual void HistoryChanged() {}
    // Makes the controller's page objects, at Initialize. FALSE, none left,
    // when they cannot all be made.
    virtual BOOL CreatePages() = 0;
};
