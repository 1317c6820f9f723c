#include <QApplication>
#include <gtest/gtest.h>

#include "platform/Http.h"
#include "support/TestSettings.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Http::initialize();
    TestSettings settings;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
