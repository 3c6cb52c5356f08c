#pragma once
// The fixture of the tests that read the built-in style pack from the module's embedded resources.
#include <gtest/gtest.h>

#include "common/KTestHome.h"
#include "io/KModule.h"
#include "io/KResourcePack.h"
#include "io/KXMLItem.h"

// The pack's departure from the plain style's size tables: a button may be as narrow as an icon
// with its frame (its minimal and default width), so that compact rows of small buttons fit.
constexpr int32_t KPackButtonMinimalWidth = 16;

class KBuiltInStylePackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KEnsureModule();
        ASSERT_NE(KGetModule(), nullptr);
        ASSERT_TRUE(KGetModule()->LoadBuiltInPack("kstyle", pack));
    }
    void TearDown() override { KReleaseModuleInstance(); }

    const KXMLItem& Root() const { return pack.GetTable(); }

    KTestHome::PrivateHome home;
    KResourcePack pack;
};
