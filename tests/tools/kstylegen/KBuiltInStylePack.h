#pragma once
// The fixture of the tests that read the built-in style pack from the module's embedded resources.
#include <gtest/gtest.h>

#include "common/KTestHome.h"
#include "io/KModule.h"
#include "io/KResourcePack.h"
#include "io/KXMLItem.h"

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
