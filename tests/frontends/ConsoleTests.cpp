// Console lines over pipes: what a line is on input, and the exact bytes of output.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Console.h"
#include "FrontEnd.h"
#include "ProgramRun.h"
#include "StopRequest.h"
#include "UniqueHandle.h"

namespace {
struct TPipe {
    TPipe() { CreatePipe(Read.put(), Write.put(), nullptr, 0); }
    void Send(const std::string& bytes)
    {
        DWORD written = 0;
        WriteFile(Write.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }
    std::string Receive()
    {
        Write.reset();
        return ReadToEnd(Read.get());
    }
    UniqueHandle Read;
    UniqueHandle Write;
};

struct TRead {
    std::size_t MaxLength;
    std::string Expected;
};

constexpr std::size_t Whole = std::string::npos;
}

TEST(Console, ReadLineSplitsInputIntoLines)
{
    const std::string long300 = std::string(255, 'a') + std::string(45, 'b');
    struct Case {
        const char* Name;
        std::string Input;
        std::vector<TRead> Reads;
    };
    const std::vector<Case> cases = {
        {"CR LF", "one\r\ntwo\r\n", {{Whole, "one"}, {Whole, "two"}, {Whole, ""}}},
        {"LF alone", "one\ntwo\n", {{Whole, "one"}, {Whole, "two"}, {Whole, ""}}},
        {"CR alone", "one\rtwo\r", {{Whole, "one"}, {Whole, "two"}, {Whole, ""}}},
        {"CR CR LF is an empty line", "one\r\r\ntwo", {{Whole, "one"}, {Whole, ""}, {Whole, "two"}}},
        {"LF CR LF is an empty line", "one\n\r\ntwo", {{Whole, "one"}, {Whole, ""}, {Whole, "two"}}},
        {"return alone", "\r\nnext\r\n", {{Whole, ""}, {Whole, "next"}}},
        {"last line without end", "one\r\nlast", {{Whole, "one"}, {Whole, "last"}, {Whole, ""}}},
        {"no input", "", {{Whole, ""}, {Whole, ""}}},
        {"Ctrl+Z ends the input", "one\r\n\x1Atwo\r\n", {{Whole, "one"}, {Whole, ""}, {Whole, ""}}},
        {"Ctrl+Z inside a line", "ab\x1A" "cd\r\n", {{Whole, "ab"}, {Whole, ""}}},
        {"blanks are text", "   \r\n", {{Whole, "   "}}},
        {"cut to the limit, rest of line dropped", long300 + "\r\nnext\r\n", {{255, std::string(255, 'a')}, {255, "next"}}},
        {"exactly the limit", std::string(255, 'x') + "\nnext\n", {{255, std::string(255, 'x')}, {Whole, "next"}}},
        {"CR LF after a cut line", std::string(300, 'x') + "\r\n\r\nnext", {{255, std::string(255, 'x')}, {Whole, ""}, {Whole, "next"}}},
        {"bytes pass unchanged", "C:\\Programme\\\xE4\xF6\xFC\r\n", {{Whole, "C:\\Programme\\\xE4\xF6\xFC"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TPipe input, output;
        input.Send(c.Input);
        input.Write.reset();
        TConsole console(input.Read.get(), output.Write.get());
        for (const TRead& read : c.Reads) EXPECT_EQ(read.Expected, console.ReadLine(read.MaxLength));
    }
}

TEST(Console, ReadLineReturnsAtCarriageReturnWithoutWaitingForLineFeed)
{
    TPipe input, output;
    TConsole console(input.Read.get(), output.Write.get());
    input.Send("answer\r");
    EXPECT_EQ("answer", console.ReadLine());  // would hang if it waited for the LF
    input.Send("\nnext\r\n");
    EXPECT_EQ("next", console.ReadLine());
}

TEST(Console, WriteLineEndsWithCarriageReturnLineFeed)
{
    TPipe input, output;
    TConsole console(input.Read.get(), output.Write.get());
    console.WriteLine("first");
    console.WriteLine();
    console.Write("no end");
    EXPECT_EQ("first\r\n\r\nno end", output.Receive());
}

TEST(Console, WriteToClosedPipeRaisesWithErrorCode)
{
    TPipe input, output;
    output.Read.reset();
    TConsole console(input.Read.get(), output.Write.get());
    try {
        console.WriteLine("lost");
        FAIL() << "no error raised";
    } catch (const EInOutError& error) {
        EXPECT_NE(0u, error.ErrorCode());
    }
}

// A stop while the main thread waits for an answer at the prompt, requested from another thread
// as Windows reports a console event: by the time the wait ends, the listener, which tells the
// library, has heard of it, so the library stops at its next check instead of a step later.
TEST(StopRequest, ListenerHearsOfTheStopBeforeTheWaitForAnAnswerEnds)
{
    static std::atomic<bool> heard{false};
    StopOnConsoleEvents([] {
        Sleep(50);  // slower than the woken main thread would be
        heard = true;
    });
    // The input stays open and empty; the reader left waiting on it ends with the process, so
    // what it reads from is never destroyed: closed at the exit, the pipe would wake the reader
    // into a console already gone.
    TPipe& input = *new TPipe;
    TPipe& output = *new TPipe;
    TConsole& console = *new TConsole(input.Read.get(), output.Write.get());
    std::thread stopper([] { RequestStop(TStopReason::User); });
    const std::optional<std::string> answer = ReadLineUnlessStopped(console, 260);
    const bool heardFirst = heard;
    stopper.join();
    EXPECT_FALSE(answer.has_value());
    EXPECT_TRUE(heardFirst);
    EXPECT_EQ(TStopReason::User, StopReason());
}
