/*
 * Adds up the bytes done and redraws one line on a terminal at intervals. Advance counts and
 * decides by the clock whether Show draws; Finish, which the destructor also calls, draws once
 * more and ends the line.
 */
#include "ProgressLine.h"

#ifdef _WIN32
#include <io.h>
#define VARNEL_ISATTY _isatty
#define VARNEL_FILENO _fileno
#else
#include <unistd.h>
#define VARNEL_ISATTY isatty
#define VARNEL_FILENO fileno
#endif

#include "ToolMessages.h"

namespace {
using Clock = std::chrono::steady_clock;
const auto FirstShown = std::chrono::seconds(1);
const auto Interval = std::chrono::milliseconds(250);

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }
}

TProgressLine::TProgressLine(uint64_t total, std::FILE* out)
    : total_(total), out_(out), enabled_(VARNEL_ISATTY(VARNEL_FILENO(out)) != 0), start_(Clock::now()),
      lastShown_(start_)
{
}

TProgressLine::~TProgressLine()
{
    Finish();
}

void TProgressLine::Advance(uint64_t bytes)
{
    done_ += bytes;
    if (!enabled_) return;
    const Clock::time_point now = Clock::now();
    // Nothing appears in the first second; after that, redraws are at least 250 ms apart.
    if (now - start_ < FirstShown || now - lastShown_ < Interval) return;
    lastShown_ = now;
    Show(false);
}

void TProgressLine::Finish()
{
    if (!shown_) return;
    Show(true);
    std::fputc('\n', out_);
    std::fflush(out_);
    shown_ = false;
    enabled_ = false;
}

void TProgressLine::Show(bool last)
{
    const double elapsed = Seconds(Clock::now() - start_);
    // An empty job counts as complete, which avoids a division by zero; 50 of 200 bytes give 25.
    const double percent = total_ == 0 ? 100.0 : 100.0 * double(done_) / double(total_);
    const double rate = elapsed > 0 ? double(done_) / elapsed / 1e6 : 0.0;
    std::fprintf(out_, SProgress, last ? 100.0 : percent,
                 double(total_) / 1e6, rate, last ? "   " : "");
    std::fflush(out_);
    shown_ = true;
}
