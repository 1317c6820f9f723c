#include <QApplication>
#include <gtest/gtest.h>

#include "support/TestSettings.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestSettings settings;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
