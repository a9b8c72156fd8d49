#pragma once

#include <QtTest>

#include <string_view>
#include <vector>

#include "app/tapplication.h"

// Qt Test's own main would create a plain QApplication; these tests need the
// program's application object, which brings the toolkit up and reports
// exceptions from handlers. The debug log's switch is the application's, so
// Qt Test does not see it.
#define ZORBELINGE_TEST_MAIN(TestObject)                                                                     \
    int main(int argc, char *argv[])                                                                         \
    {                                                                                                        \
        TApplication application(argc, argv);                                                                \
        RequireDerivedFormResource = true;                                                                   \
        Application->Initialize();                                                                           \
        std::vector<char *> testArguments;                                                                   \
        for (int i = 0; i < argc; ++i) {                                                                     \
            if (!std::string_view(argv[i]).starts_with("--debug-log="))                                      \
                testArguments.push_back(argv[i]);                                                            \
        }                                                                                                    \
        TestObject test;                                                                                     \
        return QTest::qExec(&test, static_cast<int>(testArguments.size()), testArguments.data());            \
    }
