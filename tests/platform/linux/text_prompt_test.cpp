/*
 * Checks platform::promptText first against a fake answer and then through the real dialog. In the
 * first fixture, the promptAnswerForTest hook leads to a function that notes its arguments in the
 * global answer and returns what the test stored there. In the second, a frame hook queues SDL
 * events that the dialog reads as typing.
 */
#include "platform/text_prompt.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/text_input_dialog.h"
#include "tests/platform/main_window_fixture.h"

namespace {

struct Answer {
    int result = 0;
    std::string text;
    // What the dialog was asked.
    std::string header, guide;
    bool password = false;
    size_t size = 0;
    bool bufferZeroed = false;
};
Answer answer;

int answerLikeTheDialog(const char* header, const char* guide, bool password, char* buffer,
                        size_t size) {
    answer.header = header;
    answer.guide = guide;
    answer.password = password;
    answer.size = size;
    answer.bufferZeroed = true;
    // Looks at the whole buffer before the answer is copied in, so one leftover byte from the
    // caller turns the flag false.
    for (size_t i = 0; i < size; ++i) answer.bufferZeroed = answer.bufferZeroed && buffer[i] == 0;
    // strncpy leaves the last byte alone, so an overlong answer stays terminated only because the
    // buffer came in zeroed. Any result but 0 leaves the buffer untouched.
    if (answer.result == 0) std::strncpy(buffer, answer.text.c_str(), size - 1);
    return answer.result;
}

class TextPromptTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The global outlives each test, so it starts fresh here.
        answer = Answer{};
        platform::promptAnswerForTest = answerLikeTheDialog;
    }
    void TearDown() override { platform::promptAnswerForTest = nullptr; }
};

TEST_F(TextPromptTest, AcceptedAnswersAreTrimmedAndTrueOnlyWhenNotEmpty) {
    struct Case {
        int result;
        const char* typed;
        bool accepted;
        const char* after;
    };
    // Blank input with result 0 returns false yet still empties the text, while result 1 leaves
    // "before" in place.
    const Case cases[] = {
        {0, "  Ann Smith \t", true, "Ann Smith"},
        {0, "   ", false, ""},
        {0, "", false, ""},
        {1, "ignored", false, "before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        answer.result = c.result;
        answer.text = c.typed;
        std::string text = "before";
        EXPECT_EQ(platform::promptText("Search", text, "Name of the game", false), c.accepted);
        EXPECT_EQ(text, c.after);
    }
}

TEST_F(TextPromptTest, AsksWithAnEmptyFieldOf128Bytes) {
    std::string text = "previous search";
    platform::promptText(std::string(300, 'h'), text, "Password", true);
    EXPECT_EQ(answer.header, std::string(159, 'h'));
    EXPECT_EQ(answer.guide, "Password");
    EXPECT_TRUE(answer.password);
    EXPECT_EQ(answer.size, 128u);
    EXPECT_TRUE(answer.bufferZeroed);
    platform::promptText("Search", text, "", false);
    EXPECT_FALSE(answer.password);
}

// Through the real dialog, drawn in the window.
class TextPromptDialogTest : public qxtest::MainWindowTest {
protected:
    void TearDown() override {
        platform::textInputFrameHookForTest = nullptr;
        qxtest::MainWindowTest::TearDown();
    }
};

TEST_F(TextPromptDialogTest, TheDialogAnswers) {
    platform::textInputFrameHookForTest = [](int frame, SDL_Renderer*) {
        // Typing is queued on frame 0 only; later frames would add it again.
        if (frame != 0) return;
        const auto type = [](const char* text) {
            SDL_Event event{};
            event.type = SDL_TEXTINPUT;
            std::strcpy(event.text.text, text);
            SDL_PushEvent(&event);
        };
        type("  ");
        for (int i = 0; i < 50; ++i) type("x");
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.keysym.sym = SDLK_RETURN;
        key.key.keysym.scancode = SDL_SCANCODE_RETURN;
        // SDL copies the event into its queue, so the same variable can serve for the key's
        // release.
        SDL_PushEvent(&key);
        key.type = SDL_KEYUP;
        SDL_PushEvent(&key);
    };
    std::string text;
    EXPECT_TRUE(platform::promptText("Search", text, "Name", false));
    EXPECT_EQ(text, std::string(40, 'x'));  // 42 characters, the two blanks trimmed
}

}  // namespace
