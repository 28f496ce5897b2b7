#pragma once
// Runs an event handler so that no exception crosses the event loop: an error ends the handler
// where it stands, whatever it changed stays changed, and the message goes to the error display.
#include <utility>

namespace ErrorGuard {

void ShowException(); // call inside a catch block: shows the caught exception's message
template <class F> void Run(F&& handler) {
    try {
        std::forward<F>(handler)();
    } catch (...) {
        ShowException();
    }
}

// Wraps a member handler for connect(): connect(btn, &QPushButton::clicked, this, Guarded(this,
// &T::btnXClick));
template <class T> auto Guarded(T* owner, void (T::*handler)()) {
    return [owner, handler] { Run([&] { (owner->*handler)(); }); };
}

} // namespace ErrorGuard
