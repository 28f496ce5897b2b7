#pragma once
// The real main window in a temporary program folder, with its receipt controls found by name and the
// clerk's typing, picking and clicking done through real input events where the window reacts to them.
#include "app/GlobalHelper.h"
#include "data/Settings.h"
#include "receipts/ReceiptNumbering.h"
#include "receipts/ReceiptPanel.h"
#include "receipts/RoomLookup.h"
#include "shell/TfrmMain.h"
#include "tests/support/DialogScript.h"
#include "tests/support/TestFixture.h"
#include "widgets/StringGrid.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;

struct ReceiptWindowKit {
    std::unique_ptr<TestFixture> fixture;
    DialogScript* script = nullptr;
    std::unique_ptr<TfrmMain> window;

    // A fresh program folder; the user logs in with the given power. Nothing is shown yet.
    void begin(const QString& power = GlobalHelper::kPowerAdministrator) {
        fixture = std::make_unique<TestFixture>();
        script = &DialogScript::Install();
        GlobalHelper::CurrentUserName = u"clerk"_s;
        GlobalHelper::CurrentRealName = u"王小二"_s;
        GlobalHelper::CurrentPower = power;
        // A fixed numbering without the date part keeps the expected numbers readable.
        setNumbering(u""_s, u"0"_s, u"0001"_s);
    }
    void end() {
        window.reset();
        fixture.reset();
    }

    static void setNumbering(const QString& prefix, const QString& dateSwitch, const QString& running) {
        Settings::Write(Settings::ReceiptNOPreCustom, prefix);
        Settings::Write(Settings::ReceiptNOPreDate, dateSwitch);
        Settings::Write(Settings::ReceiptNOBeginNum, running);
    }
    static QString running() { return ReceiptNumbering::ReadBeginNum(); }

    // Opens the main window as the program does after the login.
    TfrmMain& open() {
        window = std::make_unique<TfrmMain>();
        window->show();
        window->activateWindow();
        return *window;
    }

    template <class T = QWidget> T* w(const char* name) const {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    QLineEdit* edit(const char* name) const { return w<QLineEdit>(name); }
    QComboBox* box(const char* name) const { return w<QComboBox>(name); }
    StringGrid* guests() const { return w<StringGrid>("sgGuest"); }
    StringGrid* history() const { return w<StringGrid>("sgHistory"); }
    QString text(const char* name) const {
        QWidget* c = w(name);
        if (auto* e = qobject_cast<QLineEdit*>(c))
            return e->text();
        if (auto* b = qobject_cast<QComboBox*>(c))
            return b->currentText();
        if (auto* l = qobject_cast<QLabel*>(c))
            return l->text();
        if (auto* d = qobject_cast<QDateEdit*>(c))
            return d->text();
        return {};
    }

    // Types into a box as the clerk does: everything selected first, then the keys; the first key replaces
    // the selection. The keys go to the widget that has the focus then (an editable drop-down box itself,
    // which hands them to its edit line). Characters beyond ASCII arrive as key presses with their text.
    static void type(QWidget* target, QLineEdit* e, const QString& keys) {
        e->selectAll();
        if (keys.isEmpty())
            QTest::keyClick(target, Qt::Key_Backspace);
        for (const QChar c : keys) {
            if (c.unicode() < 128)
                QTest::keyClick(target, char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    void type(const char* name, const QString& keys) const {
        QWidget* c = w(name);
        if (auto* b = qobject_cast<QComboBox*>(c))
            type(b, b->lineEdit(), keys);
        else
            type(c, qobject_cast<QLineEdit*>(c), keys);
    }
    // Waits for the room box's lookup and lets its answer in, as the window's event loop does next.
    void lookedUp() const {
        RoomLookup* lookup = w<RoomLookup>("roomLookup");
        lookup->settle();
        QCoreApplication::sendPostedEvents(lookup, QEvent::MetaCall);
    }
    // Picks an entry from a drop-down list as the clerk does.
    void pick(const char* name, const QString& entry) const {
        QComboBox* b = box(name);
        const int i = b->findText(entry);
        QVERIFY2(i >= 0, qPrintable(entry));
        b->setCurrentIndex(i);
        emit b->activated(i);
    }
    void click(const char* name) const { QTest::mouseClick(w<QPushButton>(name), Qt::LeftButton); }
    void trigger(const char* action) const { w<QAction>(action)->trigger(); }

    void setGuests(const QVector<QStringList>& lines) const {
        for (int r = 0; r < lines.size(); ++r)
            for (int c = 0; c < lines[r].size(); ++c)
                guests()->setCells(c + 1, r + 1, lines[r][c]);
    }
    QVector<QStringList> guestLines() const {
        QVector<QStringList> lines;
        for (int r = 1; r <= 6; ++r)
            lines << guests()->rowTexts(r).mid(1);
        return lines;
    }
    // Double-clicks a data row of the history list.
    void doubleClickHistory(int row) const {
        StringGrid* grid = history();
        const QRect cell = grid->visualRect(grid->model()->index(row - 1, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }

    // Rows written behind the program's back, once the room box's lookup thread is done with the
    // database (an open window looks a room up on its own).
    void execRaw(const QString& sql) const {
        if (window)
            w<RoomLookup>("roomLookup")->settle();
        fixture->execRaw(sql);
    }
    void addRoom(const QString& no, const QString& charge, const QString& deposit) const {
        execRaw(u"insert into tb_Room (RoomNo, Charge, Deposit) values ('%1', '%2', '%3')"_s.arg(no, charge,
                                                                                                 deposit));
    }
    // A stored receipt, written behind the program's back.
    void addReceipt(const QString& no, const QString& date, const QString& checkIn = u"2016-08-28 14:00:00"_s,
                    const QStringList& guestNames = {}) const {
        execRaw(
            u"insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, RoomNo, Deposit, CheckIn, CheckOut, "
            "Payee, Total, TotalBig, Remark) values ('%1', '%2', '301', '100', '%3', "
            "'2016-08-29 12:00:00', '张三', 360, '叁佰陆拾零元零角零分', '旧备注')"_s.arg(no, date, checkIn));
        int index = 0;
        for (const QString& name : guestNames)
            execRaw(u"insert into tb_ReceiptDetail (\"index\", ReceiptNO, Name, Phone, VIP) "
                    "values (%1, '%2', '%3', 'tel-%3', '是')"_s.arg(index += 2)
                        .arg(no, name));
    }
    QStringList query(const QString& sql) const { return fixture->queryRaw(sql); }
};
