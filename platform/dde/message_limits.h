#pragma once
// How much a link connection reads ahead. libdbus stops reading a connection
// once the messages it has read and not yet freed pass 63 MiB, and a
// connection stopped that way never read again here: one poke of 64 MiB cut
// the editor off the bus for good. Every link connection therefore takes in
// more than the bus ever carries in one message (128 MiB), with room for the
// calls a server holds (topic_object.h) and for a few more on their way.

#include <dbus/dbus.h>

namespace pel::dde {

inline constexpr long kReadAheadBytes = 512L * 1024 * 1024;

// `connection` is a DBusConnection (for Qt's: QDBusConnection::internalPointer()).
inline void allowReadAhead(void* connection) {
  if (connection) dbus_connection_set_max_received_size(static_cast<DBusConnection*>(connection), kReadAheadBytes);
}

}  // namespace pel::dde
