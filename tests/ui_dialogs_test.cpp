// The text entry and the warning beep, called directly on a simulated PC in the test
// process. The keys are given to the machine each time the entry waits for one.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>

#include "support/ui_machine.h"
#include "ui/beep.h"
#include "ui/dialogs.h"
#include "ui/session.h"

namespace {

struct Key {
    uint8_t character, scan;
};
constexpr Key ENTER{13, 0x1C}, ESC{27, 0x01}, BACKSPACE{8, 0x0E}, UP{0, 72};

// Feeds one step (keys and checks) each time the program waits for input.
class StepHost : public pc::Harness {
public:
    struct RanOut {};
    std::deque<std::function<void()>> steps;
    void idle() override {
        if (steps.empty()) throw RanOut{};
        auto step = std::move(steps.front());
        steps.pop_front();
        step();
    }
};

class EnterTextTest : public ToolkitMachine {
protected:
    void SetUp() override {
        ToolkitMachine::SetUp();
        machine().setHarness(&host);
        BeepEnabled = 1;
        reset();
    }
    // A fresh prompt over a grey screen, a buffer of '?' and an empty trace.
    void reset() {
        fill(5, 0, 0, 639, 479);
        drawPromptField();
        std::memset(buffer, '?', sizeof buffer);
        trace.clear();
        host.steps.clear();
    }
    void TearDown() override {
        machine().setHarness(nullptr);
        ToolkitMachine::TearDown();
    }
    void keys(const std::string& text) {
        for (char c : text) machine().pushKey(static_cast<uint8_t>(c), 0);
    }
    void key(Key k) { machine().pushKey(k.character, k.scan); }
    EntryResult run() { return enterText(244, 56, 66, 1, 1, 0, buffer); }
    // The cursor of position p: grey underline (x, 257)-(x + 7, 258).
    bool cursorAt(int p) { return filled(56 + 8 * (p - 1), 257, 63 + 8 * (p - 1), 258, 7); }
    int greyPixelsInField() {
        int n = 0;
        for (int y = 240; y <= 262; ++y)
            for (int x = 55; x <= 576; ++x)
                if (pixel(x, y) == 7) ++n;
        return n;
    }
    std::string echo(const std::string& text, int from = 1) {
        return glyphs::compareText(pixels(), 244, 56 + 8 * (from - 1), text, 15, 1, 14, 0);
    }

    StepHost host;
    char buffer[66];
};

TEST_ON(enterText, EnterTextTest, enter_and_esc_give_their_results_and_end_the_text_with_a_nul) {
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string typed;
        std::vector<Key> then;
        EntryResult result;
        std::string bytes;  // the buffer's first bytes afterwards (it held '?' before)
    } cases[] = {
        {"Enter with nothing typed", "", {ENTER}, ENTRY_EMPTY, "\0?"s},
        {"Enter after typing", "abc", {ENTER}, ENTRY_TYPED, "abc\0?"s},
        {"Esc keeps what was typed", "ab", {ESC}, ENTRY_ESCAPED, "ab\0?"s},
        {"Esc with nothing typed", "", {ESC}, ENTRY_ESCAPED, "\0?"s},
        // Backspace leaves the deleted byte in the buffer beyond the NUL.
        {"typing and deleting back to the start is empty", "ab", {BACKSPACE, BACKSPACE, ENTER}, ENTRY_EMPTY, "\0b?"s},
        {"Backspace then more typing", "ab", {BACKSPACE, {'c', 0}, ENTER}, ENTRY_TYPED, "ac\0?"s},
        {"an arrow key is two codes: 0 and its scan code", "", {UP, ENTER}, ENTRY_TYPED, "\0H\0?"s},
    };
    for (const Case& c : cases) {
        reset();
        host.steps.push_back([&] {
            keys(c.typed);
            for (Key k : c.then) key(k);
        });
        EXPECT_EQ(run(), c.result) << c.what;
        EXPECT_EQ(std::string(buffer, c.bytes.size()), c.bytes) << c.what;
        EXPECT_EQ(greyPixelsInField(), 0) << c.what << ": the cursor is taken away";
        const std::string shown = c.bytes.substr(0, c.bytes.rfind('\0'));
        EXPECT_EQ(echo(shown), "") << c.what;
        EXPECT_TRUE(filled(56 + 8 * static_cast<int>(shown.size()), 244, 576, 258, 0)) << c.what;
        EXPECT_TRUE(tones().empty()) << c.what;
    }
}

