// SQLite's memory, served from size-class free lists: once a game has written its preferences a
// few times, later writes reuse blocks and make no heap allocation in the frame loop.
#pragma once

namespace platform {

// Installs the allocator; must run before SQLite is first used. False when SQLite was already
// initialised (it then keeps its own allocator, which works the same, only less thriftily).
bool InstallSqliteMemory();

}  // namespace platform
