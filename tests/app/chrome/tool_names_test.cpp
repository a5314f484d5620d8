// The active tool's prompt as wide text and the model's top-level parts.
#include "app/chrome/tool_names.h"

#include <gtest/gtest.h>

#include "app/app_state.h"

namespace zelkor {
namespace {

// Stands in for a real tool in the prompt tests: the kind is fixed and clicks do nothing, so the
// text handed to the constructor is all that differs between two instances.
class PromptOnly : public Tool {
  public:
    explicit PromptOnly(std::string text) : text_(std::move(text)) {}
    ToolKind kind() const override { return kToolLine; }
    void on_click(ToolContext&, const Vec3&) override {}
    std::string prompt() const override { return text_; }

  private:
    std::string text_;
};

TEST(ToolPromptText, TheToolsPromptInUtf16AndEmptyWithoutATool) {
    EXPECT_EQ(tool_prompt_text(nullptr), u"");
    const PromptOnly ascii("Pick the first point.");
    EXPECT_EQ(tool_prompt_text(&ascii), u"Pick the first point.");
    // The literal is split after \x93 because a hex escape takes in every hex digit that follows,
    // and the 3 of "3 m" would become part of it. The last four bytes encode U+1F4D0, which lies
    // above U+FFFF and so needs a surrogate pair in UTF-16.
    const PromptOnly wide("Chọn điểm — 2\xE2\x80\x93" "3 m\xC2\xB2 \xF0\x9F\x93\x90");
    EXPECT_EQ(tool_prompt_text(&wide), u"Chọn điểm — 2–3 m² \U0001F4D0");
    const PromptOnly empty("");
    EXPECT_EQ(tool_prompt_text(&empty), u"");
}

TEST(TopLevelParts, TheRootsChildrenInOrder) {
    AppState state;
    // top_level_parts() takes no argument, so the scope is what ties it to this state.
    ScopedAppState scope(state);
    EXPECT_TRUE(top_level_parts().empty());
    Document& doc = state.document;
    SceneNode* a = doc.create_group(doc.root(), "A");
    SceneNode* b = doc.create_group(doc.root(), "B");
    doc.create_group(a, "inside A");  // not top level
    SceneNode* c = doc.create_group(doc.root(), "C");
    EXPECT_EQ(top_level_parts(), (std::vector<SceneNode*>{a, b, c}));
}

}  // namespace
}  // namespace zelkor
