/*
 * Checks the exception type, the translation hook its raise helpers go through, and the guards
 * that keep exceptions from leaving a function. The translation dictionary and the exception sink
 * are global state, so a test that installs one takes it out again before it ends. The guard tests
 * hold a ReportCapture, which routes reports through RecordReport into gReports, and then read
 * that vector. The last part checks the label KHere gives for the function it is written in.
 */
#include "core/KException.h"
#include "core/KTranslationDictionary.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// RecordReport receives nothing but the text, so reports must land in a variable that both it and
// the tests can see. They stand in the order they were made.
std::vector<std::string> gReports;

void RecordReport(const KString& text) { gReports.push_back(text.ToUTF8()); }

// Captures what the guard reports for the duration of a test.
struct ReportCapture
{
    ReportCapture()
    {
        // The destructor leaves the collected texts in place, so without this a test would count
        // the reports of the one before it.
        gReports.clear();
        previous = KSetSystemExceptionSink(&RecordReport);
    }
    // Puts back the sink found at construction, so captures may nest as long as they end in
    // reverse order, which scopes ensure.
    ~ReportCapture() { KSetSystemExceptionSink(previous); }
    KSystemExceptionSink previous;
};

// Turns text without a context into upper case and declines everything else. Each destruction adds
// one to the caller's counter, so that counter must outlive the dictionary.
class UpperDictionary : public KTranslationDictionary
{
public:
    explicit UpperDictionary(int* deleted) : deleted_(deleted) {}
    ~UpperDictionary() override { ++*deleted_; }
    bool Translate(const KString& text, const KString& context, KString& result) const override
    {
        // Declining leaves result untouched; KTranslate then gives back the source text, as "abc"
        // with the context "other" shows below.
        if (!context.IsEmpty())
            return false;
        result = text.ToUpper();
        return true;
    }

private:
    int* deleted_;
};
}  // namespace

TEST(KException, CarriesContextMessageAndCode)
{
    KString message = KString::FromAscii("File \"x\" could not be open. Make sure it exists.");
    KException e(KString("ctx"), message, KException::StreamOpen);
    EXPECT_EQ(e.GetContext(), KString("ctx"));
    EXPECT_EQ(e.GetMessage(), message);
    EXPECT_EQ(e.GetCode(), 257);
    // The codes come in blocks of 256: 257 is 1 * 256 + 1, which puts it in family 1.
    EXPECT_EQ(e.GetFamily(), 1);
    EXPECT_EQ(message.ShareCount(), 2);  // the message is shared, not copied

    KException copy(e);
    EXPECT_EQ(copy.GetMessage().RawText(), message.RawText());
    // The three holders are message, e and copy.
    EXPECT_EQ(message.ShareCount(), 3);
    EXPECT_EQ(copy.GetCode(), 257);

    // A single argument is the message; the context stays empty and the code is 0, the value of
    // General.
    KException plain(KString("Index out of range."));
    EXPECT_TRUE(plain.GetContext().IsEmpty());
    EXPECT_EQ(plain.GetCode(), 0);
}

TEST(KException, CodeCategories)
{
    struct Case
    {
        // The number is written out beside the constant, so renumbering a constant fails here even
        // though its name still compiles.
        int32_t code;
        int32_t constant;
        const char* name;
    };
    const Case cases[] = {
        {0, KException::General, "general"},
        {1, KException::NotImplemented, "not implemented"},
        {2, KException::BadArgument, "bad argument"},
        {256, KException::StreamData, "stream data"},
        {257, KException::StreamOpen, "stream open"},
        {258, KException::StreamState, "stream state"},
        {512, KException::Network, "network"},
        {513, KException::HTTP, "HTTP"},
        {768, KException::GDI, "GDI"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.code, c.constant);
        EXPECT_EQ(KException::CategoryName(c.code), KString(c.name));
    }
    // 3 lies in the first block but belongs to no constant, and -1 lies below all blocks; both
    // must get a name rather than fail.
    EXPECT_EQ(KException::CategoryName(3), KString("unknown"));
    EXPECT_EQ(KException::CategoryName(-1), KString("unknown"));
}

