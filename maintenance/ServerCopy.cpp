/*
 * Copies the desk's database to the server without freezing the window. The calling thread checks,
 * asks, gathers the inputs and then waits in a local event loop while a worker does the copy. The
 * worker posts progress to the dialog and at last a quit to the loop; the outcome is read only
 * after the join.
 */
#include "maintenance/ServerCopy.h"

#include "app/GlobalHelper.h"
#include "core/Dialogs.h"
#include "data/ADOHelper.h"
#include "data/AppPaths.h"
#include "data/AuditTrail.h"
#include "data/ServerMigration.h"
#include "data/Settings.h"

#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <thread>

namespace ServerCopy {

void CopyToServerCommand(QWidget* parent) {
    if (!GlobalHelper::IsAdministrator()) {
        Dialogs::ShowTipMsg(QStringLiteral("只有管理员可以把数据复制到服务器。"));
        return;
    }
    if (!ADOHelper::UsesServer()) {
        Dialogs::ShowTipMsg(QStringLiteral("请先在配置文件的 [Main] 中设置 DatabaseEngine=PostgreSQL，并在 "
                                           "[postgresql] 中填写服务器的连接信息。"));
        return;
    }
    if (!Dialogs::ShowConfirmMsg(QStringLiteral("把本机数据库中的全部数据复制到服务器上的空数据库吗？\r"
                                                "本机数据库文件保持不变。")))
        return;

    // The copy runs on a thread of its own, so the dialog is painted without events being processed
    // inside the loop that writes the rows; the dialog takes every input until the copy is over.
    QProgressDialog progress(QStringLiteral("正在复制数据到服务器……"), QString(), 0, 1, parent);
    progress.setObjectName(QStringLiteral("dlgCopyToServer"));
    progress.setWindowTitle(Dialogs::ProgramTitle());
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    progress.setCancelButton(nullptr);
    progress.show();

    QEventLoop loop;
    ServerMigration::CopyResult result;
    // The worker takes these by reference, so they are complete before it starts and must live
    // until it is joined.
    const QString file = AppPaths::DatabaseFile();
    const QString server = ADOHelper::GetConnString(ADOHelper::kPostgreSql);
    const QString runningNumber = Settings::Read(Settings::ReceiptNOBeginNum);
    const QString auditRow = AuditTrail::InsertStatement(
        {QString(), GlobalHelper::CurrentUserName, AuditTrail::kCopyToServer, file, QString(), QString()});
    QPointer<QProgressDialog> shown(&progress);
    std::thread worker([&] {
        result = ServerMigration::CopyEmbeddedToServer(
            file, server, runningNumber,
            [&](int done, int total) {
                // Called on the worker, while widgets may be touched only on the GUI thread, hence
                // the queued call.
                QMetaObject::invokeMethod(
                    &progress,
                    [shown, done, total] {
                        if (shown) {
                            // The range starts as 0 to 1, so the real total must be set before a
                            // value such as 5 fits.
                            shown->setMaximum(total);
                            shown->setValue(done);
                        }
                    },
                    Qt::QueuedConnection);
            },
            auditRow);
        // Posted rather than called: if the copy ends before loop.exec() starts, the quit waits in
        // the queue, where a direct call would be lost.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    progress.close();
    if (result.copied)
        Dialogs::ShowDoneMsg(result.message);
    else
        Dialogs::ShowErrorMsg(result.message);
}

} // namespace ServerCopy
