// Outside input into the edit family (the single-line edit, the combo edit and the multi-line
// edit): descriptions and window states as the bytes of XML documents, hand-made and random, and
// clipboard contents as the bytes another program may leave there. Each gives the one error its
// control may raise, or a clean edit: no NUL and no lone surrogate in the text, the text within
// the maximum length, the cursor and the selection inside it. A load that fails changes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "common/KTestWidgetWindow.h"
#include "common/KTestXML.h"
#include "core/KException.h"
#include "io/KClipboard.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSClipboard.h"
#include "platform/os/KOSFiles.h"
#include "ui/controls/KEdit.h"
#include "ui/controls/KMultiLineEdit.h"
#include "ui/lists/KComboEdit.h"

namespace
{

using KTestWidgets::Ctrl;
using KTestWidgets::NoModifiers;
using KTestWidgets::Shift;

// Feeds hostile or damaged input to the three edit controls listed in Kinds and checks that what
// comes out still obeys their invariants. Make puts a fresh focused edit in a window, a test hands
// it a description, a state, a file or a clipboard text, and Clean checks the text, cursor,
// selection and mask. Take records the edit before a load so that a refused load can be compared
// with it, and Exercise paints and edits the result to bring out damage that a look at the values
// would miss. The random tests use fixed seeds, so a failing round comes back on the next run.
constexpr uint32_t VkBack = 8, VkEnd = 35, VkHome = 36, VkLeft = 37, VkRight = 39, VkPacket = 0xE7;
// Compared word for word with the exception's message, so a change of wording in the control has
// to be made here too.
const char* const kRequiredText = "Could not find required attribute (text).";

// UTF-16 writes a character above U+FFFF as a high half followed by a low half: U+1F600 is D83D
// then DE00. Either half without its partner is not valid text.
bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The kinds of the family, each made the way its description element makes it.
struct Kind
{
    // Doubles as a tag: the tests compare it with "comboedit" to decide whether a refusal is
    // allowed, so a renamed entry needs those comparisons changed as well.
    const char* name;
    std::function<KEdit*(KControl* parent, const KString& id)> make;
};
// Built at the first call and shared afterwards. The order matters, because the test of the
// unclean combo row takes entry 1 and casts it to KComboEdit without a check.
const std::vector<Kind>& Kinds()
{
    static const std::vector<Kind> kinds = {
        {"edit", [](KControl* p, const KString& id) { return new KEdit(p, id, KString(), true); }},
        {"comboedit", [](KControl* p, const KString& id) { return new KComboEdit(p, id, KString()); }},
        {"multilineedit", [](KControl* p, const KString& id) { return new KMultiLineEdit(p, id, KString(), true); }},
    };
    return kinds;
}

// What a failed load must leave as it was.
struct Snapshot
{
    // Kept as code units, so that NULs and lone halves are compared as they are and not as some
    // converted form.
    std::u16string text;
    int32_t cursor, anchor, end, maxLength;
    char16_t mask;
    std::vector<std::u16string> items;

