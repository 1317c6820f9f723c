#pragma once

#include <QTemporaryDir>

// Gives the test process a settings file of its own, so that test processes run side by side
// (ctest runs every test case as its own process) never see each other's service addresses or
// credential store entries.
class TestSettings {
public:
    TestSettings();
    ~TestSettings();

private:
    QTemporaryDir dir_;
};
