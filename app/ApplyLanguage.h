#pragma once
// Replaces the fixed texts of a window by those of the current language file, once, when the
// window is created (after it has set texts of its own such as grid headers). Only these kinds of
// text are replaced: the window's caption, menu items, labels, push buttons with their tool tips,
// check boxes, radio buttons, tool buttons, grid header rows, tab captions and group box titles, the
// lines of a label marked "translateLines" and the items of a drop-down marked "translateItems". Edit
// boxes, other drop-downs, memos, date boxes, and labels or menu items marked as plain (the property
// "plainText": status lines whose text is set while the program runs, the language names) are left alone. A
// button or label whose designed minimum width would cut its new caption is widened to it.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// Called with each translatable text of a window; returns the text to put in its place.
using TextVisitor = std::function<QString(const QString&)>;

// Visits every translatable text of the window in the order its children were created and puts
// back what the visitor returns. Used by ApplyLanguage and by the tool that writes the shipped
// language files from the texts the windows really have.
void VisitWindowTexts(QWidget* window, const TextVisitor& visitor);

void ApplyLanguage(QWidget* window);

// Texts the program puts together while it runs, with %1, %2 for what it fills in: each is looked up
// in the current language file like a window text, and the language files list them all.
namespace RunTimeTexts {
inline const QString kCurrentUser = QStringLiteral("当前用户：%1 [ %2 ]");
inline const QString kHistoryTitle = QStringLiteral("【收据记录：%1】");
// The hint in the history's search box.
inline const QString kHistorySearchHint = QStringLiteral("查找：编号、房号、姓名、电话后4位、证件号后6位");
// The login window's drawn button captions and its password box's hint.
inline const QString kLogin = QStringLiteral("登录");
inline const QString kClose = QStringLiteral("关闭");
inline const QString kPasswordHint = QStringLiteral("初始密码为空");
inline const QStringList kAll{kCurrentUser, kHistoryTitle, kLogin, kClose, kPasswordHint, kHistorySearchHint};
} // namespace RunTimeTexts

// One text in the current language; the text itself when the file lacks it (or there is no file).
QString LanguageText(const QString& text);
