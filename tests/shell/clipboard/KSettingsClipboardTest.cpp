// The plug-in settings clipboard inside the process: settings copied in one instance and pasted
// into another give it the same settings document and reach its host; what the clipboard holds
// besides one complete, not oversized element "KAudioPluginSettings" changes nothing and is
// reported; a load that fails half-way puts the settings from before back; a copy that cannot
// reach the clipboard raises nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/KPassThroughEffect.h"
#include "common/KTestClipboard.h"
#include "common/KTestXML.h"
#include "core/KException.h"
#include "io/KClipboard.h"
#include "io/KMemoryStream.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSClipboard.h"
#include "plugin/KPluginSystem.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapter.h"
#include "shell/KShellTestSupport.h"
#include "shell/clipboard/KSettingsClipboardTestSupport.h"
#include "ui/controls/KFrameworkDialogs.h"

namespace
{

using KSettingsClipboardTest::Change;
using KTestClipboard::BackendScope;
using KTestXML::SameTree;

using Adapter = KAudioEffectPluginToAudioPluginAdapter;

uint32_t SettingsFormat() { return KRegisterClipboardFormat(KString(Adapter::ClipboardSettingsName)); }

void PutBytes(uint32_t format, const std::string& bytes)
{
    KClipboardPutData(format, KByteBufferRef::Copy(bytes.data(), static_cast<int32_t>(bytes.size())));
}

std::string ClipboardBytes(uint32_t format)
{
    KByteBufferRef bytes = KByteBufferRef::Create();
    KClipboardGetData(format, bytes);
    return std::string(reinterpret_cast<const char*>(bytes.Data()), static_cast<size_t>(bytes.Size()));
}

class SettingsClipboard : public KShellTest::HostFixture
{
protected:
    // The settings document the clipboard carries, as the instance writes it now.
    static std::unique_ptr<KXMLItem> Settings(KKelvaneAudioEffectPlugin& host) { return SaveSettingsOnly(host); }
    // A copy of host's settings as the clipboard text holds it.
    std::string CopiedText(KKelvaneAudioEffectPlugin& host)
    {
        EXPECT_TRUE(host.CopySettingsToClipboard());
        return ClipboardBytes(SettingsFormat());
    }

