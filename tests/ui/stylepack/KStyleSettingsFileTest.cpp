/*
 * Checks how the style settings travel between a KXMLItem and Style.cfg: the default path, the
 * defaults given when the file is missing or damaged, the round trip, and what remains on disk
 * when a save fails. The tests work on real files in temporary folders and compare the file's text
 * as well as the loaded attributes. Two of them change state of the whole process, the file size
 * limit with its signal and the numeric locale, and put it back before their final checks, because
 * a failed ASSERT leaves the test at once.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>

#include "common/KTestExceptions.h"
#include "common/KTestFiles.h"
#include "common/KTestHome.h"
#include "common/KTestTools.h"
#include "io/KFile.h"
#include "io/KXMLItem.h"
#include "ui/stylepack/KStylePackBuilder.h"
#include "ui/window/style/KStyleSettingsFile.h"

using namespace KStylePackBuilder;
using KTestExceptions::MessageOf;

namespace
{

std::string ReadText(const std::string& path)
{
    const std::vector<uint8_t> bytes = KTestTools::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void FillSample(KXMLItem& settings)
{
    settings.SetName(Text("StyleConfiguration"));
    settings.SetAttribute(Text("Style"), Text("Dark"));
    settings.SetAttribute(Text("maincolor1"), Text("01020304"));
    settings.SetAttributeDouble(Text("ResizeX"), 1.5);
}

TEST(StyleSettingsFile, DefaultPathIsInTheUsersDataFolder)
{
    KTestHome::PrivateHome home(KTestHome::MadeAll);
    const KString path = KStyleSettingsFile::GetDefaultPath();
    EXPECT_EQ(KFile::GetFileName(path), Text("Style.cfg"));
    const std::string text = path.ToUTF8();
    // rfind with start position 0 can match at the very beginning or not at all, so a result of 0
    // means that the path starts with the user data folder.
    EXPECT_EQ(text.rfind(KFile::GetSystemPath(KFile::UserData).ToUTF8(), 0), 0u) << text;
}

TEST(StyleSettingsFile, MissingFileGivesTheDefaults)
{
    KTestFiles::TestFolder folder;
    // The item starts with a wrong name and a leftover attribute to show that Load replaces the
    // content instead of merging the defaults into it.
    KXMLItem settings(Text("whatever"));
    settings.SetAttribute(Text("stale"), Text("1"));
    EXPECT_FALSE(KStyleSettingsFile::Load(Text(folder / "Style.cfg"), settings));
    EXPECT_EQ(settings.GetName(), Text("StyleConfiguration"));
    EXPECT_EQ(settings.GetAttributeOrDefault(Text("Style"), KString()), Text("Default (light)"));
    EXPECT_EQ(settings.GetAttributeOrDefault(Text("maincolor0"), KString()), Text("F9A002B6"));
    EXPECT_EQ(settings.GetAttributeOrDefault(Text("maincolor1"), KString()), Text("F9A002FF"));
    EXPECT_EQ(settings.GetAttributeOrDefault(Text("maincolor2"), KString()), Text("E7DE81DC"));
    EXPECT_EQ(settings.GetAttributeOrDefault(Text("maincolor3"), KString()), Text("2CE312FF"));
    EXPECT_EQ(settings.FindAttribute(Text("stale")), -1);
}

TEST(StyleSettingsFile, RoundTripCreatingTheFolder)
{
    KTestFiles::TestFolder folder;
    // The subfolder product does not exist yet, so Save has to create it before it can write.
    const KString path = Text(folder / "product/Style.cfg");
    KXMLItem settings;
    FillSample(settings);
    KStyleSettingsFile::Save(path, settings);
    KXMLItem loaded;
    ASSERT_TRUE(KStyleSettingsFile::Load(path, loaded));
    EXPECT_EQ(loaded.GetName(), Text("StyleConfiguration"));
    EXPECT_EQ(loaded.GetAttributeOrDefault(Text("Style"), KString()), Text("Dark"));
    EXPECT_EQ(loaded.GetAttributeOrDefault(Text("maincolor1"), KString()), Text("01020304"));
    EXPECT_EQ(loaded.GetAttributeDoubleOrDefault(Text("ResizeX"), 0), 1.5);
    EXPECT_NE(ReadText(path.ToUTF8()).find("utf-8"), std::string::npos);
}

TEST(StyleSettingsFile, DamagedFileIsKeptAndIgnored)
{
    // One text ends inside an attribute value, one begins with control bytes, and one is made of
    // stray brackets.
    const char* damaged[] = {"<StyleConfiguration maincolor0=\"", "\x01\x02\x03 not xml", "<<<>>>"};
    for (const char* text : damaged)
    {
        KTestFiles::TestFolder folder;
        const std::string path = folder / "Style.cfg";
        KTestFiles::WriteText(path, text);
        KXMLItem settings;
        KString reason;
        EXPECT_FALSE(KStyleSettingsFile::Load(Text(path), settings, &reason)) << text;
        // Load returns false for a missing file as well, so the reason is what tells the caller
        // that a file was there but unreadable.
        EXPECT_FALSE(reason.IsEmpty()) << text;
        EXPECT_EQ(settings.GetAttributeOrDefault(Text("Style"), KString()), Text("Default (light)")) << text;
        // Saving over it is refused: the file is the user's.
        KXMLItem sample;
        FillSample(sample);
        EXPECT_NE(MessageOf([&] { KStyleSettingsFile::Save(Text(path), sample); }), "") << text;
        EXPECT_EQ(ReadText(path), text);
    }
}

TEST(StyleSettingsFile, FailingWriteKeepsTheOldFile)
{
    KTestFiles::TestFolder folder;
    const KString path = Text(folder / "Style.cfg");
    KXMLItem first;
    FillSample(first);
    KStyleSettingsFile::Save(path, first);
    const std::string before = ReadText(path.ToUTF8());

    // A file size limit below the new document makes its writing fail half-way.
    KXMLItem big;
    FillSample(big);
    // 200000 characters of padding are far above the limit of 4096 bytes set below, while the
    // first document fits under it.
    big.SetAttribute(Text("padding"), Text(std::string(200000, 'x')));
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Exceeding the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write return an error instead, so this must come before the limit is lowered.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Lowering the soft limit alone leaves the hard limit in place, so the process may raise it
    // again afterwards.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string message = MessageOf([&] { KStyleSettingsFile::Save(path, big); });
    // MessageOf hands the failure back as text, so this line is reached after a failed save, and
    // the limit is lifted before anything else is written.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_NE(message, "");
    EXPECT_EQ(ReadText(path.ToUTF8()), before);
    // No temporary file is left beside it.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"Style.cfg"});
}

TEST(StyleSettingsFile, RealsIgnoreTheNumericLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // A later setlocale call may overwrite the text behind the returned pointer, hence the copy.
    const std::string saved = previous ? previous : "C";
    // Systems spell the encoding part differently, so both names are tried. A failed call leaves
    // the locale unchanged, so the skip has nothing to restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.utf8"))
        GTEST_SKIP() << "no locale with a decimal comma";
    KTestFiles::TestFolder folder;
    const KString path = Text(folder / "Style.cfg");
    Definition definition;
    definition.Set({{"maincolor0", "FFFFFFFF"},
                    {"maincolor1", "FFFFFFFF"},
                    {"maincolor2", "FFFFFFFF"},
                    {"maincolor3", "FFFFFFFF"},
                    {"ResizeX", "1.25"},
                    {"ResizeY", "1.75"}});
    ReaderStyle style;
    style.Use(definition);
    style.ReadBase();
    KXMLItem settings(Text("StyleConfiguration"));
    style.SaveSettings(settings);
    KStyleSettingsFile::Save(path, settings);
    const std::string text = ReadText(path.ToUTF8());
    KXMLItem loaded;
    const bool read = KStyleSettingsFile::Load(path, loaded);
    ReaderStyle other;
    // This pack sets no resize factors, so 1.25 and 1.75 can reach the other style through the
    // settings file alone.
    Definition plain;
    other.Use(plain);
    if (read)
        other.LoadSettings(loaded);
    other.ReadBase();
    std::setlocale(LC_NUMERIC, saved.c_str());
    // The result was kept in a variable because asserting at the call would leave the test with
    // the German locale still set.
    ASSERT_TRUE(read);
    EXPECT_NE(text.find("1.25"), std::string::npos) << text;
    EXPECT_EQ(other.GetResizeX(), 1.25);
    EXPECT_EQ(other.GetResizeY(), 1.75);
}

}  // namespace
