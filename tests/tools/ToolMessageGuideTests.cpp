// docs/GUIDE.md lists the errors with which pkgbuild ends on a wrong input file or a damaged
// package, each with its cause; pkgbuild's catalogue marks the same texts in
// PkgbuildErrorMessages. The list must name every one of them and nothing else.
#include <gtest/gtest.h>

#include <iterator>

#include "GuideMessages.h"
#include "ToolMessages.h"

TEST(MessageGuide, GuideListsExactlyTheErrorsOfPkgbuild)
{
    ExpectGuideListsExactly(GuideMessages("messages of pkgbuild"),
                            {std::begin(PkgbuildErrorMessages), std::end(PkgbuildErrorMessages)},
                            "PkgbuildErrorMessages (tools/ToolMessages.h)");
}
