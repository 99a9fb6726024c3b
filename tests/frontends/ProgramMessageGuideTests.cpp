// docs/GUIDE.md lists the reasons with which Install.exe and UnInstall.exe end on their own,
// each with its cause; the front ends' catalogue marks the same texts in ProgramErrorMessages.
// The list must name every one of them and nothing else.
#include <gtest/gtest.h>

#include <iterator>

#include "FrontEndMessages.h"
#include "GuideMessages.h"

TEST(MessageGuide, GuideListsExactlyTheReasonsTheProgramsEndWith)
{
    ExpectGuideListsExactly(GuideMessages("messages of Install.exe and UnInstall.exe"),
                            {std::begin(ProgramErrorMessages), std::end(ProgramErrorMessages)},
                            "ProgramErrorMessages (frontend/FrontEndMessages.h)");
}