    // Compares member by member, so a field added to the struct is compared automatically, but
    // Take has to fill it.
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(KEdit* edit)
{
    // The values are matched to the fields by position. Cursor, anchor, end and maximum length
    // have the same type, so a swapped pair would still compile. The items stay empty for an edit
    // that is not a combo.
    Snapshot s{edit->GetText().ToU16String(),
               edit->GetCursorPos(),
               edit->GetSelectionAnchor(),
               edit->GetSelectionEnd(),
               edit->GetMaxLength(),
               edit->GetMaskChar(),
               {}};
    if (auto* combo = dynamic_cast<KComboEdit*>(edit))
        for (const KString& item : combo->GetItems())
            s.items.push_back(item.ToU16String());
    return s;
}

// The edit is consistent: a clean text within its maximum length, positions inside it.
::testing::AssertionResult Clean(KEdit* edit)
{
    // Stops at the first broken rule and names the place. It reads the edit through its getters
    // and can be called after any step.
    const std::u16string text = edit->GetText().ToU16String();
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char16_t c = text[i];
        if (c == 0)
            return ::testing::AssertionFailure() << "a NUL at " << i;
        if (IsHigh(c))
        {
            if (i + 1 >= text.size() || !IsLow(text[i + 1]))
                return ::testing::AssertionFailure() << "a lone high surrogate at " << i;
            // Steps over the low half that was just matched; without this the next pass would
            // report it as lone. With a pair at 0 and 1 the loop goes on at 2.
            ++i;
        }
        else if (IsLow(c))
            return ::testing::AssertionFailure() << "a lone low surrogate at " << i;
    }
    // The limit counts UTF-16 units, so a pair takes two. NoLimit goes through the same comparison
    // and therefore has to be a non-negative number no smaller than the text.
    const int64_t length = int64_t(text.size());
    if (edit->GetMaxLength() < 0 || length > edit->GetMaxLength())
        return ::testing::AssertionFailure() << length << " units, maximum " << edit->GetMaxLength();
    // A cursor equal to the length is valid, as it stands after the last unit.
    const int32_t cursor = edit->GetCursorPos();
    if (cursor < 0 || cursor > length)
        return ::testing::AssertionFailure() << "cursor " << cursor << " of " << length;
    // In a text of "a" and one pair the length is 3: positions 0, 1 and 3 pass, while 2 would
    // split the pair. The bounds are tested first so that the index stays inside the text.
    if (cursor > 0 && cursor < length && IsLow(text[size_t(cursor)]))
        return ::testing::AssertionFailure() << "the cursor stands inside a pair at " << cursor;
    int32_t first = 0, last = 0;
    // The range includes its last unit, so for "abcdef" the widest valid selection is 0..5, and
    // last equal to the length is already an error. When GetSelectionRange answers false there is
    // no selection to check.
    if (edit->GetSelectionRange(first, last) && (first < 0 || last >= length || first > last))
        return ::testing::AssertionFailure() << "selection " << first << ".." << last << " of " << length;
    // The mask is a single code unit and cannot hold a pair, so either half would put an invalid
    // text on the screen. Zero passes.
    const char16_t mask = edit->GetMaskChar();
    if (IsHigh(mask) || IsLow(mask))
        return ::testing::AssertionFailure() << "a surrogate half as the mask";
    return ::testing::AssertionSuccess();
}

// Parses the bytes as a document; false when the parser refuses them (by answer or by error).
bool Parse(KXMLItem& item, const std::string& bytes)
{
    // Both ways of refusing become one answer for the callers. Exceptions of other types are not
    // caught and fail the test.
    try
    {
        return KTestXML::ParseText(item, bytes);
    }
    catch (const KException&)
    {
        return false;
    }
}

class EditFuzz : public KTestWidgets::Fixture
{
protected:
    // A focused edit of the kind in a fresh window (the window before goes).
    KEdit* Make(const Kind& kind, int32_t height = 24)
    {
        // Any edit from an earlier call is gone after this, so callers must not keep its pointer.
        // The pump finishes the old window's events before the new one is made, and the focus
        // comes after the layout because Exercise and the paste tests send their keys to the
        // focused control.
        windowsMade.clear();
        Pump();
        KWindow* window = Window(200, height);
        KEdit* edit = kind.make(window, KString("e"));
        Relayout();
        edit->SetFocus();
        Pump();
        return edit;
    }
    // The description's outcome: applied and clean, or the combo's one error with nothing changed.
    void LoadDescription(const Kind& kind, KEdit* edit, KXMLItem& element, bool asState)
    {
        // Must be taken before the load, as it is the reference for the "nothing changed" check in
        // the handler.
        const Snapshot before = Take(edit);
        try
        {
            if (asState)
                edit->LoadState(&element);
            else
                edit->LoadFromXml(&element);
        }
        catch (const KException& e)
        {
            // The expectations do not end the function, so a wrong refusal is reported with all
            // its details and Clean still runs on the edit afterwards.
            EXPECT_EQ(std::string(kind.name), "comboedit") << "only the combo edit's rows can be refused";
            EXPECT_FALSE(asState) << "a state is never refused";
            EXPECT_EQ(e.GetMessage().ToUTF8(), kRequiredText);
            EXPECT_TRUE(Take(edit) == before) << "a failed description changed the edit";
        }
        EXPECT_TRUE(Clean(edit));
    }
    // Painting and editing on whatever came out.
    void Exercise(KEdit* edit)
    {
        // The picture itself is dropped; the point is that painting copes with whatever text, mask
        // and selection the input has left.
        Picture(edit);
        KeyPress(VkEnd, Shift);
        KeyPress(VkLeft);
        KeyPress(VkBack);
        // One key event brings three units, a letter and a pair, so a maximum length can fall
        // inside the pair. Clean at the end would then report a lone half if the insertion had cut
        // it there.
        KeyPress(VkPacket, NoModifiers, u"q\xD83D\xDE00");
        KeyPress(VkHome, Shift);
        KeyPress(VkRight);
        EXPECT_TRUE(Clean(edit));
    }
};

// Attribute values as the bytes of a document: character references to NUL, to surrogate halves
// and beyond Unicode, and malformed UTF-8.
const std::vector<std::string>& TextPieces()
{
    // The random test joins up to four of these into one value, so halves and cut sequences also
    // meet neighbours that may complete or break them. A raw quote or angle bracket can end the
    // value early, which gives the parser broken documents too.
    static const std::vector<std::string> pieces = {
        "abc",
        "\xF0\x9F\x98\x80",
        "&#0;",
        "&#x0;",
        "&#xD800;",
        "&#xDBFF;",
        "&#xDC00;",
        "&#xDFFF;",
        "&#xD83D;&#xDE00;",
        "&#x110000;",
        "&#xFFFF;",
        "&#x1F600;",
        "&#9;",
        "&#10;",
        "&amp;",
        "&lt;",
        "&#;",
        "&#xZZ;",
        "&unknown;",
        "\xC3(",
        "\xED\xA0\x80",
        "\xED\xBF\xBF",
        "\xF4\x90\x80\x80",
        "\xC0\xAF",
        "\xFF",
        "\xFE\xFF",
        "\xE2\x82",
        "\x01",
        "\n",
        " ",
        "\xC2\xA0",
        "\"",
        "'",
        "<",
        ">",
        "-",
        "9",
        "\xE2\x97\x8F",
    };
    return pieces;
}
const std::vector<std::string>& NumberPieces()
{
    // Includes the ends of the 32-bit range and their neighbours: 2147483647 still fits a signed
    // 32-bit number, 2147483648 does not. Pieces are joined as well, so "-1" and "3" can become
    // "-13" and "1" and "-1" the malformed "1-1".
    static const std::vector<std::string> pieces = {
        "-1",
        "0",
        "1",
        "3",
        "-2147483648",
        "2147483647",
        "2147483648",
        "-2147483649",
        "4294967296",
        "99999999999999999999",
        "-99999999999999999999",
        "1e3",
        "0x10",
        " 7",
        "",
        "x",
        "3.5",
        "&#0;",
        "\xFF",
        "+5",
        "--1",
        "007",
    };
    return pieces;
}
// The text attribute is listed twice so that it is drawn in 2 of 13 picks, twice as often as any
// other.
const char* const kAttributes[] = {
    "maxlength", "cursorpos", "selectionstart", "selectionend", "text",       "text", "showchar",
    "filter",    "readonly",  "multiline",      "wraplines",    "centertext", "hint"};
// The flags such as readonly count as numbers here. An attribute added to the list above but not
// to this one gets values from the text pool or random units.
bool IsNumberAttribute(const std::string& name)
{
    return name == "maxlength" || name == "cursorpos" || name == "selectionstart" || name == "selectionend" ||
           name == "readonly" || name == "multiline" || name == "wraplines" || name == "centertext";
}

TEST_F(EditFuzz, HandMadeDescriptionsGiveTheirErrorOrACleanEdit)
{
    // The descriptions have the neutral element name x, as they are handed straight to an edit
    // that already exists and are not used to create one.
    const struct
    {
        const char* name;
        std::string xml;
        // The combo edit refuses it for a row without text; the others take it.
        bool comboRefuses;
    } cases[] = {
        {"negative and extreme positions",
         "<x text='abcdef' cursorpos='-5' selectionstart='-2147483648' selectionend='2147483647'/>", false},
        {"negative maximum length", "<x text='abcdef' maxlength='-1'/>", false},
        {"maximum length beyond 32 bits", "<x text='abcdef' maxlength='99999999999999999999' cursorpos='4294967299'/>",
         false},
        {"a maximum length that cuts a pair", "<x text='a&#x1F600;b' maxlength='2' cursorpos='2'/>", false},
        {"a NUL in the text", "<x text='a&#0;b' cursorpos='3'/>", false},
        {"lone surrogates in the text", "<x text='&#xD800;a&#xDC00;b&#xDBFF;' selectionstart='0' selectionend='9'/>",
         false},
        {"a pair made of two references", "<x text='&#xD83D;&#xDE00;' cursorpos='1'/>", false},
        {"a reference beyond Unicode", "<x text='a&#x110000;b'/>", false},
        {"malformed UTF-8", "<x text='\xC3(\xED\xA0\x80\xF4\x90\x80\x80\xC0\xAF\xFF'/>", false},
        {"a cut UTF-8 sequence at the end", "<x text='ab\xE2\x82'/>", false},
        {"a surrogate half as the mask", "<x text='secret' showchar='&#xD800;'/>", false},
        {"a NUL as the mask", "<x text='secret' showchar='&#0;'/>", false},
        {"rows with unclean texts", "<x><items><item text='a&#0;&#xD800;'/><item text='\xFF\xFE'/></items></x>", false},
        {"a row without text", "<x text='changed' maxlength='2'><items><item text='a'/><item/></items></x>", true},
        {"a row whose text is only in another attribute", "<x><items><item value='a'/></items></x>", true},
        {"rows nested deeper are not rows", "<x><items><group><item/></group></items></x>", false},
    };
    // All kinds take the same descriptions, so the items element also reaches edits that have no
    // rows and must leave them clean.
    for (const Kind& kind : Kinds())
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
            KEdit* edit = Make(kind);
            if (auto* combo = dynamic_cast<KComboEdit*>(edit))
            {
                KStringList rows;
                // Gives a refused load something to lose: if the rows were cleared before the
                // error, the snapshot would differ.
                rows.Add(KString("kept"));
                combo->SetItems(rows);
            }
            edit->SetText(KString("before"));
            // Cursor and selection get values away from their defaults, so that a load that resets
            // them before failing is noticed.
            edit->SetCursorPos(3);
            edit->SetSelection(1, 3);
            KXMLItem element;
            if (!Parse(element, c.xml))
            {
                // Refused by the parser: nothing reached the edit.
                EXPECT_EQ(edit->GetText().ToUTF8(), "before");
                continue;
            }
            const Snapshot before = Take(edit);
            const bool combo = std::string(kind.name) == "comboedit";
            try
            {
                edit->LoadFromXml(&element);
                // Fails when a refusal was due and did not come; the handler covers the opposite
                // case. For "a row without text" the combo has to throw, while the other two kinds
                // must take the same description.
                EXPECT_FALSE(combo && c.comboRefuses) << "the row without text was taken";
            }
            catch (const KException& e)
            {
                EXPECT_TRUE(combo && c.comboRefuses) << e.GetMessage().ToUTF8();
                EXPECT_EQ(e.GetMessage().ToUTF8(), kRequiredText);
                EXPECT_TRUE(Take(edit) == before) << "a failed description changed the edit";
            }
            EXPECT_TRUE(Clean(edit));
            Exercise(edit);
        }
}