    KOS::InProcessClipboard store;
    BackendScope scope{store};
    // The host side of the instances that take a paste (the fixture deletes them first).
    KShellTest::RecordingHostAdapter host;
};

TEST_F(SettingsClipboard, CopiedInOneInstanceAndPastedInAnotherGivesTheSameSettings)
{
    KKelvaneAudioEffectPlugin& source = Make();
    KKelvaneAudioEffectPlugin& target = Make();
    target.hostAdapter = &host;
    Change(source);
    const std::unique_ptr<KXMLItem> copied = Settings(source);
    ASSERT_FALSE(SameTree(*copied, *Settings(target))) << "the test must change something";

    ASSERT_TRUE(source.CopySettingsToClipboard());
    KString failure("untouched");
    ASSERT_TRUE(target.PasteSettingsFromClipboard(&failure));
    EXPECT_EQ(failure.ToUTF8(), "untouched") << "no reason on success";
    EXPECT_TRUE(SameTree(*copied, *Settings(target)));
    for (int32_t i = 0; i < source.effect->GetDescriptorCount(); ++i)
        EXPECT_NEAR(target.GetParameter(i), source.GetParameter(i), 1e-6)
            << i << " " << source.GetParameterName(i).ToUTF8();

    // The host learns every pasted value, as after a preset.
    std::vector<double> sent(static_cast<size_t>(target.GetParameterCount()), -1.0);
    for (const auto& [index, value] : host.sent)
        if (index >= 0 && index < target.GetParameterCount())
            sent[static_cast<size_t>(index)] = value;
    for (int32_t i = 0; i < target.GetParameterCount(); ++i)
        EXPECT_EQ(sent[static_cast<size_t>(i)], target.GetParameter(i)) << i;
}

TEST_F(SettingsClipboard, TheClipboardHoldsTheSettingsElementAsUtf8Xml)
{
    KKelvaneAudioEffectPlugin& source = Make();
    Change(source);
    const std::string text = CopiedText(source);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << text.substr(0, 80);
    EXPECT_EQ(text.find('\0'), std::string::npos) << "no terminating zero";

    const std::unique_ptr<KXMLItem> parsed = KTestXML::ParseXml(text);
    EXPECT_EQ(parsed->GetName().ToUTF8(), "KAudioPluginSettings");
    // Apart from its name, the element is the settings document.
    parsed->SetName(KString("settings"));
    EXPECT_TRUE(SameTree(*Settings(source), *parsed));
}

TEST_F(SettingsClipboard, CopyingAgainReplacesWhatWasCopied)
{
    KKelvaneAudioEffectPlugin& source = Make();
    KKelvaneAudioEffectPlugin& target = Make();
    ASSERT_TRUE(source.CopySettingsToClipboard());
    Change(source);
    ASSERT_TRUE(source.CopySettingsToClipboard());
    ASSERT_TRUE(target.PasteSettingsFromClipboard());
    EXPECT_TRUE(SameTree(*Settings(source), *Settings(target)));
}

// Everything but one complete element "KAudioPluginSettings" of at most 4 MB: the target keeps its
// settings, its host hears nothing, and the reason comes back.
TEST_F(SettingsClipboard, WhatIsNoSettingsElementChangesNothingAndIsReported)
{
    KKelvaneAudioEffectPlugin& source = Make();
    KKelvaneAudioEffectPlugin& target = Make();
    target.hostAdapter = &host;
    Change(source);
    const std::string good = CopiedText(source);
    const uint32_t format = SettingsFormat();
    const uint32_t color = KRegisterClipboardFormat(KString(KClipboardColor));
    const std::string noData = "No data present in clipboard. ";
    const std::string notSettings = "The clipboard does not hold plug-in settings.";
    const std::string tooLarge = "The clipboard holds more data than plug-in settings can have.";
    const std::string oversized = good + std::string(size_t(Adapter::MaxPastedSettingsBytes) + 1 - good.size(), ' ');

    struct Case
    {
        const char* what;
        uint32_t format;  // 0: the clipboard's text
        std::string bytes;
        std::string reason;  // "" for the parser's own message
    };
    const std::vector<Case> cases = {
        {"the settings as text only", 0, good, noData},
        {"the settings under another format", color, good, noData},
        {"another root", format, "<settings version=\"1\"/>", notSettings},
        {"the root in other case", format, "<kaudiopluginsettings/>", notSettings},
        {"no tag at all", format, "just some words", ""},
        {"only a declaration", format, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n", ""},
        {"nothing but blanks", format, " \n\t ", notSettings},
        {"cut in half", format, good.substr(0, good.size() / 2), ""},
        {"an element that never closes", format, "<KAudioPluginSettings a=\"1\"><x>", ""},
        {"mismatched tags", format, "<KAudioPluginSettings><a></b></KAudioPluginSettings>", ""},
        {"something after the element", format, good + "<KAudioPluginSettings/>", ""},
        {"binary bytes", format, std::string("\x1F\x8B\x08\x00\xFF\xFE<\x01", 8), ""},
        {"more than 4 MB", format, oversized, tooLarge},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        host.sent.clear();
        const std::unique_ptr<KXMLItem> before = Settings(target);
        if (c.format == 0)
            KClipboardPutText(KString::FromUTF8(c.bytes));
        else
            PutBytes(c.format, c.bytes);

        KString failure;
        EXPECT_FALSE(target.PasteSettingsFromClipboard(&failure));
        if (c.reason.empty())
            EXPECT_FALSE(failure.IsEmpty());
        else
            EXPECT_EQ(failure.ToUTF8(), c.reason);
        EXPECT_TRUE(SameTree(*before, *Settings(target)));
        EXPECT_TRUE(host.sent.empty());
    }

    // Nothing on the clipboard at all; and no place for the reason.
    KOS::InProcessClipboard empty;
    BackendScope nothing(empty);
    KString failure;
    EXPECT_FALSE(target.PasteSettingsFromClipboard(&failure));
    EXPECT_EQ(failure.ToUTF8(), noData);
    EXPECT_FALSE(target.PasteSettingsFromClipboard());
}

// Up to the limit the data is taken, blanks and the terminating zeros other programs add included.
TEST_F(SettingsClipboard, CompleteSettingsUpToTheLimitArePasted)
{
    KKelvaneAudioEffectPlugin& source = Make();
    Change(source);
    const std::string good = CopiedText(source);
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"with a terminating zero", good + std::string(1, '\0')},
        {"with zeros and blanks after it", good + "\n \t" + std::string(3, '\0')},
        {"exactly 4 MB", good + std::string(size_t(Adapter::MaxPastedSettingsBytes) - good.size(), ' ')},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        KKelvaneAudioEffectPlugin& target = Make();
        PutBytes(SettingsFormat(), c.bytes);
        EXPECT_TRUE(target.PasteSettingsFromClipboard());
        EXPECT_TRUE(SameTree(*Settings(source), *Settings(target)));
    }
}

