// The engine's path macros are the vocabulary's, in its order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptSchema.h"
#include "UPathMacros.h"

TEST(Vocabulary, PathMacrosAreTheVocabularys)
{
    const std::vector<std::string> engine(std::begin(TPathMacros::MacroNames), std::end(TPathMacros::MacroNames));
    const std::vector<std::string> schema(std::begin(ScriptSchema::Macros), std::end(ScriptSchema::Macros));
    EXPECT_EQ(engine, schema);
}
