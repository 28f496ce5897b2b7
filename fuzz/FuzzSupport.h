#pragma once
// Shared pieces of the fuzz targets: a dialogs handler that shows nothing, and a check that
// stops the run with a message libFuzzer records beside the input that broke it.
#include "core/Dialogs.h"

#include <QDialog>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace fuzz {

// Counts messages instead of showing them, so a target can check when the layer reports an error.
class SilentDialogs : public Dialogs::Handler {
public:
    int messages = 0;
    QString lastText;

    bool message(Dialogs::MessageKind, const QString&, const QString& text) override {
        ++messages;
        lastText = text;
        return true;
    }
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString existingDirectory(const QString&, const QString&) override { return {}; }
    QString typedAnswer(const QString&, const QString&) override { return {}; }
    int execDialog(QDialog&) override { return QDialog::Rejected; }
};

// Installs the silent handler once and returns it.
inline SilentDialogs& InstallSilentDialogs() {
    static SilentDialogs* installed = [] {
        auto handler = std::make_unique<SilentDialogs>();
        SilentDialogs* raw = handler.get();
        Dialogs::SetHandler(std::move(handler));
        return raw;
    }();
    return *installed;
}

[[noreturn]] inline void Fail(const char* what, const QString& detail = {}) {
    const QByteArray text = detail.toUtf8(); // written whole: inputs may hold NUL characters
    std::fprintf(stderr, "\n==== fuzz check failed: %s\n", what);
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fputc('\n', stderr);
    std::abort();
}

inline void Check(bool condition, const char* what, const QString& detail = {}) {
    if (!condition)
        Fail(what, detail);
}

} // namespace fuzz
