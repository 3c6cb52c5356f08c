// Hostile clipboard texts in the pastes the windows offer beside the settings, band, multiparameter
// and analyser clipboards: the colour editor's "KelvaneColor" paste (in the colour editor the style
// configuration opens, inside both modal loops, with the editor and its windows open) and the plain
// text pasted into edits (the colour editor's "hex", the multiparameter editor's name). Nothing
// crashes; a colour document that is not well-formed, or too long, changes no colour; an edit keeps
// one line of printable text within its length; the windows still copy and paste good data, and a
// cancelled colour editor leaves the style's colour as it was.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/KTestClipboard.h"
#include "integration/fuzz/KHostileInputs.h"
#include "integration/fuzz/KHostileWindows.h"
#include "io/KClipboard.h"
#include "io/KXMLWellFormed.h"
#include "platform/os/KOSClipboard.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapterMultiParameterEditor.h"
#include "ui/controls/KColorEditor.h"
#include "ui/controls/KColorSelectButton.h"
#include "ui/controls/KEdit.h"

using namespace KProduct;

namespace
{

using MultiParameterEditor = KAudioEffectPluginToAudioPluginAdapter::MultiParameterEditor;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kMutatedTexts = 24;
#else
constexpr int kMutatedTexts = 64;
#endif

using KHostile::ColourEditor;
using KHostile::StyleWindow;

void PutColour(const std::string& text)
{
    KClipboardPutData(KRegisterClipboardFormat(KString(KClipboardColor)),
                      KByteBufferRef::Copy(text.data(), static_cast<int32_t>(text.size())));
}
std::string HeldColour()
{
    KByteBufferRef bytes = KByteBufferRef::Create();
    KClipboardGetData(KRegisterClipboardFormat(KString(KClipboardColor)), bytes);
    return std::string(reinterpret_cast<const char*>(bytes.Data()), static_cast<size_t>(bytes.Size()));
}

// Plain texts for the edits: long, multi-line, with control and format characters, invalid UTF-8.
std::vector<std::string> HostilePlainTexts()
{
    std::string lines;
    for (int i = 0; i < 10000; ++i)
        lines += "line\r\n";
    return {
        std::string(size_t(8) << 20, 'x'),
        lines,
        std::string("a\0b\x01\x1B[2J\x7F", 9),
        "\xC3\x28\xA0\xA1\xE2\x28\xA1\xF0\x28\x8C\xBC",
        "\xED\xA0\x80\xED\xBF\xBF",
        "\xE2\x80\xAE\xE2\x80\x8B\xEF\xBB\xBF",
        "<KColor>FF00FF00</KColor>",
        "",
        "\t\t\t",
    };
}

// Every character of an edit's text is printable: no line breaks or control characters reach it.
void ExpectOneCleanLine(KEdit* edit, const char* name)
{
    const KString text = edit->GetText();
    if (edit->GetMaxLength() != KEdit::NoLimit)
    {
        EXPECT_LE(text.Length(), edit->GetMaxLength()) << name;
    }
    for (int32_t i = 0; i < text.Length(); ++i)
        EXPECT_GE(static_cast<uint32_t>(text[i]), 0x20u) << name << ": a control character at " << i;
}

class HostilePastes : public KHostile::WindowsOpen
{
protected:
    void SetUp() override
    {
        KHostile::WindowsOpen::SetUp();
        clipboardScope = std::make_unique<KTestClipboard::BackendScope>(store);
    }
    void TearDown() override
    {
        KHostile::WindowsOpen::TearDown();
        clipboardScope.reset();
    }

