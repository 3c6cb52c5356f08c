// The shipped presets in the product with its editor open and audio running, as a VST 2.4 host
// drives it: every factory preset of the new presets file loads, keeps the audio finite and is
// what the state saves next; and with the shipped active-presets file in the user's folder, each
// entry picked on the simple page by a posted click loads its settings and shows its named knobs.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "common/KTestFiles.h"
#include "integration/editor/KEditorSuites.h"
#include "integration/editor/KInProcessProduct.h"
#include "io/KHexaStream.h"
#include "io/KMemoryStream.h"
#include "io/KXMLItem.h"
#include "plugin/KStoreContext.h"
#include "presets/KPresetManager.h"
#include "shell/KMultiParameter.h"
#include "ui/controls/KSelector.h"

namespace
{

// Compares what the plug-in saves with what the shipped files hold, by parsing both sides to XML
// and writing them out again as text. The fixture puts the active-presets file in place around the
// product's life and offers helpers that play audio, find controls and read back the state. Each
// test opens the editor on a headless parent, then for each preset loads it, idles the editor,
// plays blocks and reads the state. The two tests differ in the way in: a call to the preset
// manager, or mouse events on the selector.
const std::string Resources = std::string(KORVANTA_FIXTURES) + "/../../resources";

std::string Compact(const KXMLItem& item)
{
    KMemoryStream stream;
    item.Write(stream, true, KString("utf-8"));
    return std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
}

// A parse failure marks the test as failed but still returns a non-null, possibly incomplete item,
// so callers can dereference the result. EXPECT is needed because ASSERT cannot be used in a
// function that returns a value.
std::unique_ptr<KXMLItem> Parse(const uint8_t* bytes, size_t size)
{
    KMemoryStream stream;
    stream.Write(bytes, static_cast<int32_t>(size));
    stream.Seek(0, KStream::FromStart);
    auto root = std::make_unique<KXMLItem>();
    EXPECT_TRUE(root->LoadFromStream(stream));
    return root;
}

// The band curve of a settings element: its "Graph" child.
std::string Graph(const KXMLItem& settings)
{
    const KXMLItem* graph = settings.FindSubItem(KString("Graph"));
    // The placeholder is not XML, so a curve missing on one side only fails the comparison instead
    // of dereferencing null.
    return graph != nullptr ? Compact(*graph) : std::string("(no Graph)");
}

class ShippedPresetsInProcess : public KInProcess::Product
{
protected:
    void BeforeProduct() override
    {
        // The second test never fills the host's activePresets itself; it relies on the product
        // having read this file.
        KEditorHost::WriteActivePresets(KTestFiles::ReadText(Resources + "/KOrvantapresets.active"));
    }
    void TearDown() override
    {
        // The product goes first, so its file is still there for as long as it runs.
        KInProcess::Product::TearDown();
        KEditorHost::RemoveActivePresets();
    }
    KControl* Root() const
    {
        return plugin->editor != nullptr ? static_cast<KControl*>(plugin->editor->GetWindow()) : nullptr;
    }
    KControl* Find(KControl* in, const std::string& id) const
    {
        // Accepts a null parent, so a lookup under Root() gives null when no editor is open.
        return in != nullptr ? KFindControlById(in, KString::FromUTF8(id)) : nullptr;
    }
    // Blocks of a full-scale mix of 50 Hz, 1 kHz and 12 kHz; false when an output was not finite.
    bool Play(int blocks)
    {
        bool finite = true;
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < kFrames; ++i)
            {
                // phase_ carries on over blocks and calls, so the sines have no jump at block
                // borders. Frame 441 is t = 0.01 s, half a cycle of the 50 Hz sine.
                const double t = double(phase_ + i) / 44100.0;
                // Three sines of 0.3 can never add up to more than 0.9.
                const auto s =
                    static_cast<float>(0.3 * std::sin(2.0 * M_PI * 50.0 * t) + 0.3 * std::sin(2.0 * M_PI * 1000.0 * t) +
                                       0.3 * std::sin(2.0 * M_PI * 12000.0 * t));
                input[0][size_t(i)] = s;
                // The second channel is the first inverted, so the two differ at every non-zero
                // sample while their sum is zero.
                input[1][size_t(i)] = -s;
            }
            phase_ += kFrames;
            Process();
            for (const std::vector<float>& channel : output)
                for (float v : channel)
                    finite = finite && std::isfinite(v);
        }
        return finite;
    }
    std::unique_ptr<KXMLItem> SavedState()
    {
        const std::vector<uint8_t> state = SaveState();
        // The root of the state is the settings element itself, so its Graph child and attributes
        // are read just as those of a preset element are.
        return Parse(state.data(), state.size());
    }
    int64_t phase_ = 0;
};

