#pragma once

#include <QString>
#include <QStringList>

// yolvi-cli lock and unlock: the running window locked (every click goes through it to what lies
// beneath) or unlocked, through its bus interface (SetLocked); a way out of the locked window on
// a desktop without a tray.
namespace LockCommand {

// Runs `lock` or `unlock` with the words after it and gives its exit code: 1 when no window of
// this settings file runs or it did not answer.
int lock(const QStringList& words);
int unlock(const QStringList& words);
// The help of both.
QString help();

} // namespace LockCommand
