#include <QCoreApplication>
#include <gtest/gtest.h>

#include "support/TestSettings.h"

// Tests run with a QCoreApplication so that posted main-thread tasks and D-Bus work.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TestSettings settings;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