// Code units that the parser never makes from a document (it keeps character references as they
// are) but that a tree built in code, a state or another program's text can hold.
std::u16string RandomUnits(const std::function<size_t(size_t)>& below)
{
    // Both units of a valid pair, D83D and DE00, are in the table, so real pairs turn up by chance
    // among the lone halves.
    static const char16_t units[] = {0,      u'a',   u'Z', u' ', u'\n',  0xD800, 0xDBFF, 0xDC00,
                                     0xDFFF, 0x25CF, u'-', u'9', 0xFFFF, 0xFFFE, 0xD83D, 0xDE00};
    std::u16string text;
    // Gives 0 to 9 units, so an empty value is among the cases.
    const size_t n = below(10);
    for (size_t i = 0; i < n; ++i)
        text += units[below(sizeof(units) / sizeof(units[0]))];
    return text;
}

// The length is passed explicitly because a NUL may stand anywhere in the units and must not end
// the text.
KString FromUnits(const std::u16string& units) { return KString::FromUTF16(units.data(), int(units.size())); }

TEST_F(EditFuzz, RandomDescriptionsAndStatesGiveTheirErrorOrACleanEdit)
{
    // The standard fixes the number sequence of mt19937 for a seed, so the rounds are repeatable.
    // Adding or removing a draw shifts all later ones, and a failure noted by its round number
    // then belongs to other input.
    std::mt19937 generator(20240917);
    // Gives 0 to n - 1; n must not be 0, as the remainder would be undefined.
    const std::function<size_t(size_t)> below = [&](size_t n) { return size_t(generator() % n); };
    const auto pick = [&](const std::vector<std::string>& pool) { return pool[below(pool.size())]; };
    const size_t attributeCount = sizeof(kAttributes) / sizeof(kAttributes[0]);
    int loaded = 0;
    for (const Kind& kind : Kinds())
    {
        SCOPED_TRACE(kind.name);
        // One edit lives through all 300 rounds of its kind, so a load starts from whatever the
        // earlier ones left behind.
        KEdit* edit = Make(kind);
        for (int round = 0; round < 300; ++round)
        {
            SCOPED_TRACE(round);
            KXMLItem element(KString("x"));
            const bool rows = below(2) == 0;
            // Even rounds go through the parser as bytes, odd rounds build the tree directly and
            // so reach the edit with units a document could not deliver.
            if (round % 2 == 0)
            {
                // The bytes of a document.
                std::string xml = "<x";
                const int attributes = int(below(7));
                for (int i = 0; i < attributes; ++i)
                {
                    // The same name can be drawn more than once, which gives a document with a
                    // repeated attribute.
                    const std::string name = kAttributes[below(attributeCount)];
                    std::string value;
                    const int pieces = 1 + int(below(4));
                    for (int p = 0; p < pieces; ++p)
                        value += IsNumberAttribute(name) && below(4) != 0 ? pick(NumberPieces()) : pick(TextPieces());
                    xml += " " + name + "=\"" + value + "\"";
                }
                xml += ">";
                if (rows)
                {
                    xml += "<items>";
                    const int count = int(below(6));
                    for (int i = 0; i < count; ++i)
                        xml += below(12) == 0 ? std::string("<item/>") : "<item text=\"" + pick(TextPieces()) + "\"/>";
                    xml += "</items>";
                }
                xml += "</x>";
                // A refused document leaves the edit untouched, so skipping the reset of the limit
                // at the end of the round loses nothing.
                if (!Parse(element, xml))
                    continue;
            }
            else
            {
                // A tree of code units.
                const int attributes = int(below(7));
                for (int i = 0; i < attributes; ++i)
                {
                    const std::string name = kAttributes[below(attributeCount)];
                    const KString value = IsNumberAttribute(name) && below(2) == 0
                                              ? KString::FromUTF8(pick(NumberPieces()).c_str())
                                              : FromUnits(RandomUnits(below));
                    element.SetAttribute(KString::FromUTF8(name.c_str()), value);
                }
                if (rows)
                {
                    KXMLItem* items = element.AddSubItem(KString("items"));
                    const int count = int(below(6));
                    for (int i = 0; i < count; ++i)
                    {
                        KXMLItem* item = items->AddSubItem(KString("item"));
                        if (below(12) != 0)
                            item->SetAttribute(KString("text"), FromUnits(RandomUnits(below)));
                    }
                }
            }
            ++loaded;
            // About one load in three goes in as a state, where a row without text must not raise
            // the error.
            LoadDescription(kind, edit, element, below(3) == 0);
            // Painting and typing run on rounds 0, 25, 50 and so on, unless the parser refused
            // that round's document.
            if (round % 25 == 0)
                Exercise(edit);
            // The next round starts without a limit, so that texts can grow again.
            edit->SetMaxLength(KEdit::NoLimit);
            if (HasFatalFailure())
                return;
        }
    }
    EXPECT_GT(loaded, 0) << "every document was refused: the loads were never exercised";
}

