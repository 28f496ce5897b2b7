#pragma once
// Every window of the program in one list: the program creates its secondary windows from here in
// start-up order, and the language-file tool and its test walk the same list, so a new window is
// translated and checked as soon as it joins.
#include "shell/TfrmMain.h"

#include <QList>

// Creates each secondary window once, owned by the main window, in the order of the start-up.
SecondaryWindows CreateSecondaryWindows(TfrmMain& mainWindow);

// The windows a clerk sees: the main window with its secondary windows. The login window is
// created and shown before the others, so callers add it themselves.
QList<QWidget*> AllWindows(TfrmMain& mainWindow);
