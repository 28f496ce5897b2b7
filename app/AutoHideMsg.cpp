/*
 * Posts messages through a function the caller supplies, while a repeating timer puts the idle
 * text back.
 */
#include "app/AutoHideMsg.h"

AutoHideMsg::AutoHideMsg(QObject* parent, std::function<void(const QString&)> setText, QString idleText)
    : QObject(parent), m_setText(std::move(setText)), m_idleText(std::move(idleText)) {
    m_timer.setObjectName(QStringLiteral("tmrAutoHideMsg"));
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &AutoHideMsg::tick);
    m_timer.start();
}

void AutoHideMsg::ShowMsg(const QString& text) {
    m_setText(text);
}

// Four ticks only lower the count from 5; the fifth writes the idle text and starts over.
void AutoHideMsg::tick() {
    if (--m_count > 0)
        return;
    m_setText(m_idleText);
    m_count = kStartCount;
}
