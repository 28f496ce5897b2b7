// The database layer's three-line error message.
#include "data/LayerError.h"

#include "core/Dialogs.h"
#include "core/Logging.h"

namespace ADOHelper {

// Writes the log entry before the message box call, so the failure is recorded whatever happens to
// the window. Lone carriage returns separate the three lines.
void ShowLayerError(const QString& functionName, const QString& className, const QString& message) {
    qCWarning(lcData).noquote() << functionName << className << message;
    Dialogs::ShowPlainMsg(QStringLiteral("函数名：") + functionName + QStringLiteral("\r异常类名：") +
                          className + QStringLiteral("\r") + QStringLiteral("异常信息：") + message);
}

} // namespace ADOHelper