TEST_F(ShippedPresetsInProcess, EveryFactoryPresetLoadsWhileTheEditorIsOpenAndTheStateSavesIt)
{
    KKelvaneAudioEffectPlugin* host = Host();
    ASSERT_NE(host, nullptr);
    KTestHost::HeadlessParent parent;
    ASSERT_TRUE(OpenEditor(parent));
    Idle(2);
    ASSERT_TRUE(Play(8));

    KXMLItem file;
    ASSERT_TRUE(host->presetManager.LoadPresetsFile(file));
    KList<KXMLItem*> presets;
    KPresetManagerBase::CollectPresets(file, presets);
    // A lower bound keeps the loop from passing on an empty or nearly empty file.
    ASSERT_GE(presets.Count(), 15);
    // The index i addresses both this list and the manager's own presets, so the counts have to
    // agree first.
    ASSERT_EQ(host->presetManager.CountPresets(), presets.Count());
    for (int32_t i = 0; i < presets.Count(); ++i)
    {
        const KXMLItem& preset = *presets[i];
        SCOPED_TRACE(preset.GetAttributeOrDefault(KString("name"), KString()).ToUTF8());
        ASSERT_TRUE(host->presetManager.ApplyPresetByIndex(Root(), i));
        Idle();
        EXPECT_TRUE(Play(16));
        Idle();
        const std::unique_ptr<KXMLItem> state = SavedState();
        EXPECT_EQ(Graph(*state), Graph(preset));
        // An attribute absent on both sides reads as an empty string and counts as equal.
        EXPECT_EQ(state->GetAttributeOrDefault(KString("parametermodeEnum"), KString()),
                  preset.GetAttributeOrDefault(KString("parametermodeEnum"), KString()));
        EXPECT_EQ(state->GetAttributeOrDefault(KString("parametergain"), KString()),
                  preset.GetAttributeOrDefault(KString("parametergain"), KString()));
    }
    // The parent is a local that is gone before TearDown runs, so the editor is closed while it
    // still exists.
    Dispatch(KVst2::effEditClose);
}

TEST_F(ShippedPresetsInProcess, EachActiveEntryPickedOnTheSimplePageLoadsItAndShowsItsKnobs)
{
    KKelvaneAudioEffectPlugin* host = Host();
    ASSERT_NE(host, nullptr);
    const std::unique_ptr<KXMLItem> file = std::make_unique<KXMLItem>();
    ASSERT_TRUE(file->LoadFromFile(KString::FromUTF8(Resources + "/KOrvantapresets.active")));
    std::vector<std::string> names;
    std::vector<std::unique_ptr<KXMLItem>> settings;
    KXMLItem::Iterator entries(file.get(), KString("preset"));
    while (KXMLItem* entry = entries.Next())
    {
        names.push_back(entry->GetAttributeOrDefault(KString("Name"), KString()).ToUTF8());
        const std::string digits = entry->GetText().ToUTF8();
        KMemoryStream encoded;
        encoded.Write(digits.data(), static_cast<int32_t>(digits.size()));
        encoded.Seek(0, KStream::FromStart);
        KHexaStream decoder(encoded);
        // Two digits make one byte: 6 digits give a buffer of 3. A shorter read stops the test
        // before partly decoded settings are parsed.
        std::string bytes(digits.size() / 2, '\0');
        ASSERT_EQ(decoder.Read(bytes.data(), static_cast<int32_t>(bytes.size())), static_cast<int32_t>(bytes.size()));
        settings.push_back(Parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    }
    // From here one index serves names, settings, the host's entries and the selector's items.
    ASSERT_EQ(host->activePresets.size(), names.size());

    KTestHost::HeadlessParent parent;
    ASSERT_TRUE(OpenEditor(parent));
    Idle(2);
    ASSERT_TRUE(Play(4));
    auto* selector = dynamic_cast<KSelector*>(Find(Root(), "Selector"));
    ASSERT_NE(selector, nullptr);
    ASSERT_EQ(selector->GetItemCount(), static_cast<int32_t>(names.size()));
    ASSERT_TRUE(Find(Root(), "ActivePresets")->GetVisibleFlag());
    // From the last entry back, so that every click changes the entry.
    for (int32_t e = static_cast<int32_t>(names.size()) - 1; e >= 0; --e)
    {
        SCOPED_TRACE(names[size_t(e)]);
        EXPECT_EQ(host->activePresets[size_t(e)].name.ToUTF8(), names[size_t(e)]);
        const KRect item = selector->GetItemRect(e);
        const KPoint at = selector->GetScreenOrigin();
        const KPoint origin = Root()->GetScreenOrigin();
        // The item's rectangle is relative to the selector, while the event needs editor
        // coordinates. With the selector at screen x 130, the editor at 100 and an item from 0 to
        // 80, the click lands at 30 + 40 = 70.
        const int32_t x = at.x - origin.x + (item.left + item.right) / 2;
        const int32_t y = at.y - origin.y + (item.top + item.bottom) / 2;
        ASSERT_GE(y, 0);
        ASSERT_LT(y, parent.height()) << "the entry lies outside the editor";
        for (const int32_t kind : {KHeadlessMouseDown, KHeadlessMouseUp})
            ASSERT_TRUE(parent.sendInput(KHeadlessInputEvent{kind, x, y, 0, 0, 0}));
        Idle(3);
        EXPECT_TRUE(Play(4));
        ASSERT_EQ(host->currentActivePreset, e);
        EXPECT_FALSE(host->activePresetsEdit);
        const std::unique_ptr<KXMLItem> state = SavedState();
        // The expected curve was decoded from the file by the test, not taken from the host.
        EXPECT_EQ(Graph(*state), Graph(*settings[size_t(e)]));
        // Every named multiparameter has its knob on the page, under its name.
        KControl* editors = Find(Root(), "Editors");
        // Without this stop, a missing page would be reported as one missing knob after another.
        ASSERT_NE(editors, nullptr);
        int named = 0;
        KMultiParameterSet& set = *host->GetMultiParameterSet();
        for (int32_t m = 0; m < KMultiParameterSet::Count; ++m)
        {
            const std::string name = set[m].Name.ToUTF8();
            if (name.empty())
                continue;
            ++named;
            EXPECT_NE(Find(editors, name), nullptr) << name;
        }
        // Unnamed slots are skipped above, so this keeps a set without names from passing
        // unchecked.
        EXPECT_GE(named, 2);
        EXPECT_EQ(Find(editors, "NoEditor"), nullptr);
    }
    Dispatch(KVst2::effEditClose);
}

}  // namespace
