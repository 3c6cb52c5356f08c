#include "io/KClipboard.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/KTestClipboard.h"
#include "common/KTestText.h"
#include "common/KTestXML.h"
#include "core/KException.h"
#include "io/KMemoryStream.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSClipboard.h"
#include "platform/os/KOSFiles.h"

namespace
{
using KTestClipboard::BackendScope;
using KTestText::K;
using KTestText::U8;

std::string Bytes(const KByteBufferRef& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.Data()), static_cast<size_t>(buffer.Size()));
}

KByteBufferRef Buffer(const std::string& bytes)
{
    return KByteBufferRef::Copy(bytes.data(), static_cast<int32_t>(bytes.size()));
}

std::string Stored(uint32_t format)
{
    KByteBufferRef bytes = KByteBufferRef::Create();
    KClipboardGetData(format, bytes);
    return Bytes(bytes);
}

void ExpectClipboardError(const std::function<void()>& f, const std::string& message)
{
    try
    {
        f();
        ADD_FAILURE() << "no exception, expected: " << message;
    }
    catch (const KException& e)
    {
        EXPECT_EQ(U8(e.GetMessage()), message);
        EXPECT_EQ(e.GetCode(), KException::General);
        EXPECT_TRUE(e.GetContext().IsEmpty());
    }
}

const char NoData[] = "No data present in clipboard. ";

// Every test works on a clipboard of its own, whatever other tests left behind.
class KClipboardTest : public ::testing::Test
{
protected:
    KOS::InProcessClipboard store;
    BackendScope scope{store};
};

// A sample of what the product copies: attributes, text with characters that need escaping,
// nested children.
std::unique_ptr<KXMLItem> SampleElement(const char* name)
{
    return KTestXML::ParseXml(std::string("<") + name +
                              " version=\"2\" name=\"Gr\xC3\xBC\xC3\x9F"
                              "e &amp; &lt;more&gt;\">"
                              "<band index=\"0\" gain=\"-3.5\" frequency=\"1000\"/>"
                              "<band index=\"1\" gain=\"6\"><note>a &quot;quoted&quot; text</note></band>"
                              "</" +
                              name + ">");
}
}  // namespace

// ---------------------------------------------------------------- formats

TEST_F(KClipboardTest, FormatsAreNumberedByName)
{
    const uint32_t settings = KRegisterClipboardFormat(KClipboardAudioPluginSettings);
    EXPECT_EQ(KRegisterClipboardFormat("KAudioPluginSettings"), settings);
    EXPECT_NE(KRegisterClipboardFormat(KClipboardColor), settings);
    for (uint32_t format : {settings, KRegisterClipboardFormat(KClipboardColor)})
    {
        EXPECT_NE(format, 0u);
        EXPECT_NE(format, KClipboardFormatText);
        EXPECT_NE(format, KClipboardFormatUnicodeText);
    }
    EXPECT_EQ(KRegisterClipboardFormat(""), 0u);
}

// ---------------------------------------------------------------- raw data

TEST_F(KClipboardTest, DataComesBackAsPut)
{
    const uint32_t format = KRegisterClipboardFormat("KClipboardTest.data");
    const std::string data("\x00\x01 binary\xFF\x00 bytes", 17);
    KClipboardPutData(format, Buffer(data));
    EXPECT_EQ(Stored(format), data);
    // Reading does not take the data away.
    EXPECT_EQ(Stored(format), data);
}

TEST_F(KClipboardTest, PuttingReplacesTheWholeContent)
{
    const uint32_t first = KRegisterClipboardFormat("KClipboardTest.first");
    const uint32_t second = KRegisterClipboardFormat("KClipboardTest.second");
    KClipboardPutData(first, Buffer("one"));
    KClipboardPutText(K("text"));
    KClipboardPutData(second, Buffer("two"));
    EXPECT_EQ(Stored(second), "two");
    ExpectClipboardError([&] { Stored(first); }, NoData);
    ExpectClipboardError([&] { Stored(KClipboardFormatUnicodeText); }, NoData);
}

