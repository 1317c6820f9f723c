#pragma once

// Answering the program's alerts as a user does: by the text of a button.

#include <QAbstractButton>
#include <QMessageBox>
#include <QString>
#include <gtest/gtest.h>

// Clicks the alert's button with this text; a test failure, and false, when there is no alert or
// no such button.
inline bool clickAlertButton(QMessageBox* alert, const QString& text)
{
    if (!alert) {
        ADD_FAILURE() << "no alert for " << text.toStdString();
        return false;
    }
    for (QAbstractButton* button : alert->buttons()) {
        if (button->text() == text) {
            button->click();
            return true;
        }
    }
    ADD_FAILURE() << "no button " << text.toStdString() << " in " << alert->text().toStdString();
    return false;
}
