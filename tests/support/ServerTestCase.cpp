/*
 * Builds the server fixture before a test and, after it, checks the recorded messages and takes
 * the fixture down.
 */
#include "tests/support/ServerTestCase.h"

#include <QtTest>

void ServerTestCase::init() {
    if (!PgTestDatabase::Available())
        QSKIP(qPrintable(PgTestDatabase::SkipReason()));
    server = std::make_unique<ServerFixture>(m_options.withEmbeddedFile);
    program = &server->program;
    database = &server->database;
    prepare();
    script = &DialogScript::Install();
}

void ServerTestCase::cleanup() {
    // The script is null when init() ended before installing it.
    if (script && m_options.noMessages)
        QVERIFY2(script->messages.isEmpty(), qPrintable(script->texts().join(QStringLiteral(" | "))));
    script = nullptr;
    server.reset();
}