TEST_F(EditFuzz, AComboRowWithAnUncleanTextIsChosenAsACleanText)
{
    auto* combo = static_cast<KComboEdit*>(Make(Kinds()[1]));
    KStringList rows;
    // Six units: a, NUL, b, a lone high half, c and a lone low half. The literal is split before
    // the c because c is a hexadecimal digit and would otherwise become part of the escape; the
    // explicit count carries the text past the NUL.
    rows.Add(FromUnits(std::u16string(u"a\0b\xD800"
                                      u"c\xDC00",
                                      6)));
    combo->SetItems(rows);
    KeyPress(KWin::VK_DOWN);
    ASSERT_TRUE(combo->GetMenu().IsMenuOpen());
    // Home marks the first row whatever was marked at opening, and Enter chooses it. The text must
    // come out as "abc", with the NUL and both lone halves dropped.
    KeyPress(KWin::VK_HOME);
    KeyPress(KWin::VK_RETURN);
    EXPECT_EQ(combo->GetText().ToU16String(), u"abc");
    EXPECT_TRUE(Clean(combo));
}

TEST_F(EditFuzz, DamagedStateFilesLeaveTheEditCleanAndKeepItsText)
{
    std::mt19937 generator(77);
    const auto below = [&](size_t n) { return size_t(generator() % n); };
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    // The element is named e after the id that Make gives the edit. The list has unclean texts,
    // documents cut short, a foreign root element, raw non-XML bytes whose length is given because
    // they contain NULs, and an empty file.
    std::vector<std::string> files = {
        head + "<ControlState><e text=\"a&#0;b&#xD800;c\"/></ControlState>",
        head + "<ControlState><e text=\"\xED\xA0\x80\xFF\xC3(\"/></ControlState>",
        head + "<ControlState><e text=\"&#x110000;\"/></ControlState>",
        head + "<ControlState><e text=\"x\"",
        head + "<ControlState><e text='unterminated/></ControlState>",
        head + "<Other><e text=\"foreign\"/></Other>",
        std::string("\xFF\xFE<\0C\0", 6),
        "",
    };
    for (int i = 0; i < 40; ++i)
    {
        // A good file with bytes flipped or cut.
        std::string bytes = head + "<ControlState><e text=\"" + TextPieces()[below(TextPieces().size())] +
                            "kept\" selectionstart=\"3\"/></ControlState>";
        // Either one byte is replaced, possibly by the same value, or the file is cut. The new
        // length is always below the old one, so a cut file loses at least its last byte.
        if (below(2) == 0)
            bytes[below(bytes.size())] = char(generator());
        else
            bytes.resize(below(bytes.size()));
        files.push_back(bytes);
    }
    for (const Kind& kind : Kinds())
        for (size_t f = 0; f < files.size(); ++f)
        {
            SCOPED_TRACE(std::string(kind.name) + " file " + std::to_string(f));
            KEdit* edit = Make(kind);
            edit->SetText(KString("start"));
            // The state file belongs to the root control, so its path is asked there and not from
            // the edit.
            KControl* root = edit->GetRoot();
            const std::string path = root->GetStateFileName().ToUTF8();
            // The part before the last slash is the directory, which has to exist before fopen can
            // create the file in it.
            ASSERT_TRUE(KOS::CreateDirectory(path.substr(0, path.rfind('/'))));
            {
                // Binary mode writes the bytes unchanged, line ends included, and the file is
                // closed before the root reads it.
                std::FILE* out = std::fopen(path.c_str(), "wb");
                ASSERT_NE(out, nullptr) << path;
                std::fwrite(files[f].data(), 1, files[f].size(), out);
                std::fclose(out);
            }
            const int32_t answer = root->LoadStateFile();
            // Two answers are allowed: after 1 the edit must still show "start", after 0 the text
            // may have changed but has to be clean.
            EXPECT_TRUE(answer == 0 || answer == 1);
            if (answer == 1)
            {
                EXPECT_EQ(edit->GetText().ToUTF8(), "start") << "a file that could not be read changed the text";
            }
            EXPECT_TRUE(Clean(edit));
            Exercise(edit);
            // The window must not save over the test's next file.
            windowsMade.clear();
            Pump();
            // Comes after the window is gone, as a window that saves on closing would otherwise
            // leave a file behind for the next pass.
            std::remove(path.c_str());
        }
}