// The editor's copy and paste buttons: a paste that changes nothing tells the user why in the
// error dialog; one that pastes, and every copy, show nothing.
std::vector<std::string>& ErrorsShown()
{
    static std::vector<std::string> shown;
    return shown;
}

void RecordError(const KString& message, int32_t, KControl*, const KString&)
{
    ErrorsShown().push_back(message.ToUTF8());
}

TEST_F(SettingsClipboard, ThePasteButtonTellsWhyNothingWasPasted)
{
    KKelvaneAudioEffectPlugin& source = Make();
    KKelvaneAudioEffectPlugin& target = Make();
    Change(source);
    ErrorsShown().clear();
    const KErrorDialogHandler previous = KSetErrorDialogHandler(&RecordError);

    PutBytes(SettingsFormat(), "<settings version=\"1\"/>");
    const std::unique_ptr<KXMLItem> before = Settings(target);
    target.OnPasteSettings(nullptr);
    EXPECT_EQ(ErrorsShown(), (std::vector<std::string>{"The clipboard does not hold plug-in settings."}));
    EXPECT_TRUE(SameTree(*before, *Settings(target)));

    KClipboardPutText(KString("a text from another program"));
    target.OnPasteSettings(nullptr);
    ASSERT_EQ(ErrorsShown().size(), 2u);
    EXPECT_EQ(ErrorsShown()[1], "No data present in clipboard. ");

    source.OnCopySettings(nullptr);
    target.OnPasteSettings(nullptr);
    KSetErrorDialogHandler(previous);
    EXPECT_EQ(ErrorsShown().size(), 2u) << "a copy and a paste that worked show nothing";
    EXPECT_TRUE(SameTree(*Settings(source), *Settings(target)));
}

// ---------------------------------------------------------------- failures of the instance

// Loads the standard descriptors, then raises when the settings carry "damaged": a broken part of
// the effect's own settings.
class DamagedLoadEffect : public KPassThroughEffect
{
public:
    bool LoadSettings(KXMLItem* element) override
    {
        const bool loaded = KPassThroughEffect::LoadSettings(element);
        if (element != nullptr && element->FindAttribute(KString("damaged")) >= 0)
            KRaise(KString("The effect could not read its settings."));
        return loaded;
    }
};

intptr_t DamagedLoadInterface(KPlugin* effect, int32_t operation, KPluginCallArgs* args)
{
    return KPluginInterfaceDispatch<DamagedLoadEffect>(effect, operation, args);
}

// A clipboard that refuses every copy.
class RefusingClipboard : public KOS::ClipboardBackend
{
public:
    KOS::ClipboardResult Put(uint32_t, const void*, size_t) override
    {
        return KOS::ClipboardResult{KOS::ClipboardStatus::OpenFailed, 0};
    }
    KOS::ClipboardResult Get(uint32_t, std::vector<uint8_t>&) override
    {
        return KOS::ClipboardResult{KOS::ClipboardStatus::NoData, 0};
    }
};

