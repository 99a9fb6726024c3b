// docs/GUIDE.md lists the errors a script can cause, each with its cause; the engine marks the
// same texts in ScriptErrorMessages. The list must name every one of them and nothing else, so
// that a new refusal cannot reach users unexplained.
#include <gtest/gtest.h>

#include <iterator>

#include "GuideMessages.h"
#include "UMessages.h"

TEST(MessageGuide, GuideListsExactlyTheErrorsAScriptCanCause)
{
    ExpectGuideListsExactly(GuideMessages(". Messages"), {std::begin(ScriptErrorMessages), std::end(ScriptErrorMessages)},
                            "ScriptErrorMessages (lib/UMessages.h)");
}
