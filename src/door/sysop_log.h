// The sysop's log: where a line meant for the sysop goes when the door cannot tell the sysop on
// a screen of its own (a start-up refusal, an error before the caller's channel is open).
#pragma once
#include <string>
#include <string_view>
#include <vector>

// Writes one line for the sysop. Standard error gets it when standard error is a place of its
// own (a file, a pipe, the host's log or journal). When standard error is the caller's line (the
// same terminal or socket as a descriptor or device of Door().CallerLineFds and CallerLineDevice)
// the caller must not read it: it goes to the game log (a line with the date and time) when the
// current directory is a game directory, and to the system log otherwise (facility user, tagged
// with the program's name; the socket is BRINDLOX_SYSLOG, /dev/log when that is unset or empty).
// Never fails: a log that cannot be written loses the line.
void LogForSysop(std::string_view line);

// Standard error is the same terminal or socket as the caller's line: LogForSysop then writes to
// the game log (or the system log), never to standard error.
bool StderrIsCallersLine();

// "<program>: cannot start in <current directory>: <why>", through LogForSysop.
void LogStartRefusalForSysop(std::string_view why);

// Names the caller's channel for LogForSysop: the descriptors that carry the caller (standard
// input and output: 0 and 1) and, for a serial device, its path. None: nothing is the caller's.
void SetCallerLineForSysopLog(std::vector<int> fds, std::string device = "");
