// The main menu's "Style" handler: the configuration window over the editor's root, then
// "Style.cfg" written whole or not at all, then the editor's new size asked of the host (and given
// to the editor's own window only when the host refuses).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/KTestFiles.h"
#include "io/KFile.h"
#include "shell/KEditorCommandTarget.h"
#include "ui/styleconfiguration/KStyleConfigurationTestSupport.h"

namespace
{

using namespace KStyleConfigurationTests;

// The handler over a test's window as the editor's root; the host's answers are the test's.
class Target : public KEditorCommandTarget
{
public:
    explicit Target(KControl* root) : KEditorCommandTarget(nullptr), root(root) {}

    KControl* root;
    bool grant = true;
    std::vector<KEditorSize> requested;
    std::vector<KEditorSize> ownResizes;

protected:
    KControl* GetEditorRoot() override { return root; }
    bool RequestEditorSize(const KEditorSize& size) override
    {
        requested.push_back(size);
        return grant;
    }
    void ResizeOwnWindow(const KEditorSize& size) override { ownResizes.push_back(size); }
};

std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class EditStyle : public Fixture
{
protected:
    std::string SettingsPath() const { return Root() + "/product/Style.cfg"; }
};

// Opening and cancelling at once writes the unchanged settings and asks for the root's size; a
// host that refuses leaves the size to the editor's own window.
TEST_F(EditStyle, CancelAtOnceWritesTheUnchangedSettingsAndAsksForTheSize)
{
    for (bool grant : {true, false})
    {
        SCOPED_TRACE(grant ? "granted" : "refused");
        const std::string before = SettingsText(*SettingsOf(*textured));
        Target target(main);
        target.grant = grant;
        target.SetStyleSettingsPath(K(SettingsPath()));
        RunWindow([&] { target.OnEditStyle(); }, {ClickId("cancel")});

        KXMLItem written;
        ASSERT_TRUE(written.LoadFromFile(K(SettingsPath())));
        EXPECT_EQ(written.GetName(), KString("StyleConfiguration"));
        EXPECT_EQ(SettingsText(written), before);
        EXPECT_EQ(Attribute(written, "Style"), "Default");
        ASSERT_EQ(target.requested.size(), 1u);
        EXPECT_GE(target.requested[0].width, main->GetSizeX());
        EXPECT_GE(target.requested[0].height, main->GetSizeY());
        if (grant)
        {
            EXPECT_TRUE(target.ownResizes.empty());
        }
        else
        {
            ASSERT_EQ(target.ownResizes.size(), 1u);
            EXPECT_EQ(target.ownResizes[0], target.requested[0]);
        }
        // No temporary file is left beside it.
        KStringList files;
        KFile::FindFilesRecursive(false, true, K(Root() + "/product"), KString(), false, files);
        EXPECT_EQ(files.Count(), 1);
    }
}

// The settings reach the file however the window was closed: a chosen colour is in it.
TEST_F(EditStyle, TheChangedSettingsReachTheFile)
{
    Target target(main);
    target.SetStyleSettingsPath(K(SettingsPath()));
    RunWindow([&] { target.OnEditStyle(); },
              {ClickId("maincoloreditor0"), Await([] { return Shown<KColorEditor>() != nullptr; }),
               [&] { ClickCentre(Shown<KColorEditor>()->GetSwatch(0)); },
               [&] { ClickCentre(Find(Shown<KColorEditor>(), "buttonok")); },
               Await([] { return Shown<KColorEditor>() == nullptr; }), ClickId("ok")});
    KXMLItem written;
    ASSERT_TRUE(written.LoadFromFile(K(SettingsPath())));
    EXPECT_EQ(Attribute(written, "maincolor0"), "808080FF");
}

// A file that cannot be written whole keeps the old one, and no resize is asked for.
TEST_F(EditStyle, AFailedWriteKeepsTheOldFileAndSkipsTheResize)
{
    // No window here: the configuration answers at once.
    static int configured = 0;
    configured = 0;
    KSetTexturedStyleConfigurator([](KTexturedStyle&, KControl*) {
        ++configured;
        return false;
    });
    ASSERT_TRUE(KOS::CreateDirectory(Root() + "/product"));
    enum Failure
    {
        DamagedOldFile,
        DiskRefusesTheBytes,
    };
    for (Failure failure : {DamagedOldFile, DiskRefusesTheBytes})
    {
        SCOPED_TRACE(failure);
        const std::string old = failure == DamagedOldFile ? std::string("<StyleConfiguration maincolor0=")
                                                          : std::string("<StyleConfiguration Style=\"Blue\"/>\n");
        KTestFiles::WriteText(SettingsPath(), old);
        Target target(main);
        target.SetStyleSettingsPath(K(SettingsPath()));
        const int before = configured;
        if (failure == DiskRefusesTheBytes)
        {
            // Every file this process writes stops after a few bytes (as on a full disk).
            struct sigaction ignore = {};
            struct sigaction saved = {};
            ignore.sa_handler = SIG_IGN;
            sigaction(SIGXFSZ, &ignore, &saved);
            rlimit limit = {}, savedLimit = {};
            getrlimit(RLIMIT_FSIZE, &savedLimit);
            limit.rlim_cur = 16;
            limit.rlim_max = savedLimit.rlim_max;
            setrlimit(RLIMIT_FSIZE, &limit);
            target.OnEditStyle();
            setrlimit(RLIMIT_FSIZE, &savedLimit);
            sigaction(SIGXFSZ, &saved, nullptr);
        }
        else
        {
            target.OnEditStyle();
        }
        EXPECT_EQ(configured, before + 1);
        EXPECT_EQ(Contents(SettingsPath()), old) << "the old file stays as it was";
        EXPECT_TRUE(target.requested.empty());
        EXPECT_TRUE(target.ownResizes.empty());
        KStringList files;
        KFile::FindFilesRecursive(false, true, K(Root() + "/product"), KString(), false, files);
        EXPECT_EQ(files.Count(), 1) << "no temporary file is left";
    }
}

// The size asked for: the collapsed size where the root is collapsed and that side is not 0.
TEST_F(EditStyle, TheSizeOfACollapsedRoot)
{
    const struct
    {
        int32_t collapsedWidth, collapsedHeight;
        bool collapsed;
        int32_t width, height;
    } cases[] = {
        {0, 40, true, 200, 40},
        {120, 30, true, 120, 30},
        {120, 30, false, 200, 100},
    };
    for (const auto& c : cases)
    {
        main->SetCollapsedSize(c.collapsedWidth, c.collapsedHeight);
        main->SetCollapsedFlag(c.collapsed);
        const KEditorSize size = KEditorCommandTarget::GetRootWindowSize(main);
        EXPECT_EQ(size.width, c.width) << c.collapsedWidth << " " << c.collapsed;
        EXPECT_EQ(size.height, c.height) << c.collapsedHeight << " " << c.collapsed;
    }
    main->SetCollapsedFlag(false);
}

}  // namespace
