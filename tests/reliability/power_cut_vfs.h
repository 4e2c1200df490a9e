// A file layer for SQLite that remembers only what was synced, the way SQLite tests itself for
// power loss: every write and truncate since a file's last sync is "in the disk's cache". The
// power can be cut at the n-th write or sync (from then on nothing reaches the disk), and the
// files then put back as a disk would leave them: what was synced, plus a random part of what
// was not, in 512-byte sectors. The disk can also be made full (writes fail with SQLITE_FULL).
#pragma once

#include <cstdint>
#include <string>

namespace reliability {

class PowerCutVfs {
public:
    PowerCutVfs();    // registers itself as SQLite's default file layer
    ~PowerCutVfs();   // and gives the default back

    void CutAt(long operation);   // the power goes at that write or sync (counted from 1); 0: never
    bool Cut() const;             // the power has gone
    long Operations() const;      // writes and syncs so far
    void SetFull(bool full);      // writes fail as on a full disk while set

    // After a cut, with every connection closed: the files as the disk keeps them (the shared
    // memory files are gone, as memory is); `seed` chooses which unsynced sectors landed.
    void Restore(std::uint64_t seed);
};

}  // namespace reliability
