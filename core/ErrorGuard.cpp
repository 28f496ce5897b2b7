/*
 * Shows the exception being handled as one error message, picked by its type.
 */
#include "core/ErrorGuard.h"

#include "core/AppErrors.h"
#include "core/Dialogs.h"

#include <exception>

namespace ErrorGuard {

void ShowException() {
    try {
        // With no exception being handled, this calls std::terminate.
        throw;
    } catch (const EAppError& e) {
        // Caught before std::exception, whose branch would read this UTF-8 what() as local 8-bit.
        Dialogs::ShowErrorMsg(e.message());
    } catch (const std::bad_alloc&) {
        Dialogs::ShowErrorMsg(QStringLiteral("内存不足。"));
    } catch (const std::exception& e) {
        Dialogs::ShowErrorMsg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        Dialogs::ShowErrorMsg(QStringLiteral("未知错误。"));
    }
}

} // namespace ErrorGuard
