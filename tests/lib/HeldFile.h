// A file held open without sharing by another process (probe.exe hold=...) for as long as the
// object lives, so that tests see what the engine sees when a program keeps a file open.
#pragma once

#include <windows.h>

#include <string>

#include "UniqueHandle.h"

class THeldFile {
public:
    explicit THeldFile(const std::string& path);
    ~THeldFile();
    THeldFile(const THeldFile&) = delete;
    THeldFile& operator=(const THeldFile&) = delete;

private:
    UniqueHandle input_;  // our end of the probe's standard input; closing it lets the probe go
    UniqueHandle process_;
};

// The full path of probe.exe, next to the test program.
std::string ProbePath();