TEST_F(KClipboardTest, AnEmptyBufferLeavesTheClipboardAsItWas)
{
    const uint32_t format = KRegisterClipboardFormat("KClipboardTest.kept");
    const uint32_t other = KRegisterClipboardFormat("KClipboardTest.other");
    KClipboardPutData(format, Buffer("kept"));

    KClipboardPutData(other, KByteBufferRef());
    KClipboardPutData(other, KByteBufferRef::Create());
    KMemoryStream empty;
    KClipboardPutStream(other, empty);
    KMemoryStream reserved;  // capacity, but nothing written
    reserved.Reserve(64);
    KClipboardPutStream(other, reserved);

    EXPECT_EQ(Stored(format), "kept");
    ExpectClipboardError([&] { Stored(other); }, NoData);
}

TEST_F(KClipboardTest, AnAbsentFormatRaisesNoData)
{
    const uint32_t never = KRegisterClipboardFormat("KClipboardTest.never put");
    KClipboardPutData(KRegisterClipboardFormat("KClipboardTest.something"), Buffer("x"));

    KByteBufferRef bytes = Buffer("previous");
    ExpectClipboardError([&] { KClipboardGetData(never, bytes); }, NoData);
    EXPECT_EQ(Bytes(bytes), "previous");

    KMemoryStream stream;
    ExpectClipboardError([&] { KClipboardGetStream(never, stream); }, NoData);
    KXMLItem element;
    ExpectClipboardError([&] { KClipboardGetXML(never, element); }, NoData);
    ExpectClipboardError([] { KClipboardGetText(); }, NoData);
}

TEST_F(KClipboardTest, ReadingIntoASharedBufferLeavesTheOtherHolderAlone)
{
    const uint32_t format = KRegisterClipboardFormat("KClipboardTest.shared");
    KClipboardPutData(format, Buffer("from the clipboard"));

    KByteBufferRef mine = Buffer("old");
    KByteBufferRef theirs = mine;
    KClipboardGetData(format, mine);
    EXPECT_EQ(Bytes(mine), "from the clipboard");
    EXPECT_EQ(Bytes(theirs), "old");

    // Borrowed storage is never written either.
    char storage[] = "borrowed";
    KByteBufferRef wrapped = KByteBufferRef::Wrap(storage, 8);
    KClipboardGetData(format, wrapped);
    EXPECT_EQ(Bytes(wrapped), "from the clipboard");
    EXPECT_STREQ(storage, "borrowed");
}

// ---------------------------------------------------------------- text

TEST_F(KClipboardTest, TextComesBackAsPut)
{
    const std::string texts[] = {
        "",
        "plain",
        "two\nlines\r\nand a tab\t",
        "Gr\xC3\xBC\xC3\x9F"
        "e \xE2\x82\xAC 100",
        "beyond the basic plane: \xF0\x9F\x8E\xB5",
    };
    for (const std::string& text : texts)
    {
        SCOPED_TRACE(text);
        KClipboardPutText(K(text));
        EXPECT_EQ(U8(KClipboardGetText()), text);
    }
}

TEST_F(KClipboardTest, TextIsStoredAsLittleEndianUnitsWithATerminator)
{
    KClipboardPutText(K(""));
    EXPECT_EQ(Stored(KClipboardFormatUnicodeText), std::string(2, '\0'));
    KClipboardPutText(K("a\xE2\x82\xAC"));  // "a€"
    EXPECT_EQ(Stored(KClipboardFormatUnicodeText), std::string("a\0\xAC\x20\0\0", 6));
}

TEST_F(KClipboardTest, UnicodeTextFromOtherProgramsIsReadUpToItsFirstZero)
{
    struct Case
    {
        std::string stored;
        const char* text;
    } cases[] = {
        {std::string("h\0i\0", 4), "hi"},                              // no terminator
        {std::string("h\0i\0\0\0x\0y\0", 10), "hi"},                   // a block longer than the text
        {std::string("h\0i\0!", 5), "hi"},                             // an odd last byte is not a unit
        {std::string("\0\0junk", 6), ""},                              // empty text first
        {std::string("\x3C\xD8\x35\xDF\0\0", 6), "\xF0\x9F\x8C\xB5"},  // a surrogate pair
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        KClipboardPutData(KClipboardFormatUnicodeText, Buffer(c.stored));
        EXPECT_EQ(U8(KClipboardGetText()), c.text);
    }
}