TEST_ON(enterText, EnterTextTest, echoes_in_white_with_the_cursor_after_the_last_character) {
    host.steps.push_back([&] {
        EXPECT_TRUE(cursorAt(1));
        keys("Ab");
    });
    host.steps.push_back([&] {
        EXPECT_EQ(echo("Ab"), "") << "no cursor under the typed characters";
        EXPECT_TRUE(cursorAt(3));
        EXPECT_EQ(greyPixelsInField(), 16);
        key(BACKSPACE);
    });
    host.steps.push_back([&] {
        // The deleted cell and the old cursor are black, the cursor is back at position 2.
        EXPECT_EQ(echo("A"), "");
        EXPECT_TRUE(filled(64, 244, 80, 256, 0));
        EXPECT_TRUE(cursorAt(2));
        EXPECT_EQ(greyPixelsInField(), 16);
        key(ENTER);
    });
    EXPECT_EQ(run(), ENTRY_TYPED);
    EXPECT_STREQ(buffer, "A");
}

TEST_ON(enterText, EnterTextTest, backspace_at_the_start_is_refused_with_the_beep) {
    host.steps.push_back([&] { key(BACKSPACE); });
    host.steps.push_back([&] {
        EXPECT_EQ(tones(), (std::vector<std::string>{"tone 1000", "tone 800"}));
        EXPECT_TRUE(cursorAt(1));
        keys("x");
        key(ENTER);
    });
    EXPECT_EQ(run(), ENTRY_TYPED);
    EXPECT_STREQ(buffer, "x");
}

TEST_ON(enterText, EnterTextTest, sixty_five_characters_fit_and_a_sixty_sixth_is_refused) {
    const std::string full(65, 'w');
    // The BIOS key buffer takes 15 keys at a time.
    for (size_t from = 0; from < full.size(); from += 15)
        host.steps.push_back([&, from] { keys(full.substr(from, 15)); });
    host.steps.push_back([&] {
        EXPECT_TRUE(tones().empty());
        EXPECT_EQ(echo(full.substr(0, 64)), "");
        // The cursor stays under the 65th character (x 568-575); no cursor beyond it.
        EXPECT_TRUE(filled(568, 258, 575, 258, 7));
        EXPECT_TRUE(filled(577, 240, 577, 262, 15) && filled(578, 238, 578, 264, 4)) << "nothing beyond the field";
        keys("z");
    });
    host.steps.push_back([&] {
        EXPECT_EQ(tones(), (std::vector<std::string>{"tone 1000", "tone 800"}));
        key(ENTER);
    });
    EXPECT_EQ(run(), ENTRY_TYPED);
    EXPECT_EQ(std::string(buffer, 65), full);
    EXPECT_EQ(buffer[65], '\0');
    EXPECT_EQ(greyPixelsInField(), 0);
}

TEST_ON(enterText, EnterTextTest, refused_keys_are_silent_with_the_beep_switched_off) {
    BeepEnabled = 0;
    host.steps.push_back([&] {
        key(BACKSPACE);
        key(ESC);
    });
    EXPECT_EQ(run(), ENTRY_ESCAPED);
    EXPECT_TRUE(tones().empty());
}

TEST_ON(warningBeep, ToolkitMachine, sounds_two_tones_when_on_and_nothing_when_off) {
    outPortByte(0x61, 0x2C);
    BeepEnabled = 1;
    warningBeep();
    EXPECT_EQ(tones(), (std::vector<std::string>{"tone 1000", "tone 800"}));
    // The speaker is off again and the other bits of port 61h are as before.
    EXPECT_EQ(inPortByte(0x61) & 0x2F, 0x2C);

    trace.clear();
    BeepEnabled = 0;
    warningBeep();
    EXPECT_TRUE(tones().empty());
}

}  // namespace
