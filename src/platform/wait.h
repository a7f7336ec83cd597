// The one blocking wait of the door: until the port or the console has input, or a deadline.
#pragma once
#include <cstdint>

class Port;
class Console;

// Returns at once when input is waiting; otherwise blocks (poll, never spinning) until input
// arrives, a hang-up or stop signal is noted, or the monotonic clock reaches `deadline_ms`.
// Either pointer may be null.
void WaitForInput(Port* port, Console* console, int64_t deadline_ms);

// The wait of a delay: blocks until the caller's line may have changed (a hang-up, or bytes
// arriving, which stay unread), a hang-up or stop signal, or `deadline_ms`. Never spins: while
// typed bytes wait unread, the line is looked at twice a second instead of waited on.
void WaitForLineChange(Port* port, int64_t deadline_ms);
