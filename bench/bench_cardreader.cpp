// ID card placed → guest line filled, on the real main window against the simulated reader paced at
// 115200 baud: 读卡 clicked → line filled, beside the bare three-frame read on the same line (the floor:
// the transfer itself), rounds alternating; then card placed → line filled under 自动读卡 (which adds
// the wait for the next half-second poll); then the window thread's CPU time over five seconds of
// polling an empty reader beside five seconds without polling. Medians are printed with the load.
#include "bench/BenchLoad.h"
#include "devices/CardReaderService.h"
#include "tests/maintenance/ReceiptWindowKit.h"
#include "tests/support/SimulatedCardReader.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int kRounds = 9;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// Runs the window thread's event loop until the first guest line holds a name; milliseconds from start.
double untilFilled(const ReceiptWindowKit& kit, const QElapsedTimer& start) {
    while (kit.guests()->Cells(1, 1).isEmpty()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (start.elapsed() > 10000) {
            std::fprintf(stderr, "no line filled within 10 s\n");
            std::exit(1);
        }
    }
    return double(start.nsecsElapsed()) / 1e6;
}

// The window thread's event loop, idle but for what arrives, for ms.
void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    SimulatedCardReader sim;
    ReceiptWindowKit kit;
    kit.begin();
    Settings::Write(Settings::CardReaderPort, sim.portName());
    kit.open();
    CardReaderService& reader = CardReaderService::Shared();
    sim.place(SimulatedCardReader::Plain());

    std::vector<double> clicked, bare;
    for (int round = 0; round < kRounds; ++round) {
        kit.click("btnClean");
        reader.setPort(sim.portName());
        QElapsedTimer start;
        start.start();
        kit.click("btnReadCard");
        clicked.push_back(untilFilled(kit, start));

        reader.setPort(QString()); // lets the device go for the bare read
        reader.settle();
        IdCardReader bareReader;
        bareReader.open(sim.portName());
        start.restart();
        const CardRead read = bareReader.readCard();
        bare.push_back(double(start.nsecsElapsed()) / 1e6);
        if (read.error != CardError::None) {
            std::fprintf(stderr, "bare read failed: %s\n", qPrintable(read.message()));
            return 1;
        }
    }

    reader.setPort(sim.portName());
    std::vector<double> placed, found;
    const QList<SimulatedCardReader::Card> cards{SimulatedCardReader::Plain(),
                                                 SimulatedCardReader::RareName()};
    kit.w<QCheckBox>("chkAutoReadCard")->click();
    for (int round = 0; round < kRounds; ++round) {
        sim.remove();
        const int polls = sim.received(0x20, 0x01);
        while (sim.received(0x20, 0x01) < polls + 2)
            spin(20);
        kit.click("btnClean");
        spin(int(QRandomGenerator::global()->bounded(500))); // the clerk comes at any moment of the cycle
        QElapsedTimer start;
        start.start();
        sim.place(cards[round % 2]); // never the same card twice in a row
        placed.push_back(untilFilled(kit, start));
        found.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sim.lastCardFound())
                .count());
    }

    sim.remove();
    spin(600);
    const double pollingFrom = threadCpuMs();
    const int pollsFrom = sim.received(0x20, 0x01);
    spin(5000);
    const double pollingCpu = threadCpuMs() - pollingFrom;
    const int polls = sim.received(0x20, 0x01) - pollsFrom;
    kit.w<QCheckBox>("chkAutoReadCard")->click();
    reader.settle();
    const double idleFrom = threadCpuMs();
    spin(5000);
    const double idleCpu = threadCpuMs() - idleFrom;

    std::printf("load: %s\n", SystemLoad().constData());
    std::printf("读卡 clicked -> line filled:        median %6.1f ms, max %6.1f ms (%d rounds)\n",
                median(clicked), *std::max_element(clicked.begin(), clicked.end()), kRounds);
    std::printf("bare find+select+read on the line: median %6.1f ms\n", median(bare));
    std::printf("card placed -> line filled (poll): median %6.1f ms, max %6.1f ms (placed at a random moment "
                "of the 500 ms poll)\n",
                median(placed), *std::max_element(placed.begin(), placed.end()));
    std::printf("poll finds the card -> line filled: median %6.1f ms, max %6.1f ms\n", median(found),
                *std::max_element(found.begin(), found.end()));
    std::printf("window thread CPU over 5 s: polling %.1f ms (%d find frames), not polling %.1f ms\n",
                pollingCpu, polls, idleCpu);
    kit.end();
    return 0;
}
