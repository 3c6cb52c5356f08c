/*
 * Checks how the program finds its own file, maps an address back to a file, and loads libraries
 * and symbols at run time. Failures are reported by a null, false or empty result, and the
 * loader's tests also read the text of the last error.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/os/KOSFiles.h"
#include "platform/os/KOSLibrary.h"

TEST(KOSLibrary, OwnPathNamesThisProgram)
{
    std::string own = KOS::OwnLibraryPath();
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(own[0], '/');
    EXPECT_TRUE(KOS::FileExists(own));
    // Resolved through RealPath, so a build folder behind a link still matches. The test program
    // must keep this name and place.
    EXPECT_EQ(own, KOS::RealPath(KORVANTA_BINARY_DIR "/test_platform_os"));
}

namespace
{
int aGlobal = 0;
void AFunction() {}
}  // namespace

TEST(KOSLibrary, FileMappedAtNamesTheFileOfCode)
{
    EXPECT_EQ(KOS::FileMappedAt(reinterpret_cast<const void*>(&AFunction)), KOS::OwnLibraryPath());
    int onTheStack = 0;
    // Stack memory is not mapped from a file, so no name comes back.
    EXPECT_EQ(KOS::FileMappedAt(&onTheStack), "");
    EXPECT_EQ(KOS::FileMappedAt(nullptr), "");
    (void)aGlobal;
}

TEST(KOSLibrary, LoadsOnlyByAbsolutePath)
{
    // A bare name would start the loader's search through its library folders, and "./" depends on
    // the current folder. Both are refused.
    EXPECT_EQ(KOS::LoadLibrary("libm.so.6"), nullptr);
    EXPECT_FALSE(KOS::LastLibraryError().empty());
    EXPECT_EQ(KOS::LoadLibrary("./libm.so.6"), nullptr);
    EXPECT_EQ(KOS::LoadLibrary("/no/such/library.so"), nullptr);
    EXPECT_NE(KOS::LastLibraryError().find("/no/such/library.so"), std::string::npos);
}

TEST(KOSLibrary, FindsExportedSymbols)
{
    std::string libm;
    for (const char* candidate : {"/lib/x86_64-linux-gnu/libm.so.6", "/usr/lib/x86_64-linux-gnu/libm.so.6",
                                  "/lib64/libm.so.6", "/usr/lib/libm.so.6"})
    {
        if (KOS::FileExists(candidate))
        {
            libm = candidate;
            break;
        }
    }
    if (libm.empty())
        GTEST_SKIP() << "no libm at a known place";
    void* lib = KOS::LoadLibrary(libm);
    ASSERT_NE(lib, nullptr) << KOS::LastLibraryError();
    // The cast must match the C signature of cos exactly, as nothing checks it.
    auto cosine = reinterpret_cast<double (*)(double)>(KOS::FindSymbol(lib, "cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(KOS::FindSymbol(lib, "korvanta_no_such_symbol"), nullptr);
    EXPECT_NE(KOS::LastLibraryError().find("korvanta_no_such_symbol"), std::string::npos);
    EXPECT_TRUE(KOS::FreeLibrary(lib));
    // On glibc a null handle passed to dlsym means a search of all global symbols, so null has to
    // be caught first.
    EXPECT_EQ(KOS::FindSymbol(nullptr, "cos"), nullptr);
    EXPECT_FALSE(KOS::FreeLibrary(nullptr));
}
