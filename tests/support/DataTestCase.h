#pragma once
// The frame of a test class whose tests touch data: every test gets a fresh program folder with its
// database on the engine under test (TestFixture) and a dialog script, and loses both after it. A class
// adds its own rows in prepare() and lets go of what it opened in finish().
#include "tests/support/DialogScript.h"
#include "tests/support/TestFixture.h"

#include <QObject>
#include <memory>

class DataTestCase : public QObject {
    Q_OBJECT

protected:
    struct Options {
        bool noMessages = false; // a message left shown fails the test
    };
    explicit DataTestCase(Options options) : m_options(options) {}
    DataTestCase() : DataTestCase(Options{}) {}

    // Runs in init() once the fixture and the script are in place.
    virtual void prepare() {}
    // Runs in cleanup() while the fixture still stands: windows over its database go first.
    virtual void finish() {}

    std::unique_ptr<TestFixture> fixture;
    DialogScript* script = nullptr;

private slots:
    void init();
    void cleanup();

private:
    Options m_options;
};
