#pragma once
// How far long work has come and whether the clerk asked it to stop; read and written from the
// window thread and the work's thread alike.
#include <atomic>

class WorkProgress {
public:
    void setTotal(long long total) { m_total.store(total, std::memory_order_relaxed); }
    void setDone(long long done) { m_done.store(done, std::memory_order_relaxed); }
    long long total() const { return m_total.load(std::memory_order_relaxed); }
    long long done() const { return m_done.load(std::memory_order_relaxed); }

    void requestStop() { m_stop.store(true, std::memory_order_release); }
    bool stopRequested() const { return m_stop.load(std::memory_order_acquire); }

private:
    std::atomic<long long> m_total{0};
    std::atomic<long long> m_done{0};
    std::atomic<bool> m_stop{false};
};