TEST_F(KClipboardTest, EightBitTextIsReadWhenNoUnicodeTextIsThere)
{
    KClipboardPutData(KClipboardFormatText, Buffer(std::string("from elsewhere\0rest", 19)));
    EXPECT_EQ(U8(KClipboardGetText()), "from elsewhere");

    // Bytes above 127 are widened as every 8-bit text of the framework.
    KClipboardPutData(KClipboardFormatText, Buffer("caf\xE9"));
    EXPECT_TRUE(KClipboardGetText() == KString::FromAscii("caf\xE9"));

    // Without a terminator, and an empty text.
    KClipboardPutData(KClipboardFormatText, Buffer("abc"));
    EXPECT_EQ(U8(KClipboardGetText()), "abc");
    KClipboardPutData(KClipboardFormatText, Buffer(std::string(1, '\0')));
    EXPECT_EQ(U8(KClipboardGetText()), "");
}

// ---------------------------------------------------------------- streams

TEST_F(KClipboardTest, StreamsComeBackAsWritten)
{
    const uint32_t format = KRegisterClipboardFormat("KClipboardTest.stream");
    KMemoryStream out;
    out.Write("stream contents", 15);
    out.Reserve(1000);  // room beyond the bytes written is not put
    KClipboardPutStream(format, out);
    EXPECT_EQ(out.GetCapacity(), 15);
    EXPECT_EQ(Stored(format), "stream contents");

    KMemoryStream in;
    in.Write("something longer that was there before", 39);
    KClipboardGetStream(format, in);
    EXPECT_EQ(in.GetSize(), 15);
    EXPECT_EQ(in.GetPosition(), 0);
    char read[16] = {};
    EXPECT_EQ(in.Read(read, 15), 15);
    EXPECT_STREQ(read, "stream contents");
}

// ---------------------------------------------------------------- XML

TEST_F(KClipboardTest, ElementsComeBackEqualUnderEveryProductFormat)
{
    const char* names[] = {KClipboardAudioPluginSettings, KClipboardMultiParameter, KClipboardAnalyzerSpectrum,
                           KClipboardAnalyzerResults,     KClipboardColor,          KClipboardEqualizerPoints};
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        const uint32_t format = KRegisterClipboardFormat(name);
        const auto element = SampleElement(std::strcmp(name, KClipboardColor) == 0 ? "KColor" : "settings");
        KClipboardPutXML(format, *element);

        KXMLItem pasted;
        ASSERT_TRUE(KClipboardGetXML(KRegisterClipboardFormat(name), pasted));
        EXPECT_TRUE(KTestXML::SameTree(*element, pasted));
    }
}

TEST_F(KClipboardTest, ElementsTravelAsIndentedUTF8WithoutATerminator)
{
    const uint32_t format = KRegisterClipboardFormat(KClipboardEqualizerPoints);
    const auto element = SampleElement("points");
    KClipboardPutXML(format, *element);

    const std::string stored = Stored(format);
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    EXPECT_EQ(stored.substr(0, declaration.size()), declaration);
    EXPECT_NE(stored.find("\n\t<band"), std::string::npos) << stored;  // indented with tabs
    EXPECT_NE(stored.find("Gr\xC3\xBC\xC3\x9F"), std::string::npos);   // UTF-8, not UTF-16
    ASSERT_FALSE(stored.empty());
    EXPECT_NE(stored.back(), '\0');
    EXPECT_EQ(stored.find('\0'), std::string::npos);

    // The same bytes as the element's own indented document.
    KMemoryStream document;
    element->Write(document, false, "utf-8");
    EXPECT_EQ(stored, std::string(reinterpret_cast<const char*>(document.GetData()), document.Size()));
}

TEST_F(KClipboardTest, ElementsComeBackEqualFromALongerBlock)
{
    // A system that rounds its memory blocks up hands back bytes after the document.
    const uint32_t format = KRegisterClipboardFormat(KClipboardMultiParameter);
    const auto element = SampleElement("multiparameter");
    KMemoryStream document;
    element->Write(document, false, "utf-8");
    const std::string text(reinterpret_cast<const char*>(document.GetData()), document.Size());

    for (const std::string& tail : {std::string(13, '\0'), std::string("\0\0\x01garbage<", 11), std::string("\n")})
    {
        KClipboardPutData(format, Buffer(text + tail));
        KXMLItem pasted;
        ASSERT_TRUE(KClipboardGetXML(format, pasted));
        EXPECT_TRUE(KTestXML::SameTree(*element, pasted));
    }
}

