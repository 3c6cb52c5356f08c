#pragma once
// What the editor's X11 integration tests share: a suite run through both interfaces under a
// virtual X server of its own, which sets DISPLAY for the test and puts it back afterwards.
#include <gtest/gtest.h>

#include "common/KTestXvfb.h"
#include "integration/KProductSupport.h"

namespace KEditorX11
{

class ServerSuite : public KProduct::BothInterfaces
{
protected:
    void SetUp() override
    {
        BothInterfaces::SetUp();
        if (!KTestXvfb::Server::Available())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(server.Start());
    }
    void TearDown() override
    {
        server.Stop();
        BothInterfaces::TearDown();
    }

    KProduct::DisplayVariable display;  // before the server, which sets it
    KTestXvfb::Server server;
};

}  // namespace KEditorX11
