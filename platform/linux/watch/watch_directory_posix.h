#pragma once

#include <string>
#include <vector>

#include "platform/linux/unique_fd_posix.h"

namespace sgpt {

// The directory the doors' console sockets live in: SGPT_WATCH_DIR when set,
// else $XDG_RUNTIME_DIR/sgpt, else /tmp/sgpt-UID (UID the effective user's).
std::string WatchDirectoryPath();

// Where `sgpt --watch` looks for doors of this user: the directory above,
// and /tmp/sgpt-UID after it when that came from XDG_RUNTIME_DIR: a door
// that a board's service starts has no runtime directory of its own, while
// the SysOp's login session (an ssh session) has one. Root without
// SGPT_WATCH_DIR looks in every user's too (OtherUsersWatchDirectories).
std::vector<std::string> WatchDirectoryPaths();
// The same for the settings given (nullptr: unset) and user id.
std::vector<std::string> WatchDirectoriesFor(const char* watchDir, const char* runtimeDir,
                                             unsigned uid);

// The default watch directories of users other than `uid` under `tmp`
// (sgpt-N) and `runUser` (N/sgpt), each only when user N owns it: where
// root finds the doors of a board's user.
std::vector<std::string> OtherUsersWatchDirectories(const std::string& tmp,
                                                    const std::string& runUser,
                                                    unsigned uid);

// Whether `path` may hold console sockets: a directory (not a link) owned
// by the effective user and closed to group and others, made with mode
// 0700 when missing and `create` is set. Root watching (`create` unset) may
// use another user's too: the doors of that user. Empty when it may, else
// why not, in words for the SysOp; `owner` (when given) gets the
// directory's owner. Anything else could be a directory prepared by another
// user to catch a door's console or a SysOp's keys.
std::string CheckWatchDirectory(const std::string& path, bool create,
                                unsigned* owner = nullptr);

// The socket file of a door: "node3.sock", or "pid4711.sock".
std::string NodeSocketName(int node);
std::string PidSocketName(long pid);

// Removes the process sockets (pidP.sock) in `directory` whose process has
// ended: left behind by doors that were killed. Cheap: no socket is opened.
void RemoveSocketsOfEndedDoors(const std::string& directory);

// Connects to the door socket at `path` (SOCK_SEQPACKET, non-blocking)
// without waiting on a door that is stopped or too busy to take
// connections: a full queue of connections is tried again a few times
// within a few tens of milliseconds. Returns the socket, or none with errno
// set (ECONNREFUSED: nobody listens there; EAGAIN: a door is there that
// does not take the connection).
UniqueFd ConnectToDoor(const std::string& path);

// Whether the process at the other end of the connected Unix socket `fd`
// runs as `owner` (the watch directory's: the door's user) or as root.
bool PeerIsTrusted(int fd, unsigned owner);

}  // namespace sgpt