TEST(KException, RaiseHelpers)
{
    try
    {
        KRaise("Index out of range.");
        // Reached only if the helper returns instead of throwing.
        FAIL();
    }
    catch (const KException& e)
    {
        EXPECT_EQ(e.GetMessage(), KString("Index out of range."));
        EXPECT_EQ(e.GetCode(), 0);
        EXPECT_TRUE(e.GetContext().IsEmpty());
    }
    try
    {
        KRaise("Could not read required data from stream.", KException::StreamData);
        FAIL();
    }
    catch (const KException& e)
    {
        EXPECT_EQ(e.GetCode(), 256);
    }
    try
    {
        KRaiseNotImplemented("write to stream");
        FAIL();
    }
    catch (const KException& e)
    {
        EXPECT_EQ(e.GetMessage(), KString("Service \"write to stream\" is not implemented."));
        EXPECT_EQ(e.GetCode(), 1);
    }
}

TEST(KException, TranslateIsTheIdentityWithoutDictionary)
{
    KString text = KString::FromAscii("Could not acquire mutex.");
    EXPECT_EQ(KTranslate(text), text);
    EXPECT_EQ(KTranslate(KString("GDI operation error."), KString("ctx")), KString("GDI operation error."));
    EXPECT_EQ(KTranslate(KString("")), KString(""));
}

TEST(KException, InstalledDictionaryTranslatesAndIsDeleted)
{
    int deleted = 0;
    // The installed dictionary is owned by the translation system: the test never deletes it and
    // only watches the counter.
    KInstallTranslationDictionary(new UpperDictionary(&deleted));
    EXPECT_EQ(KTranslate(KString("abc")), KString("ABC"));
    EXPECT_EQ(KTranslate(KString("abc"), KString("other")), KString("abc"));
    try
    {
        KRaise("boom");
    }
    catch (const KException& e)
    {
        // KRaise sends its text through the installed dictionary, and with an empty context, since
        // UpperDictionary declines any other.
        EXPECT_EQ(e.GetMessage(), KString("BOOM"));
    }
    KInstallTranslationDictionary(new UpperDictionary(&deleted));
    EXPECT_EQ(deleted, 1);  // replacing deletes the previous one
    KDeleteTranslationDictionary();
    EXPECT_EQ(deleted, 2);
    // With nothing installed a second delete must do nothing; the count stays at 2.
    KDeleteTranslationDictionary();
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(KTranslate(KString("abc")), KString("abc"));
}

TEST(KGuard, KExceptionGivesTheNeutralResultWithoutReport)
{
    ReportCapture capture;
    // The body has no return statement, so its int return type must be written out to match the
    // neutral result -1.
    int r = KGuarded("KTest::Entry", -1, []() -> int { KRaise("Index out of range."); });
    EXPECT_EQ(r, -1);
    EXPECT_TRUE(gReports.empty());
}

TEST(KGuard, AnyOtherExceptionIsReportedWithTheLabel)
{
    ReportCapture capture;
    using Thrower = void (*)();
    // Lambdas without captures convert to plain function pointers, which lets one table hold
    // throws of library exceptions, an int and a C string. The last two do not derive from
    // std::exception, so a guard that caught only that base would miss them.
    const Thrower throwers[] = {
        [] { throw std::runtime_error("x"); },
        [] { throw std::bad_alloc(); },
        [] { throw 42; },
        [] { throw "text"; },
    };
    for (Thrower t : throwers)
    {
        // The cast makes the result type void*, which a bare nullptr would not. The body would
        // return a non-null address if the thrower came back, so a null result shows that the
        // neutral value was used.
        void* r = KGuarded("KModule::Initialize", static_cast<void*>(nullptr), [&]() -> void* {
            t();
            return &gReports;
        });
        EXPECT_EQ(r, nullptr);
    }
    ASSERT_EQ(gReports.size(), 4u);
    for (const std::string& s : gReports)
        EXPECT_EQ(s, "SYSTEM EXCEPTION! KModule::Initialize");
}

TEST(KGuard, BodyResultPassesThrough)
{
    ReportCapture capture;
    // The neutral values 0 and false differ from what the bodies return, so mixing them up would
    // show.
    EXPECT_EQ(KGuarded("KTest::Entry", 0, [] { return 7; }), 7);
    EXPECT_TRUE(KGuarded("KTest::Entry", false, [] { return true; }));
    int ran = 0;
    // The form for a body without a result takes no neutral value.
    KGuarded("KTest::Void", [&] { ++ran; });
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(gReports.empty());
}

