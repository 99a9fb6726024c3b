// Starts a program for the builder tests and waits for it.
#pragma once

#include <cstdint>
#include <string>

// The program's exit code, or 0xFFFFFFFF when it could not be started.
uint32_t RunCommandLine(std::string commandLine);
