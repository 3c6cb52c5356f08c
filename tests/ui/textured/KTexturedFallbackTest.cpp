// The product's textured style made from "Style.cfg": a style file that cannot be chosen, loaded
// or read is reported and the built-in pack serves, with the user's main colours, so the editor
// still opens; what it saves back names no file that failed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/KTestFiles.h"
#include "common/KTestHome.h"
#include "io/KFile.h"
#include "io/KModule.h"
#include "io/KResourcePack.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSFiles.h"
#include "ui/textured/KTexturedPackBuilder.h"
#include "ui/window/style/KStyleSettingsFile.h"
#include "ui/window/style/KTexturedStyle.h"

using KTexturedPackBuilder::Text;
using KTexturedPackBuilder::TexturedDefinition;

namespace
{
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

std::vector<uint8_t> Definition(const char* removed)
{
    TexturedDefinition definition;
    definition.Set({{"marker", "file"}});
    if (removed != nullptr)
        definition.Remove(removed);
    return definition.Bytes();
}

std::vector<uint8_t> Truncated(std::vector<uint8_t> bytes, size_t size)
{
    bytes.resize(std::min(bytes.size(), size));
    return bytes;
}

class TexturedFallback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ownModule = KGetModule() == nullptr;
        if (ownModule)
            KEnsureModule();
        ASSERT_NE(KGetModule(), nullptr);
        if (!KGetModule()->GetResources().HasResource(KString("kstyle")))
            GTEST_SKIP() << "this build embeds no style pack";
        home = std::make_unique<KTestHome::PrivateHome>(KTestHome::MadeAll);
        folder = KFile::JoinPath(KFile::GetSystemPath(KFile::Data), Text("KTexturedStyles")).ToUTF8();
        ASSERT_TRUE(KOS::CreateDirectory(KFile::GetSystemPath(KFile::Data).ToUTF8()));
        ASSERT_TRUE(KOS::CreateDirectory(folder));
        settingsPath = KStyleSettingsFile::GetDefaultPath();
    }
    void TearDown() override
    {
        home.reset();
        if (ownModule)
            KReleaseModuleInstance();
    }

    // The product's style from the settings file, its definition read as the window manager
    // would; what it told the user goes to `told`.
    std::unique_ptr<KTexturedStyle> Make(std::string& told)
    {
        ::testing::internal::CaptureStderr();
        std::unique_ptr<KTexturedStyle> style(KTexturedStyle::CreateFromSettingsFile(settingsPath));
        style->ReadDefinition(nullptr);
        told = ::testing::internal::GetCapturedStderr();
        return style;
    }

    bool ownModule = false;
    std::unique_ptr<KTestHome::PrivateHome> home;
    std::string folder;
    KString settingsPath;
};
}  // namespace

TEST_F(TexturedFallback, AFailingStyleFileIsReportedAndTheBuiltInPackServes)
{
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;  // of "Default (light).krf"; empty: no file at all
        const char* told;            // part of the report; nullptr: nothing is reported
    } cases[] = {
        {"no style installed", {}, "No styles are available. Please reinstall the software."},
        {"not a pack", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'a', 'c', 'k'}, ""},
        {"truncated pack", Truncated(Definition(nullptr), 40), ""},
        {"definition without its window", Definition("window"), "Could not find required subitem (window)."},
        {"definition without a caption", Definition("window/largecaption"),
         "Could not find required subitem (largecaption)."},
        {"a sound style file", Definition(nullptr), nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string file = folder + "/Default (light).krf";
        KOS::DeleteFile(file);
        if (!c.bytes.empty())
            WriteBytes(file, c.bytes);
        std::string told;
        std::unique_ptr<KTexturedStyle> style = Make(told);
        const bool builtIn = c.told != nullptr;
        EXPECT_EQ(style->IsUsingBuiltInPack(), builtIn);
        if (builtIn)
        {
            EXPECT_FALSE(told.empty());
            EXPECT_NE(told.find(c.told), std::string::npos) << told;
            // The built-in pack was read whole: its records are there, not the file's.
            EXPECT_FALSE(style->window.image.Normal().images.empty());
            EXPECT_FALSE(style->GetResources()->GetTable().HasAttribute(Text("marker")));
            EXPECT_TRUE(style->GetCurrentStyleName().IsEmpty());
        }
        else
        {
            EXPECT_EQ(told, "");
            EXPECT_EQ(style->GetResources()->GetTable().GetAttributeOrDefault(Text("marker"), KString()), Text("file"));
            EXPECT_EQ(style->GetCurrentStyleName(), Text("Default (light)"));
        }
        // Either way the product's main colours of the missing "Style.cfg" are the style's
        // ("F9A002B6": red F9, green A0, blue 02, alpha B6).
        EXPECT_EQ(style->GetMainColor(0), KColor(0xB6F9A002u));
        EXPECT_EQ(style->GetMainColor(3), KColor(0xFF2CE312u));
    }
}

