#include <QApplication>
#include <gtest/gtest.h>

#include "core/Player.h"
#include "platform/Http.h"
#include "support/TestSettings.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Http::initialize();
    TestSettings settings;
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    // The shared player object goes while the application still exists, as in the programs:
    // its bus watcher cannot be torn down once the application has gone.
    Player::setShared(nullptr);
    return status;
}
