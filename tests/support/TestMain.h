#pragma once

#include <QTest>

// Qt's default wait of 5 s for the QTRY_ checks is short on a loaded 2-core
// machine; a passing check returns as soon as it holds, so a longer bound costs
// nothing but the time a real failure takes to report.
#undef QTRY_VERIFY
#undef QTRY_VERIFY2
#undef QTRY_COMPARE
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT((expr), 20000)
#define QTRY_VERIFY2(expr, messageExpression) QTRY_VERIFY2_WITH_TIMEOUT((expr), (messageExpression), 20000)
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT((expr), expected, 20000)

// A test program holds the test files of one top folder of tests/ (all of
// tests/model/, or tests/records/). Each file registers its entry point under
// its own name (tst_livemeeting); ctest starts the program with that name
// first, the QtTest arguments after it.
//
// The files of a program are compiled together in batches: helpers a file
// keeps to itself go in a namespace named after the file (tst_workitem),
// with its test class, rather than in an anonymous namespace, where two
// files' helpers of one name would clash.
namespace doduvadiv::test {

using TestEntry = int (*)(int argc, char **argv);

bool registerTest(const char *file, TestEntry entry);

} // namespace doduvadiv::test

#define DODUVADIV_TEST_ENTRY(TestObject, ...)                                                         \
    namespace {                                                                                       \
    int run##TestObject(int argc, char **argv) {                                                      \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                            \
        __VA_ARGS__                                                                                   \
        TestObject tc;                                                                                \
        QTEST_SET_MAIN_SOURCE_PATH                                                                    \
        return QTest::qExec(&tc, argc, argv);                                                         \
    }                                                                                                 \
    [[maybe_unused]] const bool registered##TestObject = doduvadiv::test::registerTest(__FILE__, run##TestObject); \
    }

// As QTEST_MAIN: the application type follows the Qt modules the program links.
#define DODUVADIV_TEST_MAIN(TestObject) DODUVADIV_TEST_ENTRY(TestObject, QTEST_MAIN_SETUP())
// As QTEST_GUILESS_MAIN.
#define DODUVADIV_TEST_GUILESS_MAIN(TestObject) DODUVADIV_TEST_ENTRY(TestObject, QTEST_QAPP_SETUP(QCoreApplication))
// A file with its own start-up registers that function instead.
#define DODUVADIV_TEST_FUNCTION(function)                                                             \
    namespace {                                                                                       \
    [[maybe_unused]] const bool registered##function = doduvadiv::test::registerTest(__FILE__, function); \
    }
