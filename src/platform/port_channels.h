// The makers of the real channels, shared by MakePort and their own files.
#pragma once
#include <memory>
#include <string>

#include "platform/port.h"

std::unique_ptr<Port> MakeStdioPort();
std::unique_ptr<Port> MakeDevicePort(const std::string& path);
std::unique_ptr<Port> MakeDescriptorPort(int fd, bool telnet);