class SettingsClipboardLoads : public ::testing::Test
{
protected:
    void SetUp() override { previousWindows = KSetAudioPluginEditorHost(nullptr); }
    void TearDown() override
    {
        adapters.clear();
        KSetAudioPluginEditorHost(previousWindows);
    }
    Adapter& Make()
    {
        adapters.push_back(std::make_unique<Adapter>());
        Adapter& adapter = *adapters.back();
        adapter.Initialize(KString("TestFX"), KString("Kelvane"), &DamagedLoadInterface, 400, 300);
        adapter.InitProcessing();
        return adapter;
    }
    static std::unique_ptr<KXMLItem> Settings(Adapter& adapter)
    {
        auto settings = std::make_unique<KXMLItem>(KString("settings"));
        KXMLStorage context(settings.get(), 1);
        adapter.StoreSettings(context);
        return settings;
    }

    KTestHome::PrivateHome home{KTestHome::MadeHome | KTestHome::MadeConfig};
    KAudioPluginEditorHost* previousWindows = nullptr;
    KOS::InProcessClipboard store;
    BackendScope scope{store};
    KShellTest::RecordingHostAdapter host;
    std::vector<std::unique_ptr<Adapter>> adapters;
};

TEST_F(SettingsClipboardLoads, ALoadThatFailsHalfWayLeavesTheSettingsFromBefore)
{
    Adapter& source = Make();
    Adapter& target = Make();
    const int32_t gain = KPassThroughEffect::DescriptorGain;
    source.SetParameter(gain, 0.9, false);
    target.SetParameter(gain, 0.25, false);
    const std::unique_ptr<KXMLItem> before = Settings(target);

    ASSERT_TRUE(source.CopySettingsToClipboard());
    std::string text = ClipboardBytes(SettingsFormat());
    text.replace(text.find("<KAudioPluginSettings"), 21, "<KAudioPluginSettings damaged=\"1\"");
    PutBytes(SettingsFormat(), text);

    target.hostAdapter = &host;
    KString failure;
    EXPECT_FALSE(target.PasteSettingsFromClipboard(&failure));
    EXPECT_EQ(failure.ToUTF8(), "The effect could not read its settings.");
    EXPECT_NEAR(target.GetParameter(gain), 0.25, 1e-9) << "the gain the load had already taken is put back";
    EXPECT_TRUE(SameTree(*before, *Settings(target)));
    EXPECT_TRUE(host.sent.empty());

    // The same settings without the damage load.
    ASSERT_TRUE(source.CopySettingsToClipboard());
    EXPECT_TRUE(target.PasteSettingsFromClipboard());
    EXPECT_NEAR(target.GetParameter(gain), 0.9, 1e-9);
    EXPECT_FALSE(host.sent.empty());
}

TEST_F(SettingsClipboardLoads, ACopyTheClipboardRefusesRaisesNothing)
{
    Adapter& source = Make();
    RefusingClipboard refusing;
    BackendScope refused(refusing);
    bool copied = true;
    EXPECT_NO_THROW(copied = source.CopySettingsToClipboard());
    EXPECT_FALSE(copied);
}

// An instance that was never initialised has no effect to store: its copy is an empty element.
TEST_F(SettingsClipboardLoads, AnInstanceWithoutAnEffectCopiesAnEmptyElement)
{
    Adapter empty;
    ASSERT_TRUE(empty.CopySettingsToClipboard());
    const std::unique_ptr<KXMLItem> copied = KTestXML::ParseXml(ClipboardBytes(SettingsFormat()));
    EXPECT_EQ(copied->GetName().ToUTF8(), "KAudioPluginSettings");
    EXPECT_EQ(copied->GetAttributeCount(), 0);
    EXPECT_EQ(copied->GetSubItemCount(), 0);
}

}  // namespace
