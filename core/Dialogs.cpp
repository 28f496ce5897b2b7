/*
 * Routes the free functions below to whichever Handler sits in one process-wide slot, which starts
 * out holding the Qt implementation. Message boxes go through show(), which moves the call to the
 * application object's thread and adapts line breaks for real boxes. The typed question, the file
 * pickers and ExecDialog reach the handler directly, on the caller's own thread.
 * LoadQtTranslations is independent of the handler and keeps its own state.
 */
#include "core/Dialogs.h"

#include "core/Logging.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QTranslator>
#include <memory>

namespace Dialogs {
namespace {

// Null when no window of the program is active; the dialog then opens without a parent.
QWidget* activeParent() {
    return QApplication::activeWindow();
}

// Message texts use "\r" as the line break; Qt's labels want "\n".
QString displayText(const QString& text) {
    QString shown = text;
    // The pair goes first: "a\r\nb" becomes one break, while replacing the lone "\r" first would
    // turn it into two.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

class RealDialogs : public Handler {
public:
    // The two question kinds return inside the switch; the others share the OK box below and give
    // true however it is closed. Escape on a question counts as No, so it gives false.
    bool message(MessageKind kind, const QString& title, const QString& text) override {
        QMessageBox box(activeParent());
        box.setWindowTitle(title);
        box.setText(text);
        switch (kind) {
        case MessageKind::Confirm:
        case MessageKind::ConfirmDanger:
            box.setIcon(QMessageBox::Question);
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(kind == MessageKind::ConfirmDanger ? QMessageBox::No : QMessageBox::Yes);
            return box.exec() == QMessageBox::Yes;
        case MessageKind::Error:
            box.setIcon(QMessageBox::Critical);
            break;
        case MessageKind::Plain:
            box.setIcon(QMessageBox::NoIcon);
            break;
        default:
            box.setIcon(QMessageBox::Information);
        }
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return true;
    }
    QString openFileName(const QString& caption, const QString& dir, const QString& filter) override {
        return QFileDialog::getOpenFileName(activeParent(), caption, dir, filter);
    }
    QString saveFileName(const QString& caption, const QString& proposed, const QString& filter) override {
        return QFileDialog::getSaveFileName(activeParent(), caption, proposed, filter);
    }
    QString existingDirectory(const QString& caption, const QString& dir) override {
        return QFileDialog::getExistingDirectory(activeParent(), caption, dir);
    }
    QString typedAnswer(const QString& title, const QString& text) override {
        bool accepted = false;
        // This text does not come through show(), so its line breaks are converted here.
        const QString typed = QInputDialog::getText(activeParent(), title, displayText(text),
                                                    QLineEdit::Normal, QString(), &accepted);
        return accepted ? typed : QString();
    }
    int execDialog(QDialog& dialog) override { return dialog.exec(); }
};

// Built on first use, so it does not depend on the initialisation order of other statics. The slot
// is never null, because SetHandler puts real dialogs in place of a null handler.
std::unique_ptr<Handler>& handlerSlot() {
    static std::unique_ptr<Handler> handler = std::make_unique<RealDialogs>();
    return handler;
}

bool show(MessageKind kind, const QString& title, const QString& text) {
    // Work running off the window thread (a backup, a restore) may still hit a message deep down; the
    // box is shown by the window thread, and the work waits for the answer.
    // Without an application object (a command-line tool) there is no window thread to hand it to.
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        bool answer = false;
        // The lambda enters show() again on the application's thread, where the test above fails
        // and the handler runs. Capturing by reference holds because this thread blocks until the
        // lambda has returned. That thread must be processing events, or the wait does not end.
        QMetaObject::invokeMethod(
            app, [&] { answer = show(kind, title, text); }, Qt::BlockingQueuedConnection);
        return answer;
    }
    // The script sees the text as the program wrote it; a real box shows it with Qt's line breaks.
    Handler& handler = CurrentHandler();
    const bool real = dynamic_cast<RealDialogs*>(&handler) != nullptr;
    return handler.message(kind, title, real ? displayText(text) : text);
}

} // namespace

QString ProgramTitle() {
    return QStringLiteral("澜汀收据");
}

void SetHandler(std::unique_ptr<Handler> handler) {
    // The assignment destroys the previous handler, so a reference taken earlier from
    // CurrentHandler() must not be used afterwards.
    handlerSlot() = handler ? std::move(handler) : std::make_unique<RealDialogs>();
}

Handler& CurrentHandler() {
    return *handlerSlot();
}

void ShowDoneMsg(const QString& text) {
    show(MessageKind::Done, QStringLiteral("完成"), text);
}
void ShowTipMsg(const QString& text) {
    show(MessageKind::Tip, QStringLiteral("提示"), text);
}
bool ShowConfirmMsg(const QString& text) {
    return show(MessageKind::Confirm, QStringLiteral("确认"), text);
}
bool ShowDangerConfirmMsg(const QString& text) {
    return show(MessageKind::ConfirmDanger, QStringLiteral("确认"), text);
}
// Not handed over to the application's thread as the message functions are: with the real dialogs,
// call this, the pickers and ExecDialog on that thread.
QString AskTypedConfirmation(const QString& text) {
    return CurrentHandler().typedAnswer(QStringLiteral("确认"), text);
}
void ShowPlainMsg(const QString& text) {
    show(MessageKind::Plain, ProgramTitle(), text);
}
void ShowErrorMsg(const QString& text) {
    // Logged before the box opens, so the entry does not wait for the user to close it.
    qCWarning(lcErrors).noquote() << text;
    show(MessageKind::Error, ProgramTitle(), text);
}

QString GetOpenFileName(const QString& caption, const QString& dir, const QString& filter) {
    return CurrentHandler().openFileName(caption, dir, filter);
}
QString GetSaveFileName(const QString& caption, const QString& proposed, const QString& filter) {
    return CurrentHandler().saveFileName(caption, proposed, filter);
}
QString GetExistingDirectory(const QString& caption, const QString& dir) {
    return CurrentHandler().existingDirectory(caption, dir);
}
bool LoadQtTranslations(const QLocale& locale) {
    static QPointer<QTranslator> loaded; // owned by the application object
    // The old translator goes before anything else is decided, so a switch to English or a failed
    // load leaves Qt's built-in texts, not the previous language. The QPointer clears itself if
    // the application object has already deleted its child.
    if (loaded) {
        QCoreApplication::removeTranslator(loaded);
        delete loaded;
    }
    if (locale.language() == QLocale::English)
        return true; // Qt's own texts are English; its English file is empty and does not load
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator.get()))
        return false;
    // Until here the unique_ptr deletes the translator on any failure; from here the application
    // object owns it.
    translator->setParent(QCoreApplication::instance());
    loaded = translator.release();
    return true;
}

int ExecDialog(QDialog& dialog) {
    return CurrentHandler().execDialog(dialog);
}

} // namespace Dialogs
