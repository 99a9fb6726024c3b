// Test packages: a copy of the Install.exe that was built beside the test programs, with payloads
// attached as RT_RCDATA resources (neutral language) through BeginUpdateResourceA and
// UpdateResourceA. A test-only stand-in for the package builder.
#pragma once

#include <string>
#include <vector>

struct TPayload {
    int Id;
    std::string Bytes;
};

// The built program file Name (for example "Install.exe") in the test programs' folder.
std::string BuiltProgram(const std::string& name);

// Copies Install.exe to Target and attaches Payloads. Raises std::runtime_error on failure.
void MakePackage(const std::string& target, const std::vector<TPayload>& payloads);
