#include "core/Logging.h"

// Information and above: a result worth a line in the journal, without the chatter of debug output.
Q_LOGGING_CATEGORY(lcData, "lanting.data", QtInfoMsg)
Q_LOGGING_CATEGORY(lcBackup, "lanting.backup", QtInfoMsg)
Q_LOGGING_CATEGORY(lcErrors, "lanting.errors", QtInfoMsg)
