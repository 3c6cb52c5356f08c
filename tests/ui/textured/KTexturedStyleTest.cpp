// The textured style's class: description, construction, the style folder and the choice of the
// style file from the settings, and what SaveSettings writes back.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/KTestExceptions.h"
#include "common/KTestFiles.h"
#include "common/KTestHome.h"
#include "io/KFile.h"
#include "io/KModule.h"
#include "platform/os/KOSFiles.h"
#include "plugin/KPlugin.h"
#include "ui/textured/KTexturedPackBuilder.h"
#include "ui/window/KWindows.h"

using KTestExceptions::MessageOf;
using KTexturedPackBuilder::Text;
using KTexturedPackBuilder::TexturedDefinition;

namespace
{
const char* const NoStyles = "No styles are available. Please reinstall the software.";

// A style file whose definition carries its own name, so a test sees which one was loaded.
void WriteStyle(const std::string& path, const std::string& marker)
{
    TexturedDefinition definition;
    definition.Set({{"marker", marker.c_str()}});
    const std::vector<uint8_t> bytes = definition.Bytes();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

std::string LoadedMarker(KTexturedStyle& style)
{
    return style.GetResources()->GetTable().GetAttributeOrDefault(Text("marker"), KString()).ToUTF8();
}

// Loads with the "Style" attribute (none for nullptr); the marker of the loaded file, or the
// exception's message.
std::string Choose(KTexturedStyle& style, const char* name)
{
    KXMLItem settings(Text("settings"));
    if (name != nullptr)
        settings.SetAttribute(Text("Style"), Text(name));
    const std::string message = MessageOf([&] { style.LoadSettings(settings); });
    return message.empty() ? LoadedMarker(style) : message;
}
}  // namespace

TEST(KTexturedStyle, DescriptionAndConstruction)
{
    KTexturedStyle style;
    KStyleDescription d;
    style.GetDescription(d);
    EXPECT_EQ(d.first, 0);
    EXPECT_EQ(d.second, 1);
    EXPECT_EQ(d.className, Text("KTexturedStyle"));
    EXPECT_EQ(d.description, Text("Universal textured style using XML definition"));
    EXPECT_FALSE(d.authorship.IsEmpty());
    EXPECT_TRUE(style.GetCurrentStyleName().IsEmpty());
    EXPECT_EQ(style.GetDefaultStyleName(), Text("Default"));
    EXPECT_FALSE(style.HasResources());
    const KTextureState& state = style.button.image.Normal();
    EXPECT_EQ(state.op, 1);
    EXPECT_EQ(state.alpha, 255);
    EXPECT_EQ(state.Gradient, 16);
    EXPECT_EQ(state.defined, 0);
    EXPECT_TRUE(state.images.empty());
    EXPECT_EQ(style.button.image.alphas[KTextureSet::StateDisabled], 255);
    KTextureAttributes attributes;
    EXPECT_EQ(attributes.colorizewithsaturation, 1);
    EXPECT_EQ(attributes.op, 1);
    EXPECT_EQ(attributes.alpha, 255);
    EXPECT_EQ(attributes.Gradient, 16);
    EXPECT_EQ(attributes.hcorner, 0);
    EXPECT_FALSE(style.Configure(nullptr));
}

TEST(KTexturedStyle, ChoosesTheStyleFile)
{
    struct Case
    {
        std::vector<std::string> files;  // titles of the ".krf" files in the folder
        const char* asked;               // the "Style" attribute, nullptr for none
        const char* loaded;              // the marker loaded, or the message raised
    };
    const Case cases[] = {
        {{"Dark", "Default"}, "Dark", "Dark"},
        {{"Dark", "Default"}, "Missing", "Default"},
        {{"Dark", "Default"}, nullptr, "Default"},
        {{"Dark", "Default"}, "", "Default"},
        {{"Zeta", "Beta", "Gamma"}, "Missing", "Beta"},  // the first sorted name
        {{"Zeta"}, nullptr, "Zeta"},
        {{}, "Dark", NoStyles},
        // Names that would leave the folder are refused like a missing file.
        {{"Dark", "Default"}, "../Dark", "Default"},
        {{"Dark", "Default"}, "sub/Dark", "Default"},
        {{"Dark", "Default"}, ".Dark", "Default"},
        {{"Dark", "Default"}, "..", "Default"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.asked ? c.asked : "(none)");
        KTestFiles::TestFolder folder;
        for (const std::string& file : c.files)
            WriteStyle(folder / (file + ".krf"), file);
        // Neither a sub-folder's file nor another extension is a style.
        ASSERT_TRUE(KOS::CreateDirectory(folder / "sub"));
        WriteStyle(folder / "sub/Dark.krf", "sub");
        WriteStyle(folder / "Aaa.txt", "txt");
        WriteStyle(folder.Path() + "/../Dark.krf", "outside");
        KTexturedStyle style;
        style.SetStyleFolder(Text(folder.Path()));
        EXPECT_EQ(Choose(style, c.asked), c.loaded);
        KOS::DeleteFile(folder.Path() + "/../Dark.krf");
    }
}

TEST(KTexturedStyle, SaveSettingsWritesTheLoadedStyle)
{
    KTestFiles::TestFolder folder;
    WriteStyle(folder / "Second.krf", "Second");
    WriteStyle(folder / "First.krf", "First");
    KTexturedStyle style;
    style.SetStyleFolder(Text(folder.Path()));
    KXMLItem settings(Text("settings"));
    settings.SetAttribute(Text("Style"), Text("Gone"));
    settings.SetAttribute(Text("maincolor0"), Text("123456"));
    style.LoadSettings(settings);
    EXPECT_EQ(style.GetCurrentStyleName(), Text("First"));

    KXMLItem saved(Text("settings"));
    style.SaveSettings(saved);
    EXPECT_EQ(saved.GetAttributeOrDefault(Text("Style"), KString()), Text("First"));
    // The base part is written as well: the main colour given and the resize factors.
    EXPECT_EQ(saved.GetAttributeOrDefault(Text("maincolor0"), KString()), Text("123456"));
    EXPECT_TRUE(saved.FindAttribute(Text("ResizeY")) >= 0);
}

TEST(KTexturedStyle, NoStyleKeepsThePackItHad)
{
    KTestFiles::TestFolder folder;
    WriteStyle(folder / "Only.krf", "Only");
    KTexturedStyle style;
    style.SetStyleFolder(Text(folder.Path()));
    EXPECT_EQ(Choose(style, "Only"), "Only");
    KOS::DeleteFile(folder / "Only.krf");
    EXPECT_EQ(Choose(style, "Only"), NoStyles);
    EXPECT_EQ(LoadedMarker(style), "Only");
    EXPECT_EQ(style.GetCurrentStyleName(), Text("Only"));

    // A folder that does not exist holds no styles either.
    KTexturedStyle lost;
    lost.SetStyleFolder(Text(folder / "nowhere"));
    EXPECT_EQ(Choose(lost, nullptr), NoStyles);
    EXPECT_FALSE(lost.HasResources());
}

TEST(KTexturedStyle, DamagedStyleFileIsAClearError)
{
    KTestFiles::TestFolder folder;
    KTestFiles::WriteText(folder / "Default.krf", "not a pack at all");
    KTexturedStyle style;
    style.SetStyleFolder(Text(folder.Path()));
    EXPECT_NE(Choose(style, nullptr), "");
    EXPECT_FALSE(style.HasResources());
}

TEST(KTexturedStyle, StyleFolderPrefersTheUsersFolder)
{
    KTestHome::PrivateHome home(KTestHome::MadeAll);
    KTexturedStyle style;
    const std::string shared = KFile::JoinPath(KFile::GetSystemPath(KFile::Data), Text("KTexturedStyles")).ToUTF8();
    const std::string user = KFile::JoinPath(KFile::GetSystemPath(KFile::UserData), Text("KTexturedStyles")).ToUTF8();
    ASSERT_NE(shared, user);
    EXPECT_EQ(style.GetStyleFolder().ToUTF8(), shared);
    ASSERT_TRUE(KOS::CreateDirectory(KFile::GetSystemPath(KFile::UserData).ToUTF8()));
    ASSERT_TRUE(KOS::CreateDirectory(user));
    EXPECT_EQ(style.GetStyleFolder().ToUTF8(), user);
    // A folder set on the style wins over both.
    style.SetStyleFolder(Text("/some/where"));
    EXPECT_EQ(style.GetStyleFolder(), Text("/some/where"));

    // The user's file wins: "Default" there is loaded although the shared folder has one too.
    style.SetStyleFolder(KString());
    ASSERT_TRUE(KOS::CreateDirectory(KFile::GetSystemPath(KFile::Data).ToUTF8()));
    ASSERT_TRUE(KOS::CreateDirectory(shared));
    WriteStyle(shared + "/Default.krf", "shared");
    WriteStyle(user + "/Default.krf", "user");
    EXPECT_EQ(Choose(style, nullptr), "user");
}

TEST(KTexturedStyle, StyleServicesCreateAndRegisterNothing)
{
    auto module = std::make_unique<KWindowsModule>();
    module->Initialize();
    KPluginCallArgs args;
    args.SetPointer(0, "Dark");
    EXPECT_EQ(module->CallService("KWindowsCreateStyle", &args), 0);
    EXPECT_EQ(module->CallService("KWindowsRegisterStyle", &args), 0);
    args.Clear();
    EXPECT_EQ(module->CallService("KWindowsCreateStyle", &args), 0);
    EXPECT_EQ(module->CallService("KWindowsCreateStyle", nullptr), 0);
    EXPECT_EQ(module->CallService("KWindowsRegisterStyle", nullptr), 0);
}
