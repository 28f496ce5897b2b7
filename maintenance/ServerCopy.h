#pragma once
// The main menu's "复制数据到服务器": an administrator moves this desk's embedded database onto the
// PostgreSQL server that Config.ini selects, with a progress dialog while the rows go over and the
// server's row counts reported at the end.
class QWidget;

namespace ServerCopy {

// Checks the rights and the settings, asks once, copies on a worker thread while the progress dialog
// shows, and reports the outcome; the embedded file is only read.
void CopyToServerCommand(QWidget* parent);

} // namespace ServerCopy