TEST(KGuard, VoidAndStatementForms)
{
    ReportCapture capture;
    KGuarded("KControlInvalidatorThread::Thread", [] { throw std::logic_error("x"); });
    KGuarded("KTest::Silent", [] { KRaise("x"); });
    auto statementForm = []() -> int {
        // The two macros enclose the guarded statements, and the closing one carries the label.
        // After a caught exception control goes on behind it, so the lambda returns 0.
        K_GUARD_BEGIN
        throw std::out_of_range("x");
        K_GUARD_END("KLibraryDLLInitialize")
        return 0;
    };
    EXPECT_EQ(statementForm(), 0);
    // Three guards caught something, but the KException in KTest::Silent is not reported, which
    // leaves two entries.
    ASSERT_EQ(gReports.size(), 2u);
    EXPECT_EQ(gReports[0], "SYSTEM EXCEPTION! KControlInvalidatorThread::Thread");
    EXPECT_EQ(gReports[1], "SYSTEM EXCEPTION! KLibraryDLLInitialize");
}

TEST(KGuard, NothingEscapesEvenAThrowingSink)
{
    // Evaluated at compile time: losing noexcept on either function breaks the build, not just the
    // run.
    static_assert(noexcept(KGuarded("x", 0, [] { return 1; })));
    static_assert(noexcept(KReportSystemException(KString())));
    // Makes reporting itself fail. KReportSystemException is noexcept, so an exception it let
    // through from the sink would call std::terminate and end the whole test program.
    KSystemExceptionSink previous = KSetSystemExceptionSink([](const KString&) { throw 1; });
    EXPECT_NO_THROW(KGuarded("KTest::Entry", [] { throw std::runtime_error("x"); }));
    EXPECT_NO_THROW(KReportSystemException(KString("text")));
    KSetSystemExceptionSink(previous);
    // Without a sink, reports go nowhere.
    EXPECT_NO_THROW(KReportSystemException(KString("text")));
}

// ---------------------------------------------------------------- labels the compiler writes

namespace KLabelTest
{
// Holds one member of each kind whose signature differs in form: const, static, template and
// operator. The label must drop return type, parameters and qualifiers from all of them.
struct Widget
{
    std::string Method() const { return KHere().Text().ToUTF8(); }
    static std::string Static(int, double) { return KHere().Text().ToUTF8(); }
    template <class T>
    std::string Templated(T)
    {
        return KHere().Text().ToUTF8();
    }
    std::string operator()(int) const { return KHere().Text().ToUTF8(); }
    std::string Guarded() const
    {
        ReportCapture capture;
        // KHere is an argument of the call, so it is evaluated in Guarded itself before the lambda
        // runs. The return value below is built before capture is destroyed.
        KGuarded(KHere(), [] { throw 1; });
        return gReports.empty() ? std::string() : gReports[0];
    }
};
template <class T>
struct Holder
{
    const char* const* Pointer() { return nullptr; }
    std::string Name() { return KHere().Text().ToUTF8(); }
};
std::string Free() { return KHere().Text().ToUTF8(); }
}  // namespace KLabelTest

TEST(KGuard, HereNamesTheFunctionItIsWrittenIn)
{
    using namespace KLabelTest;
    Widget w;
    EXPECT_EQ(w.Method(), "KLabelTest::Widget::Method");
    EXPECT_EQ(Widget::Static(1, 2.0), "KLabelTest::Widget::Static");
    EXPECT_EQ(w.Templated(3), "KLabelTest::Widget::Templated");
    // The parentheses of the operator's name stay, while its parameter list goes.
    EXPECT_EQ(w(4), "KLabelTest::Widget::operator()");
    // The label keeps the parameter name T; the actual argument std::vector<int> does not appear.
    EXPECT_EQ(Holder<std::vector<int>>().Name(), "KLabelTest::Holder<T>::Name");
    EXPECT_EQ(Free(), "KLabelTest::Free");
    // A guard written in a method reports that method, not the lambda that runs inside it.
    EXPECT_EQ(w.Guarded(), "SYSTEM EXCEPTION! KLabelTest::Widget::Guarded");
    // A fixed text is reported as written.
    EXPECT_EQ(KGuardLabel("VST Plugin main").Text().ToUTF8(), "VST Plugin main");
}