    KOS::InProcessClipboard store;
    std::unique_ptr<KTestClipboard::BackendScope> clipboardScope;
};

TEST_F(HostilePastes, TheColourEditorRefusesHostileColourDocumentsAndCancelKeepsTheStyle)
{
    KColor styleColour = 0;
    KColor cancelledColour = 1;
    KColor before = 0;
    int refused = 0;
    int texts = 0;
    bool pastedGood = false;
    bool edited = false;
    std::string copy;
    auto step = [](std::function<bool()> ready, std::function<void()> run) {
        return KHostile::Step{std::move(ready), std::move(run)};
    };
    std::vector<KHostile::Step> steps = {
        step([] { return StyleWindow() != nullptr; },
             [&] {
                 auto* button = dynamic_cast<KColorSelectButton*>(Find(StyleWindow(), "maincoloreditor0"));
                 ASSERT_NE(button, nullptr);
                 styleColour = button->GetColor();
                 QueueClick(button);
             }),
        step([] { return ColourEditor() != nullptr; },
             [&] {
                 KColorEditor* editor = ColourEditor();
                 editor->SetColor(KColor(0x80402010u), true);
                 before = editor->GetColor();
                 editor->CopyToClipboard();
                 copy = HeldColour();
                 ASSERT_NE(copy.find("KColor"), std::string::npos) << copy;
                 std::vector<std::string> list =
                     KHostile::ClipboardTexts(copy, "KColor", {"KColor", "value"}, 4646, kMutatedTexts);
                 list.push_back(std::string(size_t(KColorEditor::MaxClipboardBytes) + 1, ' ') + copy);
                 for (const std::string& text : list)
                 {
                     ++texts;
                     PutColour(text);
                     editor->PasteFromClipboard();
                     const bool refusedText =
                         text.size() > size_t(KColorEditor::MaxClipboardBytes) ||
                         !KIsWellFormedXml(reinterpret_cast<const uint8_t*>(text.data()), text.size());
                     if (refusedText)
                     {
                         ++refused;
                         EXPECT_EQ(editor->GetColor(), before)
                             << "a refused text changed the colour: " << text.size() << " bytes";
                     }
                     // The next text starts from the same colour.
                     editor->SetColor(before, true);
                 }
                 // Plain texts typed into "hex" by a paste: one clean line, the editor still works.
                 for (const std::string& text : HostilePlainTexts())
                 {
                     KClipboardPutText(KString::FromUTF8(text));
                     editor->GetHexEdit()->PasteFromClipboard();
                     ExpectOneCleanLine(editor->GetHexEdit(), "hex");
                 }
                 // A good copy still pastes.
                 editor->SetColor(KColor(0xFF000000u), true);
                 PutColour(copy);
                 editor->PasteFromClipboard();
                 pastedGood = editor->GetColor() == before;
                 edited = true;
                 QueueClick(Find(editor, "buttoncancel"));
             }),
        step([] { return ColourEditor() == nullptr; },
             [&] {
                 auto* button = dynamic_cast<KColorSelectButton*>(Find(StyleWindow(), "maincoloreditor0"));
                 ASSERT_NE(button, nullptr);
                 cancelledColour = button->GetColor();
                 QueueClick(Find(StyleWindow(), "cancel"));
             }),
    };
    InStyleConfiguration(std::move(steps), [&] {
        if (KColorEditor* editor = ColourEditor())
            QueueClick(Find(editor, "buttoncancel"));
        else if (KBaseStyleConfiguration* style = StyleWindow())
            QueueClick(Find(style, "cancel"));
    });
    ASSERT_TRUE(edited) << "the colour editor opened";
    EXPECT_GE(refused, 8) << "of " << texts << " texts";
    EXPECT_TRUE(pastedGood) << "a good copy pastes after the hostile ones";
    EXPECT_EQ(ColourEditor(), nullptr);
    EXPECT_EQ(StyleWindow(), nullptr);
    EXPECT_EQ(cancelledColour, styleColour) << "the cancelled colour editor left the style's colour";
}

TEST_F(HostilePastes, TheMultiParameterNameTakesHostileTextAsOneCleanLine)
{
    auto* editor = dynamic_cast<MultiParameterEditor*>(Host()->GetOpenMultiParameterEditor(0));
    ASSERT_NE(editor, nullptr);
    KEdit* name = editor->GetNameEdit();
    ASSERT_NE(name, nullptr);
    const std::vector<uint8_t> state = SaveState();
    for (const std::string& text : HostilePlainTexts())
    {
        SCOPED_TRACE(text.size());
        name->SetText(KString());
        KClipboardPutText(KString::FromUTF8(text));
        name->PasteFromClipboard();
        ExpectOneCleanLine(name, "name");
        Idle(1);
    }
    // The host's state still saves and loads; the first state loads back.
    EXPECT_TRUE(LoadState(SaveState()));
    EXPECT_TRUE(LoadState(state));
    Idle(2);
    EXPECT_EQ(KProduct::StateText(SaveState()), KProduct::StateText(state));
}

}  // namespace
