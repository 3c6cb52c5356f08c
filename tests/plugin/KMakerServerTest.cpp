// The maker's server address and the submissions' check token come from the maker-wide
// configuration file; an address that could make a request go anywhere else, or be written into
// the request line, falls back to the default.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "common/KTestHome.h"
#include "common/KTestText.h"
#include "plugin/KMakerServer.h"
#include "plugin/KPluginConfiguration.h"

namespace
{

using KTestText::U8;

class KMakerServerTest : public ::testing::Test
{
protected:
    // The maker-wide file with one attribute on its root.
    void Configure(const std::string& attribute, const std::string& value)
    {
        // The stream below does not create directories, so this one must exist first. A failing
        // ASSERT leaves only Configure; the test itself goes on.
        ASSERT_TRUE(KOS::CreateDirectory(home_.Config() + "/Kelvane"));
        // Each call replaces the whole file, so an attribute from an earlier call is gone. The
        // value is written without escaping, which lets a case pass a character reference such as
        // a line feed. The temporary stream closes at the end of the statement, before anything
        // reads the file.
        std::ofstream(U8(KPluginConfiguration::GetPluginFile()))
            << "<?xml version=\"1.0\" encoding=\"utf-8\"?><Configuration " << attribute << "=\"" << value << "\"/>";
    }

    // The test framework makes a new fixture for each test, so each begins without a configured
    // address or key.
    KTestHome::PrivateHome home_{KTestHome::MadeAll};
};

TEST_F(KMakerServerTest, WithoutASettingTheDefaultAddressServes)
{
    EXPECT_EQ(U8(KMakerServer::GetAddress()), "https://kelvane.example");
    EXPECT_EQ(U8(KMakerServer::GetPageURL(KMakerServer::SubmissionPage)), "https://kelvane.example/submitnoteprog.php");
}

TEST_F(KMakerServerTest, AConfiguredAddressIsTakenOnlyWhenItIsAPlainWebAddress)
{
    struct Case
    {
        const char* configured;
        const char* used;
    };
    // Outer blanks and trailing slashes are removed, and the scheme is recognised in upper case
    // but kept as written. Blanks inside, line breaks, user names and backslashes reject the whole
    // address; none of them is repaired.
    const Case cases[] = {
        {"https://presets.kelvane.example", "https://presets.kelvane.example"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
        {"HTTPS://Kelvane.example/api//", "HTTPS://Kelvane.example/api"},
        {"  https://kelvane.example/x  ", "https://kelvane.example/x"},
        {"ftp://kelvane.example", "https://kelvane.example"},
        {"kelvane.example", "https://kelvane.example"},
        {"https://", "https://kelvane.example"},
        {"https://evil host/", "https://kelvane.example"},
        {"https://a.example/&#10;Host: b", "https://kelvane.example"},
        {"https://user@other.example", "https://kelvane.example"},
        {"https://a.example\\b", "https://kelvane.example"},
    };
    // The file changes between cases, so GetAddress must read the current setting each time and
    // not remember an earlier one.
    for (const Case& c : cases)
    {
        Configure("Server", c.configured);
        EXPECT_EQ(U8(KMakerServer::GetAddress()), c.used) << c.configured;
    }
}

TEST_F(KMakerServerTest, SettingAnAddressStoresOnlyUsableOnes)
{
    EXPECT_TRUE(KMakerServer::SetAddress(KString("http://127.0.0.1:9000")));
    EXPECT_EQ(U8(KMakerServer::GetAddress()), "http://127.0.0.1:9000");
    // A refused address leaves the stored one in place; it neither clears it nor brings back the
    // default.
    EXPECT_FALSE(KMakerServer::SetAddress(KString("file:///etc/passwd")));
    EXPECT_EQ(U8(KMakerServer::GetAddress()), "http://127.0.0.1:9000");
}

TEST(KMakerServer, TheTokenRuleGivesTenDigitsPerYearAndKey)
{
    struct Case
    {
        int32_t year;
        uint64_t key;
        const char* token;
    };
    // (year * 2654435761 + key) mod 10^10, ten digits.
    const Case cases[] = {
        {2026, 0, "7886851786"},  // 2026 * 2654435761 = 5377886851786
        {2027, 0, "0541287547"},  // one year later: another token, its leading zero kept
        {2026, 2113148214, "0000000000"},
        {2026, 2113148215, "0000000001"},
        {2026, 10000000000ull, "7886851786"},
        {0, 42, "0000000042"},
        {-5, 42, "0000000042"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U8(KMakerServer::FormCheckToken(c.year, c.key)), c.token) << c.year << " " << c.key;
}

TEST_F(KMakerServerTest, TheTokenTakesTheConfiguredKey)
{
    const std::string withoutKey = U8(KMakerServer::GetFormCheckToken());
    EXPECT_EQ(withoutKey.size(), 10u);
    Configure("FormCheckKey", "1");
    const std::string withKey = U8(KMakerServer::GetFormCheckToken());
    // The current year is not known here, so the two tokens are compared with each other. The
    // remainder covers a token of 9999999999, which a key of 1 turns into zeros.
    EXPECT_EQ(std::stoull(withKey), (std::stoull(withoutKey) + 1) % 10000000000ull);
    // The leading 12 must not be used by itself, or the token would differ from the one without a
    // key.
    Configure("FormCheckKey", "12x");
    EXPECT_EQ(U8(KMakerServer::GetFormCheckToken()), withoutKey) << "a key that is not a number counts as none";
}

}  // namespace
