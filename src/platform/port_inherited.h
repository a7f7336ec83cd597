// What the host handed the door at start-up (standard input and the descriptor a DOOR32.SYS
// names) and which channel that makes: the host's socket, or standard input/output.
#pragma once
#include <cstdint>
#include <string>

#include "platform/port.h"

// True when BRINDLOX_PORT is set and not empty: then it decides the channel, whatever a drop
// file names.
bool PortSetInEnvironment();

// What an open descriptor is, judged without reading or writing it.
enum class FdKind {
  kClosed,           // not open (or, at a later look, replaced since the start)
  kTerminal,
  kPipe,
  kConnectedSocket,  // a stream socket with a peer
  kListeningSocket,
  kOtherSocket,      // a datagram socket, or a stream socket without a peer
  kOther,            // a file, /dev/null, another device
};
FdKind ClassifyFd(int fd);
// "a connected socket", "a terminal", ... for the game log.
const char* FdKindText(FdKind kind);

// Notes what every open descriptor is. Called first thing at start-up, before the door opens a
// file: a descriptor the door opens later can then never pass for one the host handed over.
void NoteStartDescriptors();
// What `fd` was at the note; kClosed when it was not open then, or is no longer the same file.
FdKind StartKindOf(int fd);

// The channel a host's comm type and handle mean. The caller is on the handle only when the comm
// type is 2 (telnet), the handle was a connected stream socket at the start and standard input
// was neither a terminal nor a pipe (a host that relays the caller over its own socket and puts
// stdio on /dev/null); the handle is then a plain 8-bit channel. Any other case is standard
// input/output, and the handle is never read or written. `why` says which and why, in a phrase.
PortChoice HostHandleChoice(int comm_type, int64_t handle, FdKind stdin_kind, FdKind handle_kind,
                            std::string& why);
