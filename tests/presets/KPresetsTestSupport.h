// Shared by the presets tests: a private home, a small owner type and the presets file helpers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/KTestFiles.h"
#include "common/KTestHome.h"
#include "common/KTestXML.h"
#include "io/KMemoryStream.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSFiles.h"
#include "presets/KPresetManager.h"

namespace KPresetsTest
{

// An owner whose settings are one "value" attribute; it keeps a copy of every element it loads.
class TestOwner : public KEventTarget
{
public:
    bool LoadPreset(KXMLItem& preset, KObject*)
    {
        loaded.push_back(KTestXML::Attr(preset, "name"));
        last.Assign(preset);
        value = KTestXML::Attr(preset, "value");
        return accept;
    }
    bool StorePreset(KXMLItem& preset, int32_t count, KObject* control, bool keepName)
    {
        if (!KPromptNewPresetName(preset, count, control, keepName))
            return false;
        preset.SetAttribute(KString("value"), KString::FromUTF8(value));
        return true;
    }

    std::string value = "0";
    bool accept = true;
    std::vector<std::string> loaded;
    KXMLItem last;
};

// The texts of a whole tree, compact, for byte comparisons.
inline std::string Bytes(const KXMLItem& item)
{
    KMemoryStream stream;
    item.Write(stream, true, KString("utf-8"));
    stream.Seek(0, KStream::FromStart);
    std::string text(static_cast<size_t>(stream.GetSize()), '\0');
    stream.Read(text.data(), static_cast<int32_t>(text.size()));
    return text;
}

// A preset element with a name and a value.
inline KXMLItem* AddPreset(KXMLItem& parent, const std::string& name, const std::string& value = "1")
{
    KXMLItem* preset = parent.AddSubItem(KString("preset"));
    preset->SetAttribute(KString("name"), KString::FromUTF8(name));
    preset->SetAttribute(KString("value"), KString::FromUTF8(value));
    return preset;
}

inline KXMLItem* AddFolder(KXMLItem& parent, const std::string& name)
{
    KXMLItem* folder = parent.AddSubItem(KString("Directory"));
    folder->SetAttribute(KString("Name"), KString::FromUTF8(name));
    return folder;
}

// A manager named "KTest" over an owner in a private home with its configuration folder made.
class ManagerFixture : public ::testing::Test
{
protected:
    ManagerFixture()
    {
        manager.name = KString("KTest");
        manager.owner = &owner;
    }

    std::string Folder() const { return home_.Config() + "/Kelvane"; }
    std::string FilePath() const { return Folder() + "/KTestpresets.xml"; }
    std::string LegacyPath() const { return home_.Config() + "/KTestpresets.xml"; }

    // Writes the tree as the presets file (plain, as another program might have).
    void WriteFile(const KXMLItem& tree, const std::string& path = std::string())
    {
        const std::string target = path.empty() ? FilePath() : path;
        ASSERT_TRUE(KOS::CreateDirectory(target.substr(0, target.rfind('/'))));
        tree.SaveToFile(KString::FromUTF8(target), false, KString("utf-8"));
    }

    // n presets "P0".."Pn-1" at the root, value = index.
    void WriteFlat(int n)
    {
        KXMLItem tree(KString("KTestpresets"));
        for (int i = 0; i < n; ++i)
            AddPreset(tree, "P" + std::to_string(i), std::to_string(i));
        WriteFile(tree);
    }
    // The name of the preset the owner loaded last.
    std::string LastLoaded() const { return owner.loaded.empty() ? std::string() : owner.loaded.back(); }

    std::unique_ptr<KXMLItem> ReadFile(const std::string& path = std::string())
    {
        auto tree = std::make_unique<KXMLItem>();
        EXPECT_TRUE(tree->LoadFromFile(KString::FromUTF8(path.empty() ? FilePath() : path)));
        return tree;
    }

    KTestHome::PrivateHome home_{KTestHome::MadeHome | KTestHome::MadeConfig};
    TestOwner owner;
    KPresetManagerT<TestOwner> manager;
};

}  // namespace KPresetsTest
