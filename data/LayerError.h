#pragma once
// The database layer's failure report: its three-line message, shown through core/Dialogs, and the
// guard that turns an error inside a layer function into that message and a failure result.
#include "core/AppErrors.h"

#include <QString>
#include <exception>

namespace ADOHelper {

// Shows the layer's three-line error message.
void ShowLayerError(const QString& functionName, const QString& className, const QString& message);

// Runs a body that may throw; shows the layer's message naming the function and returns the fallback.
template <class F, class R> R Guarded(const QString& functionName, R fallback, F&& body) {
    try {
        return body();
    } catch (const EAppError& e) {
        ShowLayerError(functionName, e.className(), e.message());
    } catch (const std::exception& e) {
        ShowLayerError(functionName, QStringLiteral("Exception"), QString::fromLocal8Bit(e.what()));
    }
    return fallback;
}

} // namespace ADOHelper
