#pragma once

#include <QString>
#include <QTemporaryDir>

// Gives the test process a settings file of its own, so that test processes run side by side
// (ctest runs every test case as its own process) never see each other's service addresses or
// credential store entries.
class TestSettings {
public:
    TestSettings();
    ~TestSettings();

    // Where a service that a test does not mean to reach is pointed: a local port where nothing
    // listens, so a forgotten service gets a refused connection, never the real site.
    static QString refusedAddress();

private:
    QTemporaryDir dir_;
};