// Raw bytes of one clipboard format, as another program may leave them.
void PutBytes(uint32_t format, const std::string& bytes)
{
    // The exact size is passed and no terminator is added, so the reader has to cope with its
    // absence. A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_TRUE(KOS::Clipboard().Put(format, bytes.data(), bytes.size()).Ok());
}
std::string Utf16Bytes(const std::u16string& units)
{
    std::string bytes;
    // Low byte first: the unit D83D becomes the bytes 3D D8. No terminating zero is written.
    for (char16_t u : units)
    {
        bytes += char(u & 0xFF);
        bytes += char(u >> 8);
    }
    return bytes;
}

TEST_F(EditFuzz, ClipboardContentsPasteAsACleanText)
{
    // The format decides how the bytes are read. The odd case has five bytes, two whole units and
    // one left over, and the malformed 8-bit text gives its length of 15 because a NUL stands
    // inside it.
    const struct
    {
        const char* name;
        uint32_t format;
        std::string bytes;
    } contents[] = {
        {"UTF-16 with NULs inside", KOS::kClipboardUnicodeText, Utf16Bytes(std::u16string(u"a\0b", 3))},
        {"UTF-16 lone surrogates", KOS::kClipboardUnicodeText, Utf16Bytes(u"\xD800x\xDC00y\xDBFF")},
        {"UTF-16 ending in a high half", KOS::kClipboardUnicodeText, Utf16Bytes(u"ab\xD83D")},
        {"UTF-16 of an odd byte count", KOS::kClipboardUnicodeText, Utf16Bytes(u"ab") + "c"},
        {"UTF-16 without a terminator", KOS::kClipboardUnicodeText, Utf16Bytes(u"no end")},
        {"UTF-16 pairs and line feeds", KOS::kClipboardUnicodeText, Utf16Bytes(u"\xD83D\xDE00\r\n\t\xD83D\xDE00")},
        {"8-bit malformed UTF-8", KOS::kClipboardText, std::string("\xC3(\xED\xA0\x80\xF4\x90\x80\x80\xFF\0tail", 15)},
        {"8-bit high bytes", KOS::kClipboardText, "\x80\x9F\xA0\xFF"},
        {"empty", KOS::kClipboardUnicodeText, ""},
    };
    for (const Kind& kind : Kinds())
        for (const auto& c : contents)
        {
            SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
            KEdit* edit = Make(kind);
            edit->SetText(KString("ab"));
            // The cursor stands between the two letters, so the paste has text on both sides and a
            // half at either end of it meets a neighbour.
            edit->SetCursorPos(1);
            PutBytes(c.format, c.bytes);
            KeyPress('V', Ctrl);
            EXPECT_TRUE(Clean(edit));
            // The context menu's paste takes the same way.
            edit->SetMaxLength(5);
            edit->OnContextMenuCommand(KEdit::CommandPaste);
            EXPECT_TRUE(Clean(edit));
            Exercise(edit);
        }
}