TEST_F(TexturedFallback, TheUsersColoursSurviveTheFallbackAndNoFailedFileIsSavedBack)
{
    KXMLItem settings(Text(KStyleSettingsFile::RootName));
    settings.SetAttribute(Text("Style"), Text("Broken"));
    settings.SetAttribute(Text("maincolor0"), Text("11223344"));
    settings.SetAttribute(Text("ResizeY"), Text("1.5"));
    KStyleSettingsFile::Save(settingsPath, settings);
    // "Broken" is missing, so "Default" and then the first sorted file are tried: only a damaged one.
    WriteBytes(folder + "/A damaged one.krf", Definition("checkbox"));

    std::string told;
    std::unique_ptr<KTexturedStyle> style = Make(told);
    ASSERT_TRUE(style->IsUsingBuiltInPack());
    EXPECT_NE(told.find("Could not find required subitem (checkbox)."), std::string::npos) << told;
    EXPECT_EQ(style->GetMainColor(0), KColor(0x44112233u));
    EXPECT_DOUBLE_EQ(style->GetResizeY(), 1.5);

    KXMLItem saved(Text(KStyleSettingsFile::RootName));
    style->SaveSettings(saved);
    EXPECT_FALSE(saved.HasAttribute(Text("Style")));
    EXPECT_EQ(saved.GetAttributeOrDefault(Text("maincolor0"), KString()), Text("11223344"));

    // Once a sound file is installed, the next start loads it and names it again.
    WriteBytes(folder + "/Default.krf", Definition(nullptr));
    style = Make(told);
    EXPECT_FALSE(style->IsUsingBuiltInPack());
    EXPECT_EQ(told, "");
    KXMLItem again(Text(KStyleSettingsFile::RootName));
    style->SaveSettings(again);
    EXPECT_EQ(again.GetAttributeOrDefault(Text("Style"), KString()), Text("Default"));
}

TEST_F(TexturedFallback, ADamagedSettingsFileGivesTheDefaultsAndIsKept)
{
    const std::string path = settingsPath.ToUTF8();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    KTestFiles::WriteText(path, "<StyleConfiguration Style=\"Default (light)\" maincolor0=");
    WriteBytes(folder + "/Default (light).krf", Definition(nullptr));
    std::string told;
    std::unique_ptr<KTexturedStyle> style = Make(told);
    EXPECT_FALSE(style->IsUsingBuiltInPack());
    EXPECT_EQ(style->GetCurrentStyleName(), Text("Default (light)"));
    EXPECT_EQ(style->GetMainColor(1), KColor(0xFFF9A002u));
    EXPECT_EQ(KTestFiles::ReadText(path), "<StyleConfiguration Style=\"Default (light)\" maincolor0=");
}

// Without the fallback (a style made by hand) a failure passes on as it always did.
TEST_F(TexturedFallback, WithoutTheFallbackTheFailurePassesOn)
{
    WriteBytes(folder + "/Default.krf", Definition("window"));
    KTexturedStyle style;
    KXMLItem settings(Text(KStyleSettingsFile::RootName));
    style.LoadSettings(settings);
    EXPECT_THROW(style.ReadDefinition(nullptr), KException);
    EXPECT_FALSE(style.IsUsingBuiltInPack());
}
