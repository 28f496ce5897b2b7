#pragma once
// Every message box, file picker and modal window of the program goes through one replaceable
// handler: the program shows real dialogs, tests install a script that answers and records.
#include <QString>
#include <QStringList>
#include <memory>

class QLocale;

class QDialog;
class QWidget;

namespace Dialogs {

// The program's title, used for plain message boxes and error displays.
QString ProgramTitle();

// ConfirmDanger is a question whose Yes destroys data: No is its default button, so Enter keeps the data.
// TypedConfirm is asked by AskTypedConfirmation: a question answered by typing, never by one key.
enum class MessageKind { Done, Tip, Confirm, ConfirmDanger, Plain, Error, TypedConfirm };

class Handler {
public:
    virtual ~Handler() = default;
    // Returns true for Yes/OK.
    virtual bool message(MessageKind kind, const QString& title, const QString& text) = 0;
    // Empty text: cancelled.
    virtual QString openFileName(const QString& caption, const QString& dir, const QString& filter) = 0;
    virtual QString saveFileName(const QString& caption, const QString& proposed, const QString& filter) = 0;
    virtual QString existingDirectory(const QString& caption, const QString& dir) = 0;
    // A question with a line to type the answer into; a null string when cancelled.
    virtual QString typedAnswer(const QString& title, const QString& text) = 0;
    // Runs a modal window (report preview, designer …) and returns its result code.
    virtual int execDialog(QDialog& dialog) = 0;
};

// Installs a handler (tests); nullptr restores the real dialogs.
void SetHandler(std::unique_ptr<Handler> handler);
Handler& CurrentHandler();

// title "完成", information icon, OK
void ShowDoneMsg(const QString& text);
// title "提示", information icon, OK
void ShowTipMsg(const QString& text);
// title "确认", question icon, Yes and No; true for Yes
bool ShowConfirmMsg(const QString& text);
// as ShowConfirmMsg, for a Yes that destroys data: No is the default button
bool ShowDangerConfirmMsg(const QString& text);
// title "确认", the question and a line to type into, OK and Cancel; what was typed, a null string when
// cancelled. For deleting so much that a slip of Enter must not do it.
QString AskTypedConfirmation(const QString& text);
// the program's title, OK
void ShowPlainMsg(const QString& text);
// the general error display for errors a handler did not catch itself
void ShowErrorMsg(const QString& text);

// Loads Qt's own texts in the language of `locale` (replacing those loaded before), so that message
// boxes and file dialogs show 确定, 是, 否 and 取消 in Chinese. False when the translation files are not
// installed; Qt's built-in English texts stay then (as they do for English).
bool LoadQtTranslations(const QLocale& locale);

QString GetOpenFileName(const QString& caption, const QString& dir = {}, const QString& filter = {});
QString GetSaveFileName(const QString& caption, const QString& proposed = {}, const QString& filter = {});
QString GetExistingDirectory(const QString& caption, const QString& dir = {});
int ExecDialog(QDialog& dialog);

} // namespace Dialogs