TEST_F(EditFuzz, AVeryLongClipboardTextPastesWithinTheLimitAndStaysUsable)
{
    // Far longer than any line shown, with pairs straddling the limits tried; the edit measures
    // only what it shows, so the length costs no more than linear work per paint.
    std::u16string units;
    // Every seventh step, from i = 3 on, adds a pair and the others one letter. That makes 1429
    // pairs in 10000 steps and 11429 units in all.
    for (int i = 0; i < 10000; ++i)
        units += (i % 7 == 3) ? std::u16string(u"\xD83D\xDE00") : std::u16string(1, char16_t(u'a' + i % 26));
    // The limit of 4 falls inside the first pair, which takes units 3 and 4, so the paste has to
    // stop at 3 units.
    for (const Kind& kind : Kinds())
        for (const int32_t limit : {KEdit::NoLimit, 1000, 1001, 4})
        {
            SCOPED_TRACE(std::string(kind.name) + " limit " + std::to_string(limit));
            KEdit* edit = Make(kind);
            // Set before the paste, so the cut happens while the text goes in and not afterwards.
            edit->SetMaxLength(limit);
            KClipboardPutText(KString::FromUTF16(units.data(), int(units.size())));
            KeyPress('V', Ctrl);
            EXPECT_TRUE(Clean(edit));
            // Held in 64 bits so that it compares directly with the smaller of the limit and the
            // clipboard's length.
            const int64_t length = edit->GetText().Length();
            EXPECT_GT(length, 0);
            EXPECT_LE(length, std::min<int64_t>(limit, int64_t(units.size())));
            // One unit less than the limit is accepted because a pair that does not fit is left
            // out whole: with a limit of 4 the length is 3. Anything shorter would mean that text
            // was lost.
            EXPECT_GE(length, std::min<int64_t>(limit, int64_t(units.size())) - 1) << "filled up to a pair at most";
            Exercise(edit);
        }
}

}  // namespace
