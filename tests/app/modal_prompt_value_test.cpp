// The number a typed prompt applies: a plain number typed, else the prompt's proposal. A
// reading that is not finite (or not finite as a float) counts as unreadable, so it never
// reaches an applier as infinity.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/typed_value.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using testing::WindowInput;

class ModalPromptValue : public WindowInput {};

TEST_F(ModalPromptValue, NonFiniteReadingsFallBackToTheProposal) {
    struct Case {
        const char* typed;
        float stored;  // the cap height after Enter (proposal 0.25)
    };
    const Case cases[] = {
        {"0.4", 0.4f}, {"inf", 0.25f}, {"-inf", 0.25f}, {"1e999", 0.25f}, {"1e300", 0.25f},
        {"nan", 0.25f}, {"", 0.25f},   {"0.3 m", 0.3f}, {"abc", 0.25f},
    };
    for (const Case& c : cases) {
        state_.typing.prompt.text_height = 0.25f;
        begin_modal_prompt(17, 0);
        state_.typing.prompt.text = c.typed;
        commit_typed_value();
        EXPECT_TRUE(std::isfinite(state_.typing.prompt.text_height)) << c.typed;
        EXPECT_FLOAT_EQ(state_.typing.prompt.text_height, c.stored) << c.typed;
        EXPECT_EQ(state_.typing.prompt.kind, 0) << c.typed;
    }
    // A thousand characters of digits read as one huge number: refused, the proposal stays.
    state_.typing.prompt.text_height = 0.25f;
    begin_modal_prompt(17, 0);
    state_.typing.prompt.text = std::string(1000, '9');
    commit_typed_value();
    EXPECT_FLOAT_EQ(state_.typing.prompt.text_height, 0.25f);
}

}  // namespace
}  // namespace zelkor
