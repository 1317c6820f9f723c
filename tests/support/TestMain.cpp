#include <QCoreApplication>
#include <gtest/gtest.h>

#include "platform/Http.h"
#include "support/TestSettings.h"

// Tests run with a QCoreApplication so that posted main-thread tasks and D-Bus work.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Http::initialize();
    TestSettings settings;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
