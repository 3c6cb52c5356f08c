// Typing into a real edit with XTEST on a virtual X server: the characters the process's input
// method (or the plain lookup) makes of the keys in US and German layouts, AltGr, dead keys, a
// character beyond the BMP as one surrogate pair that one Backspace removes, and the keys a host
// forwards typing the same as the X keys.
#include <gtest/gtest.h>

#include "KX11EditSupport.h"
#include "ui/window/KWindowsEditorHost.h"

namespace
{

using namespace KX11Test;

class X11EditUS : public X11Edit
{
};

class X11EditGerman : public X11Edit
{
protected:
    void SetUp() override
    {
        layout = "de";
        X11Edit::SetUp();
    }
};

TEST_F(X11EditUS, KeysTypeTheirCharactersAndEditingKeysEdit)
{
    struct Row
    {
        const char* name;
        std::string gesture;
        std::string text;
    };
    const Row rows[] = {
        {"letters and digits", "type --delay 20 'ab1'", "ab1"},
        {"shift", "key shift+c shift+2", "ab1C@"},
        {"punctuation", "type --delay 20 ' -.,;'", "ab1C@ -.,;"},
        {"backspace", "key BackSpace BackSpace", "ab1C@ -."},
        {"home then delete", "key Home Delete", "b1C@ -."},
        {"end then backspace", "key End BackSpace", "b1C@ -"},
        // Control with a letter types nothing; select all and type over it.
        {"control letters type nothing", "key ctrl+b ctrl+e", "b1C@ -"},
        {"select all and replace", "key ctrl+a x", "x"},
        // Keypad digits with Num Lock on, as the keypad's own KeySyms.
        {"keypad", "key Num_Lock KP_7 KP_Add Num_Lock", "x7+"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(Types(row.gesture, row.text)) << Text();
    }
}

TEST_F(X11EditGerman, AltGrAndDeadKeysGiveTheLayoutsCharacters)
{
    struct Row
    {
        const char* name;
        std::string gesture;
        std::string text;
    };
    const Row rows[] = {
        // The German layout swaps y and z, and has its umlauts on keys of their own.
        {"plain keys", "key y z odiaeresis ssharp", "yzöß"},
        {"altgr q", "keydown ISO_Level3_Shift key q keyup ISO_Level3_Shift", "yzöß@"},
        {"altgr e", "keydown ISO_Level3_Shift key e keyup ISO_Level3_Shift", "yzöß@€"},
        {"altgr brackets", "keydown ISO_Level3_Shift key 8 9 keyup ISO_Level3_Shift", "yzöß@€[]"},
        // The dead key types nothing by itself; the input method composes it with the next key.
        {"dead acute then e", "key dead_acute e", "yzöß@€[]é"},
        {"dead grave then shift a", "key dead_grave shift+a", "yzöß@€[]éÀ"},
        // The X compose tables make an apostrophe of the acute alone.
        {"dead acute then space", "key dead_acute space", "yzöß@€[]éÀ'"},
        // One character each: one Backspace takes each away.
        {"backspace", "key BackSpace BackSpace BackSpace", "yzöß@€[]"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(Types(row.gesture, row.text)) << Text();
    }
}

TEST_F(X11EditUS, ALayoutSwitchedWhileTheEditorIsOpenTypesAtOnce)
{
    ASSERT_TRUE(Types("key y", "y"));
    SetLayout("de");
    XSync(x11->GetDisplay(), False);
    EXPECT_TRUE(Types("keydown ISO_Level3_Shift key e keyup ISO_Level3_Shift", "y€")) << Text();
    SetLayout("us");
    XSync(x11->GetDisplay(), False);
    EXPECT_TRUE(Types("key y", "y€y")) << Text();
}

TEST_F(X11EditUS, ACharacterBeyondTheBMPIsOnePairAndOneBackspaceRemovesIt)
{
    ASSERT_TRUE(Types("type --delay 200 'a😀'", "a😀")) << Text();
    const std::u16string units = Units();
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[1], 0xD83D);
    EXPECT_EQ(units[2], 0xDE00);
    EXPECT_EQ(edit->GetCursorPos(), 3);
    // The cursor steps over the pair as one character.
    ASSERT_TRUE(Types("key Left", "a😀"));
    EXPECT_EQ(edit->GetCursorPos(), 1);
    ASSERT_TRUE(Types("key End", "a😀"));
    EXPECT_TRUE(Types("key BackSpace", "a")) << Text();
    EXPECT_EQ(edit->GetCursorPos(), 1);
    // Typed again beyond a maximum length that only one unit fits: nothing enters, not half of it.
    edit->SetMaxLength(2);
    EXPECT_TRUE(Types("type --delay 200 '😀'", "a"));
    EXPECT_TRUE(Types("type --delay 200 'b'", "ab"));
}

// Keys a host forwards (the plug-in adapters' key path) type what the same keys type under X.
TEST_F(X11EditGerman, KeysAHostForwardsTypeAsTheXKeysDo)
{
    const std::string typed = "@€é😀";
    ASSERT_TRUE(Types("keydown ISO_Level3_Shift key q e keyup ISO_Level3_Shift key dead_acute e", "@€é"));
    ASSERT_TRUE(Types("type --delay 200 '😀'", typed));
    const std::u16string fromX = Units();

    edit->SetText(KString());
    KWindowsEditorHost host;
    // A host's character events are UTF-16 units, one event each; the pair's halves come apart.
    for (char16_t unit : fromX)
        EXPECT_TRUE(host.DeliverKeyEvent(root, KSystemEvent::Character, unit));
    EXPECT_EQ(Units(), fromX);
    EXPECT_TRUE(host.DeliverKeyEvent(root, KSystemEvent::KeyDown, 8));
    EXPECT_TRUE(host.DeliverKeyEvent(root, KSystemEvent::KeyUp, 8));
    EXPECT_EQ(Text(), "@€é");
    // A host that hands over a whole code point beyond the basic plane types the same pair.
    EXPECT_TRUE(host.DeliverKeyEvent(root, KSystemEvent::Character, 0x1F600));
    EXPECT_EQ(Units(), fromX);
    EXPECT_TRUE(host.DeliverKeyEvent(root, KSystemEvent::KeyDown, 8));
    EXPECT_TRUE(host.DeliverKeyEvent(root, KSystemEvent::KeyUp, 8));
    EXPECT_EQ(Text(), "@€é");
    // And the X Backspace does the same to what the host typed.
    for (char16_t unit : std::u16string(u"\U0001F600"))
        host.DeliverKeyEvent(root, KSystemEvent::Character, unit);
    EXPECT_TRUE(Types("key BackSpace", "@€é"));
}

}  // namespace
