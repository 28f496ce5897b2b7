// The report template reader on arbitrary bytes. Besides crashes, hangs and sanitizer reports it
// checks that what the reader accepts survives the writer: the written template reads again, and
// writing that gives the same bytes (unknown content kept, nothing lost or added on a second pass).
#include "FuzzSupport.h"
#include "report/Fr3Format.h"

#include <QGuiApplication>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The reader decodes pictures with QImage: give it the application object a running program
    // has, on the platform that needs no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    fuzz::InstallSilentDialogs();
    return 0;
}

// FUZZ_VERBOSE=1 says what became of each input, to check a seed corpus.
const bool verbose = qEnvironmentVariableIsSet("FUZZ_VERBOSE");

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray xml(reinterpret_cast<const char*>(data), qsizetype(size));
    report::Report first;
    try {
        QStringList warnings;
        first = report::ReadFr3(xml, &warnings);
    } catch (const report::EReportError& e) {
        // Refused with a message: what a broken template should get.
        if (verbose)
            std::fprintf(stderr, "refused: %s\n", qPrintable(e.message()));
        return 0;
    }
    if (verbose)
        std::fprintf(stderr, "read: %d page(s)\n", int(first.pages.size()));

    const QByteArray written = report::WriteFr3(first);
    report::Report second;
    try {
        second = report::ReadFr3(written);
    } catch (const report::EReportError& e) {
        fuzz::Fail("a template the reader accepted was written so that it no longer reads",
                   e.message() + QStringLiteral("\n--- written:\n") + QString::fromUtf8(written));
    }
    const QByteArray rewritten = report::WriteFr3(second);
    fuzz::Check(rewritten == written, "writing a template read back from our own output changes it",
                QStringLiteral("--- first:\n") + QString::fromUtf8(written) +
                    QStringLiteral("\n--- second:\n") + QString::fromUtf8(rewritten));
    return 0;
}
