// A file held open without sharing by another process (probe.exe hold=...) for as long as the
// object lives, so that tests see what the engine sees when a program keeps a file open.
#pragma once

#include <windows.h>

#include <string>

class THeldFile {
public:
    explicit THeldFile(const std::string& path);
    ~THeldFile();
    THeldFile(const THeldFile&) = delete;
    THeldFile& operator=(const THeldFile&) = delete;

private:
    HANDLE process_ = nullptr;
    HANDLE input_ = nullptr;  // our end of the probe's standard input; closing it lets the probe go
};

// The full path of probe.exe, next to the test program.
std::string ProbePath();
