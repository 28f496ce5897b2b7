#include "tests/support/DataTestCase.h"

#include <QtTest>

void DataTestCase::init() {
    LANTING_REQUIRE_TEST_ENGINE();
    fixture = std::make_unique<TestFixture>();
    script = &DialogScript::Install();
    prepare();
}

void DataTestCase::cleanup() {
    finish();
    fixture.reset();
    // Checked last, so that a failure here still leaves no program folder behind for the next test.
    if (script && m_options.noMessages)
        QVERIFY2(script->messages.isEmpty(), qPrintable(script->texts().join(QStringLiteral(" | "))));
}
