// The door's sync point: what the session wrote reaches the disk before it waits for the caller.
#include "door/door.h"
#include "platform/files.h"

void DoorSyncPoint() { SyncWrittenFiles(); }
