// Nagle's algorithm off on a host's TCP socket while the door holds it, and back as it was after.
#pragma once

// Turns TCP_NODELAY on for `fd` when it is a stream socket of AF_INET or AF_INET6. Returns the
// value it had (0 or 1), or -1 when `fd` is no such socket or the option could not be read or
// set; then nothing changed. Errors are never reported: the socket works either way.
int TcpNoDelayOn(int fd);
// Puts back the value TcpNoDelayOn returned; nothing for -1.
void TcpNoDelayRestore(int fd, int old);
