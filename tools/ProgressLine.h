// The builder's progress on a terminal: one line, rewritten in place, with the share done and
// the speed. Quiet when the output is no terminal, and for builds done within a second.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

class TProgressLine {
public:
    // total: the bytes the whole job reads. out: where the line goes when it is a terminal.
    TProgressLine(uint64_t total, std::FILE* out);
    ~TProgressLine();
    TProgressLine(const TProgressLine&) = delete;
    TProgressLine& operator=(const TProgressLine&) = delete;

    void Advance(uint64_t bytes);
    // Ends the line, if one was shown.
    void Finish();

private:
    void Show(bool last);

    uint64_t total_;
    uint64_t done_ = 0;
    std::FILE* out_;
    bool enabled_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastShown_;
};
