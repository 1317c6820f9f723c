#pragma once

#include <QString>
#include <optional>

// The protected credential store: the user's Secret Service keyring through QtKeychain, never a
// plain file. Entries are found by a key ("twitter", "yozm", ...) under the service name of the
// setting "keychainService" (default "Yolvi"), so that tests can keep to entries of their own.
//
// Every call blocks until the store has answered, on any thread: the store's jobs run on one
// thread of their own with its own event loop, so a caller that is itself the main thread, or a
// worker without an event loop, is served the same way. Values are never logged.
namespace Keychain {

enum class Lookup { Found, Missing, Failed };

// The text stored under the key; Missing when there is none, Failed when the store cannot
// be reached or read (no Secret Service, a locked keyring the user did not open, ...).
Lookup read(const QString& key, QString* text);
// True when the text is stored under the key (replacing what was there).
bool write(const QString& key, const QString& text);
// True when no entry is left under the key (also when there was none); false when the store
// could not be changed (a locked keyring keeps its entry).
bool remove(const QString& key);

} // namespace Keychain