TEST_F(KClipboardTest, DataThatIsNotXMLRaisesTheParsersError)
{
    const uint32_t format = KRegisterClipboardFormat(KClipboardAnalyzerResults);
    std::mt19937 rng(99);
    std::string binary(4096, '\0');
    for (char& c : binary)
        c = static_cast<char>(rng());
    std::string deep;
    for (int i = 0; i < 1000; ++i)
        deep += "<a>";

    const std::string cases[] = {
        "just some words someone copied",
        "<settings><band></settings>",
        "<settings gain=></settings>",
        "<settings name=\"unterminated></settings>",
        "</settings>",
        "<>",
        deep,
        binary,
    };
    for (const std::string& data : cases)
    {
        SCOPED_TRACE(data.substr(0, 40));
        KClipboardPutData(format, Buffer(data));
        KXMLItem element("before");
        EXPECT_THROW(KClipboardGetXML(format, element), KException);
    }
}

TEST_F(KClipboardTest, DataWithoutAnyTagGivesNoElement)
{
    const uint32_t format = KRegisterClipboardFormat(KClipboardAnalyzerSpectrum);
    for (const std::string& data : {std::string(64, '\0'), std::string(" \t\r\n ")})
    {
        KClipboardPutData(format, Buffer(data));
        KXMLItem element;
        element.SetAttribute("stale", "1");
        EXPECT_FALSE(KClipboardGetXML(format, element));
        EXPECT_EQ(element.GetAttributeCount(), 0);
    }
}

// ---------------------------------------------------------------- failures of the back end

namespace
{
// Answers every call with fixed results, as a system clipboard in trouble would.
class FailingClipboard final : public KOS::ClipboardBackend
{
public:
    KOS::ClipboardResult Put(uint32_t, const void*, size_t) override { return putResult; }
    KOS::ClipboardResult Get(uint32_t, std::vector<uint8_t>& bytes) override
    {
        bytes.assign(getSize, 'x');
        return getResult;
    }
    KOS::ClipboardResult putResult;
    KOS::ClipboardResult getResult;
    size_t getSize = 0;
};
}  // namespace

TEST(KClipboardFailureTest, FailuresRaiseTheirMessagesWithTheSystemText)
{
    using Status = KOS::ClipboardStatus;
    const std::string denied = U8(K(KOS::ErrorText(EACCES)));
    const std::string noMemory = U8(K(KOS::ErrorText(ENOMEM)));
    struct Case
    {
        bool put;
        KOS::ClipboardResult result;
        std::string message;
    } cases[] = {
        {true, {Status::MemoryFailed, ENOMEM}, "System memory error occured. " + noMemory},
        {true, {Status::OpenFailed, EACCES}, "Error opening system clipboard. " + denied},
        {true, {Status::AccessFailed, EACCES}, "Error accessing clipboard. " + denied},
        {true, {Status::AccessFailed, 0}, "Error accessing clipboard. "},
        {false, {Status::OpenFailed, EACCES}, "Error accessing clipboard. " + denied},
        {false, {Status::AccessFailed, EACCES}, "Error accessing clipboard. " + denied},
        {false, {Status::NoData, 0}, NoData},
        {false, {Status::MemoryFailed, ENOMEM}, "System memory error occured. " + noMemory},
    };
    FailingClipboard failing;
    BackendScope scope(failing);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        failing.putResult = c.put ? c.result : KOS::ClipboardResult{};
        failing.getResult = c.put ? KOS::ClipboardResult{} : c.result;
        if (c.put)
            ExpectClipboardError([] { KClipboardPutData(KClipboardFormatText, Buffer("x")); }, c.message);
        else
            ExpectClipboardError([] { Stored(KClipboardFormatText); }, c.message);
    }
    EXPECT_FALSE(denied.empty());
}

TEST(KClipboardFailureTest, AnOversizedBlockIsAMemoryError)
{
    FailingClipboard huge;
    huge.getSize = KOS::kMaxClipboardBytes + 1;
    BackendScope scope(huge);
    KByteBufferRef bytes = Buffer("kept");
    ExpectClipboardError([&] { KClipboardGetData(KClipboardFormatText, bytes); }, "System memory error occured. ");
    EXPECT_EQ(Bytes(bytes), "kept");
}
