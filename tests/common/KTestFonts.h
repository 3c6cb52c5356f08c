// Fonts a test installs: a private folder with copies of Debian's DejaVu files, made the only
// font folder fontconfig knows (FONTCONFIG_FILE) while the object lives.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "common/KTestFiles.h"
#include "common/KTestTools.h"
#include "graphics/KFont.h"

namespace KTestFonts
{

// Where fonts-dejavu-core installs its files.
inline std::string DejaVuFile(const std::string& name) { return "/usr/share/fonts/truetype/dejavu/" + name; }

class FontFolder
{
public:
    // Copies the named DejaVu files (e.g. "DejaVuSans.ttf") into the folder.
    explicit FontFolder(const std::vector<std::string>& names)
    {
        for (const std::string& name : names)
        {
            const std::vector<uint8_t> bytes = KTestTools::ReadFileBytes(DejaVuFile(name));
            EXPECT_FALSE(bytes.empty()) << name << ": is fonts-dejavu-core installed?";
            KTestFiles::WriteText(Font(name), std::string(bytes.begin(), bytes.end()));
        }
        KTestFiles::WriteText(folder / "fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>" + folder.Path() +
                                                         "/fonts</dir>\n  <cachedir>" + folder.Path() +
                                                         "/cache</cachedir>\n</fontconfig>\n");
        if (const char* old = std::getenv("FONTCONFIG_FILE"))
            previous = old;
        setenv("FONTCONFIG_FILE", (folder / "fonts.conf").c_str(), 1);
    }
    ~FontFolder()
    {
        if (previous)
            setenv("FONTCONFIG_FILE", previous->c_str(), 1);
        else
            unsetenv("FONTCONFIG_FILE");
    }
    FontFolder(const FontFolder&) = delete;
    FontFolder& operator=(const FontFolder&) = delete;

    // The path of a font file in the folder (made on the first call).
    std::string Font(const std::string& name)
    {
        KOS::CreateDirectory(folder / "fonts");
        return folder / ("fonts/" + name);
    }
    const std::string& Path() const { return folder.Path(); }

private:
    KTestFiles::TestFolder folder;
    std::optional<std::string> previous;
};

// The four DejaVu Sans faces as the only fonts of a test suite: Start in SetUpTestSuite, Stop in
// TearDownTestSuite (the fonts are scanned once per suite, not per test).
class SuiteFonts
{
public:
    static void Start()
    {
        folder = new FontFolder(
            {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"});
        KFont::ReScanSystemFonts();
    }
    static void Stop()
    {
        delete folder;
        folder = nullptr;
        KFont::ReScanSystemFonts();
    }

private:
    static inline FontFolder* folder = nullptr;
};

}  // namespace KTestFonts
