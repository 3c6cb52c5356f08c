/*
 * Checks loading a shared library at run time and calling named services through it.
 * KLibraryHandle is driven without a library, with the system's math library, and with paths it
 * must refuse; the KModule tests work on the service table directly. A handle reaches services
 * only through a table set on it, and only while a library is loaded. Misuse of the handle raises
 * KException, while an unknown service name is answered with -1.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/KException.h"
#include "io/KLibraryHandle.h"
#include "io/KModule.h"
#include "platform/os/KOSFiles.h"

namespace
{
// Runs body and turns the outcome into a comparable pair of message and code. The pair with -1
// stands for a normal return; exceptions of other types pass through.
template <class F>
std::pair<std::string, int32_t> Raised(F&& body)
{
    try
    {
        body();
    }
    catch (const KException& e)
    {
        return {e.GetMessage().ToUTF8(), e.GetCode()};
    }
    return {"(nothing raised)", -1};
}

std::string SystemMathLibrary()
{
    for (const char* candidate : {"/lib/x86_64-linux-gnu/libm.so.6", "/usr/lib/x86_64-linux-gnu/libm.so.6",
                                  "/lib64/libm.so.6", "/usr/lib/libm.so.6"})
        if (KOS::FileExists(candidate))
            return candidate;
    return std::string();
}

int32_t Twice(KModule*, void* record) { return *static_cast<int32_t*>(record) * 2; }

int32_t Seven(KModule*, void*) { return 7; }
}  // namespace

TEST(KLibraryHandle, WithoutALibraryEveryOperationRaises)
{
    KLibraryHandle handle("Eq");
    const std::string expected = "Dynamic link library has not been loaded.";
    EXPECT_EQ(Raised([&] { handle.EnsureLoaded(); }), std::make_pair(expected, 0));
    EXPECT_EQ(Raised([&] { handle.GetFunction("KLibraryDLLInitialize"); }), std::make_pair(expected, 0));
    int32_t value = 1;
    EXPECT_EQ(Raised([&] { handle.CallService("KWindowsConfiguration", &value); }), std::make_pair(expected, 0));
    // Even with a service table the library must be there first.
    KModule module;
    handle.SetServiceTable(&module);
    EXPECT_EQ(Raised([&] { handle.CallService("KWindowsConfiguration", &value); }), std::make_pair(expected, 0));
}

TEST(KLibraryHandle, FindsExportsAndAnswersNoneForMissingOnes)
{
    const std::string libm = SystemMathLibrary();
    if (libm.empty())
        GTEST_SKIP() << "no libm at a known place";
    KLibraryHandle handle;
    handle.Load(KString::FromUTF8(libm));
    EXPECT_EQ(handle.GetName().ToUTF8(), libm);
    // The export comes back without its type, so the cast has to match the C signature of cos.
    auto cosine = reinterpret_cast<double (*)(double)>(handle.GetFunction("cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(handle.GetFunction("KLibraryDLLInitialize"), nullptr);

    // A library that is no framework library has no service table.
    int32_t value = 0;
    EXPECT_EQ(Raised([&] { handle.CallService("KWindowsConfiguration", &value); }),
              std::make_pair(std::string("The library does not support Kelvane service access."), 0));

    // Its module's services are reached through the handle once it has one.
    KModule module;
    module.AddService("KTwice", &Twice);
    handle.SetServiceTable(&module);
    value = 21;
    // The lookup ignores case, so ktwice finds KTwice and doubles 21.
    EXPECT_EQ(handle.CallService("ktwice", &value), 42);
    EXPECT_EQ(handle.CallService("KUnknown", &value), -1);

    // Free drops the service table along with the library, leaving the handle as if nothing had
    // been loaded.
    handle.Free();
    EXPECT_EQ(handle.GetModuleHandle(), nullptr);
    EXPECT_EQ(handle.GetServiceTable(), nullptr);
    EXPECT_NE(Raised([&] { handle.EnsureLoaded(); }).first, "(nothing raised)");
}

TEST(KLibraryHandle, LoadsOnlyExistingLibrariesByAbsolutePath)
{
    KLibraryHandle handle;
    for (const char* path : {"libm.so.6", "./libm.so.6", "/no/such/library.so"})
    {
        const auto raised = Raised([&] { handle.Load(path); });
        // rfind with start 0 matches only at the very beginning, so this is a prefix test that
        // lets further detail follow the message.
        EXPECT_EQ(raised.first.rfind("Dynamic link library could not be loaded.", 0), 0u)
            << path << ": " << raised.first;
        EXPECT_EQ(handle.GetModuleHandle(), nullptr);
    }
}

TEST(KModuleServices, UnknownNamesAndPluginRegistrationAnswerMinusOne)
{
    KModule module;
    int32_t value = 5;
    EXPECT_EQ(module.CallService("KWindowsConfiguration", &value), -1);
    EXPECT_EQ(module.CallService("", &value), -1);
    EXPECT_EQ(module.CallService(static_cast<const char*>(nullptr), &value), -1);
    ASSERT_TRUE(module.AddService("KTwice", &Twice));
    EXPECT_EQ(module.CallService("KTWICE", &value), 10);
    EXPECT_EQ(module.CallService(KString("kTwice"), &value), 10);
    // Registering plug-ins would load libraries named by the record: refused, whatever the table holds.
    ASSERT_TRUE(module.AddService("KRegisterAllPlugins", &Seven));
    // The refusal must ignore case as the lookup does; otherwise one of these spellings would
    // reach Seven and answer 7.
    for (const char* name : {"KRegisterAllPlugins", "kregisterallplugins", "KREGISTERALLPLUGINS"})
        EXPECT_EQ(module.CallService(name, const_cast<char*>("/tmp/evil.so")), -1) << name;
}

TEST(KModuleServices, TableHoldsSixtyFourServicesAndReplacesByName)
{
    KModule module;
    // Each name is a temporary string that is gone after the statement, so later lookups need the
    // table to hold its own copy.
    for (int i = 0; i < KModule::MaxServices; ++i)
        ASSERT_TRUE(module.AddService(("S" + std::to_string(i)).c_str(), &Seven)) << i;
    EXPECT_FALSE(module.AddService("OneTooMany", &Seven));
    EXPECT_EQ(module.GetServiceCount(), KModule::MaxServices);
    // A known name is replaced in place, also when the table is full.
    EXPECT_TRUE(module.AddService("s10", &Twice));
    EXPECT_EQ(module.GetServiceCount(), KModule::MaxServices);
    int32_t value = 4;
    // 4 doubled is 8; an answer of 7 would mean that Seven was still in the slot.
    EXPECT_EQ(module.CallService("S10", &value), 8);
    EXPECT_EQ(module.CallService("OneTooMany", &value), -1);
    EXPECT_FALSE(module.AddService(std::string(KModule::MaxServiceNameLength + 1, 'x').c_str(), &Seven));
    EXPECT_FALSE(module.AddService(nullptr, &Seven));
}
