#include "app/ApplyLanguage.h"

#include "data/IniFile.h"
#include "data/LanguageHelper.h"
#include "widgets/StringGrid.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>
#include <exception>

namespace {

// Puts the visitor's answer back; an empty text is never looked up.
template <typename Get, typename Set> void visitText(const TextVisitor& visitor, Get get, Set set) {
    const QString text = get();
    if (!text.isEmpty())
        set(visitor(text));
}

bool belongsToMenu(const QAction* action) {
    for (const QObject* owner : action->associatedObjects())
        if (qobject_cast<const QMenu*>(owner) || qobject_cast<const QMenuBar*>(owner))
            return true;
    return false;
}

// Widgets whose insides are not the window's own texts (pop-up calendars, drop-down lists, the
// cells of a grid below its header) are not entered.
bool isClosedWidget(const QWidget* widget) {
    return qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QCalendarWidget*>(widget) || qobject_cast<const QAbstractItemView*>(widget) ||
           qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QTabBar*>(widget) ||
           qobject_cast<const StringGrid*>(widget) || qobject_cast<const QMenu*>(widget);
}

void visitGridHeader(StringGrid* grid, const TextVisitor& visitor) {
    for (int col = 0; col < grid->ColCount(); ++col)
        visitText(
            visitor, [&] { return grid->Cells(col, 0); },
            [&](const QString& t) { grid->setCells(col, 0, t); });
}

// A text of several lines cannot be a key of a language file; one marked "translateLines" is looked up
// line by line, each line keeping the blanks it is indented by.
QString visitLines(const TextVisitor& visitor, const QString& text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        const QString key = line.trimmed();
        if (!key.isEmpty())
            line = line.left(line.indexOf(key.front())) + visitor(key);
    }
    return lines.join(QLatin1Char('\n'));
}

void visitOwnTexts(QWidget* widget, const TextVisitor& visitor) {
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (label->property("translateLines").toBool())
            label->setText(visitLines(visitor, label->text()));
        else if (!label->property("plainText").toBool())
            visitText(
                visitor, [&] { return label->text(); }, [&](const QString& t) { label->setText(t); });
    } else if (auto* box = qobject_cast<QComboBox*>(widget)) {
        // Only a list of fixed choices picked by position; other lists hold data.
        if (box->property("translateItems").toBool())
            for (int i = 0; i < box->count(); ++i)
                visitText(
                    visitor, [&] { return box->itemText(i); },
                    [&](const QString& t) { box->setItemText(i, t); });
    } else if (qobject_cast<QPushButton*>(widget) || qobject_cast<QToolButton*>(widget)) {
        auto* button = static_cast<QAbstractButton*>(widget);
        visitText(
            visitor, [&] { return button->text(); }, [&](const QString& t) { button->setText(t); });
        visitText(
            visitor, [&] { return button->toolTip(); }, [&](const QString& t) { button->setToolTip(t); });
    } else if (qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget)) {
        auto* box = static_cast<QAbstractButton*>(widget);
        visitText(
            visitor, [&] { return box->text(); }, [&](const QString& t) { box->setText(t); });
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        visitText(
            visitor, [&] { return group->title(); }, [&](const QString& t) { group->setTitle(t); });
    } else if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
        for (int i = 0; i < tabs->count(); ++i)
            visitText(
                visitor, [&] { return tabs->tabText(i); }, [&](const QString& t) { tabs->setTabText(i, t); });
    } else if (auto* grid = qobject_cast<StringGrid*>(widget)) {
        visitGridHeader(grid, visitor);
    }
}

void visitTree(QObject* object, const TextVisitor& visitor) {
    for (QObject* child : object->children()) {
        if (auto* action = qobject_cast<QAction*>(child)) {
            if (belongsToMenu(action) && !action->isSeparator() && !action->property("plainText").toBool())
                visitText(
                    visitor, [&] { return action->text(); }, [&](const QString& t) { action->setText(t); });
            continue;
        }
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget)
            continue;
        visitOwnTexts(widget, visitor);
        // Menus hold their items as children: enter them for the actions only.
        if (auto* menu = qobject_cast<QMenu*>(widget))
            visitTree(menu, visitor);
        else if (!isClosedWidget(widget) && !widget->isWindow())
            visitTree(widget, visitor);
    }
}

// A designed minimum width fits the built-in caption; a longer translation (or a clerk's own text)
// would be cut by it when the window is at its smallest.
void widenToCaptions(QWidget* window) {
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (!qobject_cast<QAbstractButton*>(control) && !qobject_cast<QLabel*>(control))
            continue;
        const int needed = control->minimumSizeHint().width();
        if (control->minimumWidth() > 0 && control->minimumWidth() < needed)
            control->setMinimumWidth(needed);
    }
}

} // namespace

void VisitWindowTexts(QWidget* window, const TextVisitor& visitor) {
    visitText(
        visitor, [&] { return window->windowTitle(); }, [&](const QString& t) { window->setWindowTitle(t); });
    visitTree(window, visitor);
}

namespace {

// The current language file; false when there is none (or it cannot be read): no text is replaced.
bool loadCurrentLanguage(IniFile& file) {
    try {
        return file.load() == IniFile::LoadStatus::Loaded;
    } catch (const std::exception&) {
        return false;
    }
}

QString lookUp(const IniFile& file, const QString& text) {
    // Blanks around the result go; an empty or blank translation keeps the built-in text.
    const QString replaced = file.readString(LanguageHelper::kTranslationsSection, text, text).trimmed();
    return replaced.isEmpty() ? text : replaced;
}

} // namespace

void ApplyLanguage(QWidget* window) {
    if (!window)
        return;
    IniFile file(LanguageHelper::CurrentLanguageFile());
    if (!loadCurrentLanguage(file))
        return;
    VisitWindowTexts(window, [&](const QString& text) { return lookUp(file, text); });
    widenToCaptions(window);
}

QString LanguageText(const QString& text) {
    IniFile file(LanguageHelper::CurrentLanguageFile());
    return loadCurrentLanguage(file) ? lookUp(file, text) : text;
}
