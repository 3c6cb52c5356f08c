#pragma once
// What a call raises, for tests that check the framework's exceptions.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/KException.h"

namespace KTestExceptions
{

// The KException the call raises; a test failure (and an exception with code -1) when it raises none.
inline KException Raised(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const KException& e)
    {
        return e;
    }
    ADD_FAILURE() << "no KException was raised";
    return KException(KString("(none)"), -1);
}

// The message of the KException the call raises, as UTF-8; "" when it raises none.
inline std::string MessageOf(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const KException& e)
    {
        return e.GetMessage().ToUTF8();
    }
    return "";
}

// The call raises a KException with this message and code.
inline void ExpectException(const std::function<void()>& call, const std::string& message, int32_t code)
{
    try
    {
        call();
        ADD_FAILURE() << "no exception, expected: " << message;
    }
    catch (const KException& e)
    {
        EXPECT_EQ(e.GetMessage().ToUTF8(), message);
        EXPECT_EQ(e.GetCode(), code);
    }
}

}  // namespace KTestExceptions
