#pragma once
// The program's log for support: warnings and errors go through these categories to standard error,
// which the journal collects where the program runs under systemd. Nothing is written into the
// program folder.
#include <QLoggingCategory>

// The database layer's failures (the same words its message shows).
Q_DECLARE_LOGGING_CATEGORY(lcData)
// Backups and restores, their results and reasons.
Q_DECLARE_LOGGING_CATEGORY(lcBackup)
// Whatever reached the general error display.
Q_DECLARE_LOGGING_CATEGORY(lcErrors)
