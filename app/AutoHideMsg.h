#pragma once
// The self-clearing status line: a one-second timer counts down from 5 and, at 0, puts the status
// text back to its idle text. Windows that want a message to stay its full five seconds restart
// the count before showing it.
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class AutoHideMsg : public QObject {
    Q_OBJECT

public:
    static constexpr int kStartCount = 5;

    // setText writes the status text (a label's text, a window caption …).
    AutoHideMsg(QObject* parent, std::function<void(const QString&)> setText, QString idleText);

    void ShowMsg(const QString& text);
    void RestartCount() { m_count = kStartCount; }
    int count() const { return m_count; }
    const QString& idleText() const { return m_idleText; }
    QTimer* timer() { return &m_timer; }

    void tick();

private:
    std::function<void(const QString&)> m_setText;
    QString m_idleText;
    QTimer m_timer;
    int m_count = kStartCount;
};
