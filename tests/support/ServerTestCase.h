#pragma once
// The frame of a test class that runs only on the PostgreSQL server: every test gets a fresh server
// database and program folder (skipped without the server of scripts/with-postgres) and, unless the
// class expects messages, ends with none shown. A class adds its own rows in prepare().
#include "tests/support/DialogScript.h"
#include "tests/support/PgTestDatabase.h"

#include <QObject>
#include <memory>

class ServerTestCase : public QObject {
    Q_OBJECT

protected:
    struct Options {
        bool withEmbeddedFile = false; // the program folder keeps a Data.mdb of its own too
        bool noMessages = true;        // a message left shown fails the test
    };
    explicit ServerTestCase(Options options) : m_options(options) {}
    ServerTestCase() : ServerTestCase(Options{}) {}

    // Runs in init() after the fresh database is selected and before the dialog script is installed.
    virtual void prepare() {}

    std::unique_ptr<ServerFixture> server;
    TestFixture* program = nullptr;
    PgTestDatabase* database = nullptr;
    DialogScript* script = nullptr;

private slots:
    void init();
    void cleanup();

private:
    Options m_options;
};
